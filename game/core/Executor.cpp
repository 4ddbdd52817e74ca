#include "game/core/Executor.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/InstantApp.h"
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
// The record last applied, so a cookie that stays readable after installation is not applied
// again over the progress made since.
constexpr const char* kAppliedKey = "instantSaveApplied";

int32_t Fingerprint(const std::string& text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return static_cast<int32_t>(hash & 0x7fffffffu) | 1;  // never 0, the value of "none"
}

// Applies one record read from `text`; false when that record was applied before.
bool Apply(engine::Prefs& prefs, const std::string& text, const InstantSaveObject& save) {
  const int32_t print = Fingerprint(text);
  if (prefs.GetInt(kAppliedKey, 0) == print) {
    engine::Log::Info("instant progress already applied");
    return false;
  }
  SaveLoader::LoadSave(prefs, save);
  prefs.SetInt(kAppliedKey, print);
  return true;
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
      const InstantSaveObject save = InstantSaveObject::FromJson(cookie);  // a bad cookie ends the load
      engine::Log::Info("IsNullOrEmpty False");
      Apply(prefs, cookie, save);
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
  const InstantSaveObject save = InstantSaveObject::FromJson(extra);
  engine::Log::Info("sessionInfo true");
  Apply(prefs, extra, save);
}
