/*
 * Tries one input as a clip, then as a controller, then as a bare curve, and returns Loaded when
 * at least one of the three accepts it. What was accepted is then used: curves are sampled at
 * awkward times and a controller is played in a small scene. A refusal must leave a reason in the
 * error text. The asset data root is state shared by the whole process, so it is switched for the
 * run and put back on return.
 */
#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Scene.h"
#include "fuzz/inputs/FuzzInputs.h"

using namespace engine;

namespace {
// Both signs, both zeros, far outside any sensible key range, and the values that are not finite.
// The results are thrown away, so only a crash or a sanitizer report can fail here.
const float kProbeTimes[] = {-1e9f, -2.5f, -0.0f, 0.0f, 0.1f, 0.5f, 1.0f, 7.25f, 1e9f, INFINITY, -INFINITY, NAN};

void ProbeCurve(const AnimationCurve& curve, const char* what) {
  if (!curve.Validate().empty()) FuzzBroken("animation", std::string(what) + " was accepted with keys it calls bad");
  for (float t : kProbeTimes) (void)curve.Evaluate(t);
}

// Plays a controller on an object with a body and a head for a few frames, poking its
// parameters, as units do.
void Play(std::shared_ptr<AnimatorController> controller) {
  Scene scene;
  SceneObject& root = scene.CreateObject("Model");
  Transform& body = scene.CreateObject("Body", &root.transform()).transform();
  scene.CreateObject("Head", &body);
  Animator& animator = root.AddComponent<Animator>();
  // Copied because the next statement moves the controller away while the loop still needs the
  // names.
  const std::vector<AnimatorParameter> parameters = controller->parameters;
  animator.controller = AssetRef<AnimatorController>(std::move(controller), "fuzz.json");
  for (int frame = 0; frame < 12; ++frame) {
    // The parameter's type is not looked at, so setters that do not match it are exercised too.
    for (const AnimatorParameter& p : parameters) {
      animator.SetTrigger(p.name);
      animator.SetBool(p.name, frame % 2 == 0);
      animator.SetInteger(p.name, frame % 4);
      // Runs from -1.0 at frame 0 to 3.07 at frame 11, changing sign between frames 2 and 3.
      animator.SetFloat(p.name, frame * 0.37f - 1.0f);
    }
    // Six short steps cover 0.12 seconds, then six long ones cover 4.2, so time also jumps.
    scene.Tick(frame < 6 ? 0.02f : 0.7f);
  }
}
}  // namespace

FuzzOutcome RunAnimationFuzzInput(const uint8_t* data, size_t size) {
  // Clips a controller names by path come from the game's own data.
  const std::string root = std::string(HORDEWAY_SOURCE_DIR) + "/data";
  const std::string previousRoot = AssetStore::DataRoot();
  if (previousRoot != root) AssetStore::SetDataRoot(root);
  // Runs on each return below, the early refusal included. It holds a reference, so previousRoot
  // has to be declared before it.
  struct Restore {
    const std::string& root;
    ~Restore() {
      if (AssetStore::DataRoot() != root) AssetStore::SetDataRoot(root);
    }
  } restore{previousRoot};
  // The last argument turns exceptions off: malformed text gives a discarded value instead of a
  // throw.
  const Json json = Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, nullptr,
                                false);
  if (json.is_discarded()) return FuzzOutcome::Refused;
  bool accepted = false;
  std::string error;
  if (auto clip = AnimationClip::FromJson(json, error)) {
    accepted = true;
    if (!std::isfinite(clip->length) || clip->length < 0) FuzzBroken("animation", "a clip with a length that is not seconds");
    for (const ClipCurve& c : clip->curves) ProbeCurve(c.curve, "a clip's curve");
  } else if (error.empty()) {
    FuzzBroken("animation", "a clip refused without a reason");
  }
  // Cleared so that a reason left by the clip attempt cannot pass for the controller's.
  error.clear();
  if (auto controller = AnimatorController::FromJson(json, error)) {
    accepted = true;
    Play(std::move(controller));
  } else if (error.empty()) {
    FuzzBroken("animation", "a controller refused without a reason");
  }
  error.clear();
  AnimationCurve curve;
  detail::AssetFileLoadContext ctx;
  if (FieldTraits<AnimationCurve>::Load(curve, json, ctx, error)) {
    accepted = true;
    ProbeCurve(curve, "a curve");
  } else if (error.empty()) {
    FuzzBroken("animation", "a curve refused without a reason");
  }
  return accepted ? FuzzOutcome::Loaded : FuzzOutcome::Refused;
}
