/*
 * Gates the rate-us panel and passes control on afterwards. A request enters through
 * ShowInAppReviewPanel, which either shows the panel and records it in the preferences, or goes
 * straight to DisableInAppReviewPanel, where the follow-up runs. The panel's buttons lead to
 * InAppReviewFlow, whose outcome comes back through the two actions set in OnEnable. The follow-up
 * has to be set before the first request, or closing the panel continues nothing.
 */
#include "game/services/InAppReviewController.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/core/Preferences.h"
#include "game/services/InAppReviewFlow.h"
#include "game/services/PrefsKeyManager.h"
#include "game/ui/UIManager.h"

HW_REGISTER_COMPONENT(InAppReviewController);

void InAppReviewController::DeclareFields(engine::Fields<InAppReviewController>& f) {
  f.Add("_maxInAppReviewsInSession", &InAppReviewController::_maxInAppReviewsInSession);
  f.Add("_maxInAppReviewsInGame", &InAppReviewController::_maxInAppReviewsInGame);
  f.Add("_minTimeBetweenInAppReviewInSeconds", &InAppReviewController::_minTimeBetweenInAppReviewInSeconds);
  f.Add("_bypassInterval", &InAppReviewController::_bypassInterval);
  f.Add("_useDirectLink", &InAppReviewController::_useDirectLink);
  f.Add("_inAppReviewPanel", &InAppReviewController::_inAppReviewPanel);
}

InAppReviewController* InAppReviewController::Find(engine::Scene& scene) {
  return scene.FindObjectOfType<InAppReviewController>();
}

void InAppReviewController::Awake() {
  if (!_inAppReviewPanel) {
    engine::Log::Error("In App Review Panel should be assigned, self destroying...");
    scene().Destroy(gameObject());
    // The lines below dereference the panel, so Awake has to end here.
    return;
  }
  // A panel without children leaves the container null, and Start then wires no buttons.
  if (_inAppReviewPanel->transform().childCount() > 0) _inAppReviewContainer = _inAppReviewPanel->transform().GetChild(0);
}

void InAppReviewController::Start() {
  if (!_inAppReviewContainer) return;
  // The listeners hold this reference, not a bare pointer, and test it before each call, since a
  // button can outlive the controller.
  engine::Ref<InAppReviewController> self = this;
  auto wire = [&](int child, std::function<void()> action) {
    if (child >= _inAppReviewContainer->childCount()) return;
    if (engine::Button* button = _inAppReviewContainer->GetChild(child)->gameObject().GetComponent<engine::Button>())
      button->onClick.AddListener(std::move(action));
  };
  auto rate = [self] {
    if (self) self->RequestInAppReview();
  };
  // Children 3 and 4, the stars and the rate button, do the same thing; child 5 cancels.
  wire(3, rate);
  wire(4, rate);
  wire(5, [self] {
    if (self) self->DisableInAppReviewPanel();
  });
}

void InAppReviewController::OnEnable() {
  engine::Ref<InAppReviewController> self = this;
  InAppReviewFlow::SetActions(
      [self] {
        if (self) self->ReviewSuccess();
      },
      [self] {
        if (self) self->ReviewFailed();
      });
}

// The actions are static and would otherwise outlast this component.
void InAppReviewController::OnDisable() { InAppReviewFlow::SetActions({}, {}); }

// Not a plain query: each call may advance the bypass counter, so call it once per request. An
// extra call would shift which request gets the bypass.
bool InAppReviewController::IsInAppReviewAllowed() {
  engine::Prefs& prefs = PreferencesOf(scene());
  const int shownEver = prefs.GetInt(PrefsKeyManager::IAP_POPUP_COUNT, 0);
  const bool limits = (_maxInAppReviewsInSession == -1 || _countInAppReviewsInSession < _maxInAppReviewsInSession) &&
                      (shownEver < _maxInAppReviewsInGame || _maxInAppReviewsInGame == -1) &&
                      (time().time - _lastInAppReviewTime >= _minTimeBetweenInAppReviewInSeconds);
  bool bypass = false;
  // Zero must be kept out because it is the divisor below. With an interval of 5, requests 5, 10
  // and 15 of this run pass whatever the limits say.
  if (_bypassInterval != 0 && _bypassInterval != -1) {
    ++_countInAppReviewRequestsInSession;
    bypass = _countInAppReviewRequestsInSession % _bypassInterval == 0;
  }
  // The bypass lifts the limits but not the rated flag: once HAS_RATED is set, no request passes.
  return prefs.GetInt(PrefsKeyManager::HAS_RATED, 0) == 0 && (limits || bypass);
}

void InAppReviewController::ShowInAppReviewPanel() {
  if (!IsInAppReviewAllowed() || !_inAppReviewPanel) {
    DisableInAppReviewPanel();
    return;
  }
  _inAppReviewPanel->SetActive(true);
  ++_countInAppReviewsInSession;
  engine::Prefs& prefs = PreferencesOf(scene());
  // Saved at once, so the count per installation survives a run that ends abruptly.
  prefs.SetInt(PrefsKeyManager::IAP_POPUP_COUNT, prefs.GetInt(PrefsKeyManager::IAP_POPUP_COUNT, 0) + 1);
  prefs.Save();
  _lastInAppReviewTime = time().time;
}

// Also reached when no panel was shown, so a refused request still continues the game. The action
// is kept, not cleared, and runs again on the next call.
void InAppReviewController::DisableInAppReviewPanel() {
  if (_inAppReviewPanel) _inAppReviewPanel->SetActive(false);
  if (_nextPopupAction) _nextPopupAction();
}

void InAppReviewController::RequestInAppReview() {
  if (_useDirectLink) InAppReviewFlow::RequestInAppReviewWithLink(scene());
}

void InAppReviewController::ReviewSuccess() {
  engine::Prefs& prefs = PreferencesOf(scene());
  // Stored before the panel closes, so the follow-up already sees the game as rated.
  prefs.SetInt(PrefsKeyManager::HAS_RATED, 1);
  prefs.Save();
  DisableInAppReviewPanel();
}

// The panel is left open and the follow-up is not run, so the player can try again or cancel.
void InAppReviewController::ReviewFailed() {
  if (UIManager* ui = GetComponent<UIManager>()) ui->ShowErrorPanel("Could not connect to google services!");
}

void InAppReviewController::DeletePrefs() {
  engine::Prefs& prefs = PreferencesOf(scene());
  prefs.DeleteAll();
  prefs.Save();
}
