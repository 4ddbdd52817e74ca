#include <cmath>

#include "app/ScriptedInput.h"
#include "engine/core/Scene.h"
#include "fuzz/inputs/FuzzInputs.h"

FuzzOutcome RunScriptFuzzInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<app::ScriptedInput> script = app::ScriptedInput::Parse(text, "fuzz.jsonl", error);
  if (!script) {
    if (error.rfind("fuzz.jsonl:", 0) != 0) FuzzBroken("script", "a refusal that does not name the file and line: " + error);
    return FuzzOutcome::Refused;
  }
  int64_t previous = 0;
  for (const app::ScriptedInput::Event& e : script->events()) {
    if (e.frame < 1 || e.frame < previous) FuzzBroken("script", "events out of frame order at line " + std::to_string(e.line));
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y))
      FuzzBroken("script", "a position that is not a finite number at line " + std::to_string(e.line));
    previous = e.frame;
  }
  // Feed the first frames for real, then everything left in one go: a script far in the future
  // must not make the feeder walk every empty frame.
  engine::Scene scene;
  engine::Input& input = engine::Input::Of(scene);
  int presses = 0;
  auto press = [&](const std::string&) { return ++presses % 2 == 0; };
  for (int64_t frame = 1; frame <= 8; ++frame) {
    script->Feed(frame, input, press);
    scene.Tick(0.02f);
  }
  script->Feed(script->lastFrame(), input, press);
  scene.Tick(0.02f);
  return FuzzOutcome::Loaded;
}
