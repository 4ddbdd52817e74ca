#include "game/core/Executor.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/InstantApp.h"
#include "engine/platform/Telemetry.h"
#include "game/core/Preferences.h"
#include "game/economy/SaveLoader.h"

HW_REGISTER_COMPONENT(Executor);

void Executor::DeclareFields(engine::Fields<Executor>& f) {
  f.Add("gameManager", &Executor::gameManager);
  f.Add("cameraHandle", &Executor::cameraHandle);
  f.Add("tweener", &Executor::tweener);
}

void Executor::Awake() {
  // A failed transfer never stops the boot: the game then starts on the stored preferences.
  try {
    LoadCookie();
  } catch (const std::exception&) {
  } catch (...) {
  }
}

void Executor::Start() {
  // The game manager registers itself as the singleton while it is copied, so the rig and every
  // later component find it.
  if (gameManager) scene().Instantiate(*gameManager, engine::Vec3{0, 0, 0}, engine::kIdentityRotation);
  else engine::Log::Error("Executor: gameManager is not set; the game cannot start");
  if (cameraHandle) scene().Instantiate(*cameraHandle, engine::Vec3{0, 0, 0}, engine::kIdentityRotation);
  if (tweener) scene().Instantiate(*tweener, engine::Vec3{0, 0, 0}, engine::kIdentityRotation);
  if (engine::Analytics* analytics = scene().FindService<engine::Analytics>()) analytics->Initialize();
}

namespace {
// The fingerprints of the records last applied (the newest under kAppliedKey, older ones under
// kAppliedKey + ".1" ...), so a cookie that stays readable after installation, or one that comes
// back after another, is not applied again over the progress made since (coins spent would
// otherwise come back).
constexpr const char* kAppliedKey = "instantSaveApplied";
constexpr int kAppliedKept = 8;

std::string AppliedKey(int age) { return age == 0 ? kAppliedKey : std::string(kAppliedKey) + "." + std::to_string(age); }

bool WasApplied(const engine::Prefs& prefs, int32_t print) {
  for (int age = 0; age < kAppliedKept; ++age)
    if (prefs.GetInt(AppliedKey(age), 0) == print) return true;
  return false;
}

void RememberApplied(engine::Prefs& prefs, int32_t print) {
  for (int age = kAppliedKept - 1; age > 0; --age)
    if (prefs.HasKey(AppliedKey(age - 1))) prefs.SetInt(AppliedKey(age), prefs.GetInt(AppliedKey(age - 1), 0));
  prefs.SetInt(AppliedKey(0), print);
}

// Parses and applies the record of one source. A record that does not parse is refused with an
// error naming its source and what was expected, and nothing is written.
void Apply(engine::Prefs& prefs, const std::string& source, const std::string& text, const char* foundLine) {
  InstantSaveObject save;
  try {
    save = InstantSaveObject::FromJson(text);
  } catch (const std::invalid_argument& error) {
    engine::Log::Error("transferred progress in " + source + " refused: " + error.what());
    engine::Telemetry::Emit("transfer", {{"event", "refused"}, {"source", source}, {"error", error.what()}});
    return;
  }
  engine::Log::Info(foundLine);
  const int32_t print = save.Fingerprint();
  if (WasApplied(prefs, print)) {
    engine::Log::Info("transferred progress in " + source + " was already applied");
    engine::Telemetry::Emit("transfer", {{"event", "skipped"}, {"source", source}});
    return;
  }
  nlohmann::json changed = nlohmann::json::object();
  for (const SaveLoader::Change& c : SaveLoader::LoadSave(prefs, save)) changed[c.key] = {c.from, c.to};
  RememberApplied(prefs, print);
  // The values and the mark that they were taken are committed together.
  prefs.Save();
  engine::Log::Info("transferred progress from " + source + ": " + changed.dump());
  engine::Telemetry::Emit("transfer", {{"event", "applied"}, {"source", source}, {"changed", changed}});
}
}  // namespace

void Executor::LoadCookie() {
  engine::InstantApp* platform = scene().FindService<engine::InstantApp>();
  engine::Prefs& prefs = PreferencesOf(scene());
  try {
    const std::string cookie = platform ? platform->GetCookie() : std::string();
    if (cookie.empty()) {
      engine::Log::Info("IsNullOrEmpty true");
    } else {
      // A refused cookie ends the load too: the intent extra is not read.
      Apply(prefs, platform->CookieSource(), cookie, "IsNullOrEmpty False");
      return;
    }
  } catch (const engine::PlatformError& error) {
    engine::Log::Info(error.what());
  }
  const std::string extra = platform ? platform->GetIntentExtra("sessionInfo") : std::string();
  if (extra.empty()) {
    engine::Log::Info("sessionInfo false");
    return;
  }
  Apply(prefs, platform->IntentExtraSource("sessionInfo"), extra, "sessionInfo true");
}
