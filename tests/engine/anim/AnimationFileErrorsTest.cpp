// What a designer reads when a clip or controller is wrong: where, and what was expected.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// A document that must be refused and a piece of text its error must contain. Only a piece is
// compared, so the rest of a message can be reworded without touching the table.
struct Bad {
  std::string json;
  const char* fragment;
};

// The smallest valid state with a clip of its own: one second long and without curves. It keeps
// Machine's states correct, so that the error under test is the only one.
const char* kState = R"({"name": "A", "clip": {"length": 1, "curves": []}})";

// Builds a controller with the states A and B around the given parameters and transitions, which
// are pasted in as the elements of their JSON lists. extraStates lands directly behind A, so it
// has to begin with its own comma.
std::string Machine(const std::string& params, const std::string& transitions, const std::string& extraStates = "") {
  return R"({"parameters": [)" + params + R"(], "states": [)" + std::string(kState) + extraStates +
         R"(, {"name": "B", "slot": "Defeat"}], "transitions": [)" + transitions + "]}";
}
}  // namespace

TEST(AnimationFiles, ABadClipSaysWhichCurveAndWhy) {
  // Errors are reported in curve order. The fourth text has two bad curves, and the one without
  // keys at index 0 is named; the fifth repairs that curve, so the reader gets as far as
  // curves[1], where time 0 follows time 1.
  const Bad cases[] = {
      {R"({"curves": [{"path": "Body", "property": "colour.a", "keys": [[0, 1]]}]})", "curves[0].property: 'colour.a' is not an animatable property (known: Transform.localPosition"},
      {R"({"curves": [{"path": "Body", "keys": [[0, 1]]}]})", "curves[0].property: expected the property's name"},
      {R"({"curves": [{"property": "localScale.w", "keys": [[0, 1]]}]})", "'localScale.w' is not an animatable property"},
      {R"({"curves": [{"property": "localScale"}, {"property": "localScale.x", "keys": [[1, 1], [0, 0]]}]})", "curves[0].keys: a curve needs at least one key"},
      {R"({"curves": [{"property": "localScale", "keys": [[0, 1]]}, {"property": "localScale.x", "keys": [[1, 1], [0, 0]]}]})", "curves[1].keys[1]: time 0 is not after"},
      {R"({"curves": [{"property": "localScale", "keys": [[0, 1]], "wrap": "Loop"}]})", "curves[0].wrap: AnimationCurve has no field 'wrap'"},
      {R"({"length": -1})", "length: expected a number of seconds, 0 or more"},
      {R"({"loops": true})", "loops: a clip has no field 'loops'"},
  };
  // Each text is well-formed JSON, so the refusal has to come from the clip reader and not from
  // the parser.
  for (const Bad& b : cases) {
    std::string error;
    EXPECT_FALSE(AnimationClip::FromJson(Json::parse(b.json), error)) << b.json;
    EXPECT_NE(error.find(b.fragment), std::string::npos) << b.json << "\n  -> " << error;
  }
}

TEST(AnimationFiles, ABadControllerSaysWhichPartAndWhy) {
  const std::string trigger = R"({"name": "fade", "type": "trigger"})";
  const std::string state = R"({"name": "State", "type": "int"})";
  // The cases run from the controller as a whole through states and parameters to transitions.
  // Those on conditions pin what each type accepts: a trigger takes no test, an int needs exactly
  // one and compares with whole numbers, a float takes only greater or less, a bool only equals or
  // notEquals.
  const Bad cases[] = {
      {R"({"states": []})", "states: a controller needs at least one state"},
      {R"({"states": [{"name": "A"}]})", "states[0]: 'A' needs a clip or a slot"},
      {R"({"states": [{"name": "A", "slot": "x"}, {"name": "A", "slot": "y"}]})", "states[1]: 'A' is declared twice"},
      {R"({"states": [{"name": "A", "slot": "x", "clip": "anim/nowhere.clip.json"}]})", "states[0].clip: cannot load clip 'anim/nowhere.clip.json': data/anim/nowhere.clip.json: cannot open the file"},
      {R"({"states": [{"name": "A", "slot": "x"}], "defaultState": "Z"})", "defaultState: no state 'Z' (states: A)"},
      {R"({"parameters": [{"name": "p", "type": "string"}], "states": [{"name": "A", "slot": "x"}]})", "parameters[0].type: expected \"bool\", \"int\", \"float\" or \"trigger\""},
      {R"({"parameters": [{"name": "p", "type": "trigger", "default": true}], "states": [{"name": "A", "slot": "x"}]})", "parameters[0].default: a trigger starts unset"},
      {R"({"parameters": [{"name": "p", "type": "int"}, {"name": "p", "type": "bool"}], "states": [{"name": "A", "slot": "x"}]})", "parameters[1]: 'p' is declared twice"},
      {Machine(trigger, R"({"from": "A", "to": "C", "conditions": [{"parameter": "fade"}]})"), "transitions[0].to: no state 'C' (states: A, B)"},
      {Machine(trigger, R"({"to": "B", "conditions": [{"parameter": "fade"}]})"), "transitions[0].from: expected a state's name, or \"*\" for any state"},
      {Machine(trigger, R"({"from": "*", "to": "B"})"), "transitions[0]: a transition needs conditions or an exit time"},
      {Machine(trigger, R"({"from": "A", "to": "B", "conditions": [{"parameter": "fad"}]})"), "transitions[0].conditions[0].parameter: no parameter 'fad'"},
      {Machine(trigger, R"({"from": "A", "to": "B", "conditions": [{"parameter": "fade", "equals": true}]})"), "the trigger 'fade' takes no test"},
      {Machine(state, R"({"from": "A", "to": "B", "conditions": [{"parameter": "State"}]})"), "the int 'State' needs a test"},
      {Machine(state, R"({"from": "A", "to": "B", "conditions": [{"parameter": "State", "equals": 1.5}]})"), "conditions[0].equals: expected a whole number, got 1.5"},
      {Machine(state, R"({"from": "A", "to": "B", "conditions": [{"parameter": "State", "equals": 1, "less": 3}]})"), "give one test per condition"},
      {Machine(R"({"name": "x", "type": "float"})", R"({"from": "A", "to": "B", "conditions": [{"parameter": "x", "equals": 1}]})"), "the float 'x' can only be tested with greater or less"},
      {Machine(R"({"name": "b", "type": "bool"})", R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "greater": 0}]})"), "the bool 'b' can only be tested with equals or notEquals"},
      {Machine(state, R"({"from": "A", "to": "B", "exitTime": -1})"), "transitions[0].exitTime: expected a normalized time, 0 or more"},
      {Machine(state, R"({"from": "A", "to": "B", "exitTime": 1, "blend": 0.2})"), "transitions[0].blend: a transition has no field 'blend'"},
  };
  for (const Bad& b : cases) {
    std::string error;
    EXPECT_FALSE(AnimatorController::FromJson(Json::parse(b.json), error)) << b.json;
    // The text and the full message are both printed on a mismatch, since the loop gives no other
    // hint of which case failed.
    EXPECT_NE(error.find(b.fragment), std::string::npos) << b.json << "\n  -> " << error;
  }
}

TEST(AnimationFiles, FileErrorsNameTheFileAndTheLine) {
  // The process id keeps test processes that run at the same time from writing into, or deleting,
  // each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("hordeway-anim-" + std::to_string(::getpid()));
  fs::create_directories(dir / "anim");
  std::ofstream(dir / "anim/broken.clip.json") << "{\n  \"length\": 1,\n  \"curves\": [\n}\n";
  // Correct in itself but built on the broken clip, so its error has to lead from the controller's
  // file through the state to the clip.
  std::ofstream(dir / "anim/wrong.controller.json") << R"({"states": [{"name": "A", "clip": "anim/broken.clip.json"}]})";
  // The data root is shared by the whole process. It is kept here and put back straight after the
  // three loads, or later tests would look for their data in a deleted folder.
  const std::string root = AssetStore::DataRoot();
  AssetStore::SetDataRoot(dir.string());
  std::string clipError, controllerError, escapeError;
  EXPECT_FALSE(AssetStore::Load(AnimationClip::kAssetKind, "anim/broken.clip.json", clipError));
  EXPECT_FALSE(AssetStore::Load(AnimatorController::kAssetKind, "anim/wrong.controller.json", controllerError));
  // A path that climbs out of the root must be refused for that reason, not reported as a missing
  // file.
  EXPECT_FALSE(AssetStore::Load(AnimationClip::kAssetKind, "../outside.clip.json", escapeError));
  AssetStore::SetDataRoot(root);
  fs::remove_all(dir);
  // The message starts with "data/" although the root is a temporary folder at this point: the
  // designer sees the path as the game's data names it.
  EXPECT_NE(clipError.find("data/anim/broken.clip.json: parse error at line 4, column 1"), std::string::npos) << clipError;
  EXPECT_NE(controllerError.find("data/anim/wrong.controller.json: states[0].clip: cannot load clip"), std::string::npos) << controllerError;
  EXPECT_NE(escapeError.find("leaves the data folder"), std::string::npos) << escapeError;
}
