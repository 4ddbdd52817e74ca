/*
 * Hides a button on enable and starts a timed sequence that shows it after _fadeDelayInSeconds.
 */
#include "game/ui/DelayedObjectActivator.h"

#include "game/util/AsyncHelper.h"

namespace Utils::UI {

HW_REGISTER_COMPONENT(DelayedObjectActivator);

void DelayedObjectActivator::DeclareFields(engine::Fields<DelayedObjectActivator>& f) {
  f.Add("_cancelButton", &DelayedObjectActivator::_cancelButton);
  f.Add("_fadeDelayInSeconds", &DelayedObjectActivator::_fadeDelayInSeconds);
}

void DelayedObjectActivator::Awake() {
  if (_cancelButton) _cancelButton->SetActive(false);
}

void DelayedObjectActivator::OnEnable() {
  // An earlier showing leaves the button active, so without this a reopened panel would have it
  // from the start.
  if (_cancelButton) _cancelButton->SetActive(false);
  // Owned by this component: hiding the panel first cancels the showing.
  engine::Ref<engine::SceneObject> button = _cancelButton;
  StartSequence(Utils::AsyncHelper::WaitAndDoCouroutine(
      [button] {
        // The button may be gone by the time the delay ends, hence the test here.
        if (button) button->SetActive(true);
      },
      _fadeDelayInSeconds));
}

}  // namespace Utils::UI
