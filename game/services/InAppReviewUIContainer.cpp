/*
 * Fills the rate-us panel from its configured fields and delays its cancel button. Awake looks up
 * the children by position, and Start dresses whichever of them were found. From then on each
 * showing starts a timer for the cancel button, and each hiding takes the button away again and
 * tells the static listener. Reordering the panel's children breaks the lookup, because nothing is
 * found by name.
 */
#include "game/services/InAppReviewUIContainer.h"

#include "engine/ui/Image.h"
#include "game/util/AsyncHelper.h"

HW_REGISTER_COMPONENT(InAppReviewUIContainer);

std::function<void()> InAppReviewUIContainer::onDisabled;

void InAppReviewUIContainer::DeclareFields(engine::Fields<InAppReviewUIContainer>& f) {
  f.Add("containerImage", &InAppReviewUIContainer::containerImage);
  f.Add("logo", &InAppReviewUIContainer::logo);
  f.Add("gameName", &InAppReviewUIContainer::gameName);
  f.Add("popupMessage", &InAppReviewUIContainer::popupMessage);
  f.Add("starImage", &InAppReviewUIContainer::starImage);
  f.Add("rateButtonImage", &InAppReviewUIContainer::rateButtonImage);
  f.Add("font", &InAppReviewUIContainer::font);
  f.Add("cancelDelay", &InAppReviewUIContainer::cancelDelay);
}

namespace {
// Null for a missing child lets a shorter panel work with the parts it has.
engine::Transform* ChildAt(engine::Transform& t, int index) {
  return index < t.childCount() ? t.GetChild(index) : nullptr;
}
// Null when the button is missing, has no child, or its first child carries no text.
engine::Text* LabelOf(const engine::Ref<engine::Transform>& button) {
  if (!button || button->childCount() == 0) return nullptr;
  return button->GetChild(0)->gameObject().GetComponent<engine::Text>();
}
// An unset sprite keeps the image the template came with.
void SetSprite(engine::SceneObject& object, const engine::AssetRef<engine::Sprite>& sprite) {
  if (!sprite) return;
  if (engine::Image* image = object.GetComponent<engine::Image>()) image->sprite = sprite;
}
}  // namespace

void InAppReviewUIContainer::Awake() {
  engine::Transform& t = transform();
  if (engine::Transform* c = ChildAt(t, 1)) _promptHeaderText = c->gameObject().GetComponent<engine::Text>();
  if (engine::Transform* c = ChildAt(t, 2)) _promptText = c->gameObject().GetComponent<engine::Text>();
  _starsParent = ChildAt(t, 3);
  _rateTransform = ChildAt(t, 4);
  _cancelTransform = ChildAt(t, 5);
}

// Runs once, so later changes to the sprites, texts or font don't reach the panel.
void InAppReviewUIContainer::Start() {
  SetSprite(gameObject(), containerImage);
  if (engine::Transform* logoChild = ChildAt(transform(), 0)) SetSprite(logoChild->gameObject(), logo);
  if (_rateTransform) SetSprite(_rateTransform->gameObject(), rateButtonImage);
  if (_starsParent)
    for (int i = 0; i < _starsParent->childCount(); ++i) SetSprite(_starsParent->GetChild(i)->gameObject(), starImage);
  // A gameName of "Hordeway" gives "Enjoying Hordeway?".
  if (_promptHeaderText) _promptHeaderText->text = "Enjoying " + gameName + "?";
  if (_promptText) _promptText->text = popupMessage;
  if (font) {
    // Entries may be null, for instance a button without a label, and are skipped.
    for (engine::Text* text : {_promptHeaderText.get(), _promptText.get(), LabelOf(_rateTransform), LabelOf(_cancelTransform)})
      if (text) text->font = font;
  }
}

void InAppReviewUIContainer::OnEnable() {
  // The action holds its own reference to the button, so it doesn't touch this component when the
  // wait ends.
  engine::Ref<engine::Transform> cancel = _cancelTransform;
  StartSequence(AsyncHelper::WaitAndDoCouroutine(
      [cancel] {
        if (cancel) cancel->gameObject().SetActive(true);
      },
      cancelDelay));
}

void InAppReviewUIContainer::OnDisable() {
  // Hidden on the way out, so the next showing again begins without it and waits cancelDelay
  // seconds.
  if (_cancelTransform) _cancelTransform->gameObject().SetActive(false);
  if (onDisabled) onDisabled();
}
