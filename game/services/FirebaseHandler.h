#pragma once
// The one-shot "first level passed" event, sent once per installation to both services.

#include <string>

#include "game/core/GenericSingleton.h"

class FirebaseHandler : public GenericSingleton<FirebaseHandler> {
  HW_COMPONENT(FirebaseHandler, GenericSingleton<FirebaseHandler>)
 public:
  static inline const std::string firebaseEvent = "PassedLevel1";

  bool loggedOnce = false;  ///< the event has been sent on this installation

  void Start() override;
  void LogEvent();

 private:
  static inline const std::string kLoggedOnceKey = "loggedOnce";
};
