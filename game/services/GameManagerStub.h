#pragma once
// A sample of how a game hands the review panel its follow-up: the next popup it would show.

#include <string>

#include "engine/core/Scene.h"

class GameManagerStub : public engine::Component {
  HW_COMPONENT(GameManagerStub, engine::Component)
 public:
  void OnEnable() override;
  /// Logs "<popupName> shows.".
  static void LoadNextPopup(const std::string& popupName);
};
