#include "game/services/FirebaseHandler.h"

#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Telemetry.h"
#include "game/core/Preferences.h"

HW_REGISTER_COMPONENT(FirebaseHandler);

void FirebaseHandler::Start() {
  loggedOnce = PreferencesOf(scene()).GetInt(kLoggedOnceKey, 0) == 1;
  engine::Analytics* sdk = scene().FindService<engine::Analytics>();
  if (!sdk) return;
  // The continuation may run off the main thread: it touches only the service and the log.
  sdk->CheckDependencies([sdk](engine::DependencyStatus status) {
    if (status == engine::DependencyStatus::Available) sdk->FetchDefaultApp();
    else engine::Log::Error(std::string("Could not resolve all Firebase dependencies: ") + engine::DependencyStatusName(status));
  });
}

void FirebaseHandler::LogEvent() {
  // The flag is read again so that a handler made on demand, before its Start, still sends once.
  engine::Prefs& prefs = PreferencesOf(scene());
  if (loggedOnce || prefs.GetInt(kLoggedOnceKey, 0) == 1) {
    loggedOnce = true;
    return;
  }
  engine::Log::Info("loggedOnce");
  if (engine::Analytics* sdk = scene().FindService<engine::Analytics>()) {
    sdk->NamedEvent(firebaseEvent);
    sdk->DesignEvent(firebaseEvent);
  }
  engine::Telemetry::Emit("analytics", {{"event", firebaseEvent}});
  prefs.SetInt(kLoggedOnceKey, 1);
  loggedOnce = true;
}
