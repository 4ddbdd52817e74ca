/*
 * Hooks itself to the button on its own object at start, so that a click hands the url to the
 * platform; without a button nothing is hooked.
 */
#include "game/ui/UrlButton.h"

#include "engine/platform/AppPlatform.h"
#include "engine/ui/Button.h"

HW_REGISTER_COMPONENT(UrlButton);

void UrlButton::DeclareFields(engine::Fields<UrlButton>& f) { f.Add("url", &UrlButton::url); }

void UrlButton::Start() {
  // Clicks reach it through the button on its object.
  if (engine::Button* button = GetComponent<engine::Button>()) {
    // The listener may outlive this component, so it holds a Ref it can test, not a bare pointer.
    engine::Ref<UrlButton> self = this;
    button->onClick.AddListener([self] {
      if (self) self->OnPointerClick();
    });
  }
}

void UrlButton::OnPointerClick() { engine::AppPlatform::Of(scene()).OpenURL(url); }
