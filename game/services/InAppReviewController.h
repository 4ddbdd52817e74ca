#pragma once
// Decides whether the rate-us panel may show after a won level (limits per run and per
// installation, a least time between panels, a periodic bypass, never again once rated), shows
// it, and whenever it closes or is skipped hands control to the follow-up that continues the game.

#include <cstdint>
#include <functional>

#include "engine/core/Scene.h"
#include "game/core/MonoBehaviourSingletion.h"

class InAppReviewController : public Utils::MonoBehaviourSingletion<InAppReviewController> {
  HW_COMPONENT(InAppReviewController, Utils::MonoBehaviourSingletion<InAppReviewController>)
 public:
  static void DeclareFields(engine::Fields<InAppReviewController>& f);

  int32_t _maxInAppReviewsInSession = -1;             ///< most panels per run; -1 no limit
  int32_t _maxInAppReviewsInGame = 10;                ///< most panels per installation; -1 no limit
  float _minTimeBetweenInAppReviewInSeconds = 300.0f;  ///< game time between panels, and before the first
  int32_t _bypassInterval = 5;                        ///< every n-th request ignores the limits; 0 or -1 off
  bool _useDirectLink = false;                        ///< rating opens the store page
  engine::Ref<engine::SceneObject> _inAppReviewPanel;  ///< its first child is the container
  int32_t _countInAppReviewsInSession = 0;
  int32_t _countInAppReviewRequestsInSession = 0;
  float _lastInAppReviewTime = 0.0f;                  ///< game time of the last panel
  engine::Ref<engine::Transform> _inAppReviewContainer;  ///< the panel's first child
  std::function<void()> _nextPopupAction;             ///< run whenever the panel closes or is skipped

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The one in the scene, without making one (a made one has no panel and removes itself).
  static InAppReviewController* Find(engine::Scene& scene);
  /// Has a panel to show, so a request will end in the follow-up.
  bool IsUsable() const { return static_cast<bool>(_inAppReviewPanel); }

  /// Counts the request for the bypass and answers whether a panel may show now.
  bool IsInAppReviewAllowed();
  void ShowInAppReviewPanel();
  void SetNextPopupAction(std::function<void()> callback) { _nextPopupAction = std::move(callback); }
  void DisableInAppReviewPanel();
  void RequestInAppReview();
  void ReviewSuccess();
  void ReviewFailed();
  /// Deletes every preference of the game, not only the review's.
  void DeletePrefs();
};
