#pragma once
// Dresses the rate-us panel (images, texts, font) and shows its cancel button only a while after
// each showing. Its children, by index: 0 logo, 1 header, 2 prompt, 3 stars, 4 rate button
// (label as its child 0), 5 cancel button (label as its child 0).

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

class InAppReviewUIContainer : public engine::Component {
  HW_COMPONENT(InAppReviewUIContainer, engine::Component)
 public:
  static void DeclareFields(engine::Fields<InAppReviewUIContainer>& f);

  engine::AssetRef<engine::Sprite> containerImage;
  engine::AssetRef<engine::Sprite> logo;
  std::string gameName = "Game Name";
  std::string popupMessage = "Tap on the stars to rate us on Google Play";
  engine::AssetRef<engine::Sprite> starImage;
  engine::AssetRef<engine::Sprite> rateButtonImage;
  engine::AssetRef<engine::Font> font;
  float cancelDelay = 4.0f;                     ///< seconds until the cancel button shows
  engine::Ref<engine::Text> _promptHeaderText;  ///< child 1
  engine::Ref<engine::Text> _promptText;        ///< child 2
  engine::Ref<engine::Transform> _starsParent;  ///< child 3
  engine::Ref<engine::Transform> _rateTransform;    ///< child 4
  engine::Ref<engine::Transform> _cancelTransform;  ///< child 5

  /// Run whenever a container is hidden.
  static std::function<void()> onDisabled;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};
