/*
 * Registers a follow-up with the review controller that logs a popup name.
 */
#include "game/services/GameManagerStub.h"

#include "engine/core/Log.h"
#include "game/services/InAppReviewController.h"

HW_REGISTER_COMPONENT(GameManagerStub);

void GameManagerStub::OnEnable() {
  // It captures nothing, so it doesn't depend on this component's lifetime.
  InAppReviewController::Instance(scene())->SetNextPopupAction([] { LoadNextPopup("win popup"); });
}

void GameManagerStub::LoadNextPopup(const std::string& popupName) { engine::Log::Info(popupName + " shows."); }
