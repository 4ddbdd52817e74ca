#include "game/core/Executor.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"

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

void Executor::LoadCookie() {
  engine::Log::Info("IsNullOrEmpty true");
  engine::Log::Info("sessionInfo false");
}
