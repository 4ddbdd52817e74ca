#include "game/ui/PauseMenu.h"

#include "engine/ui/UISystem.h"
#include "game/core/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UiNavigator.h"

HW_REGISTER_COMPONENT(PauseMenu);

void PauseMenu::DeclareFields(engine::Fields<PauseMenu>& f) {
  f.Add("screen", &PauseMenu::screen);
  f.Add("continueButton", &PauseMenu::continueButton);
  f.Add("soundButton", &PauseMenu::soundButton);
  f.Add("vibrateButton", &PauseMenu::vibrateButton);
  f.Add("menuButton", &PauseMenu::menuButton);
  f.Add("soundLabel", &PauseMenu::soundLabel);
  f.Add("vibrateLabel", &PauseMenu::vibrateLabel);
  f.Add("soundText", &PauseMenu::soundText);
  f.Add("vibrateText", &PauseMenu::vibrateText);
  f.Add("onText", &PauseMenu::onText);
  f.Add("offText", &PauseMenu::offText);
}

void PauseMenu::Start() {
  engine::Ref<PauseMenu> self = this;
  if (continueButton) continueButton->onClick.AddListener([self] {
    if (self) self->Close();
  });
  if (soundButton) soundButton->onClick.AddListener([self] {
    if (self && self->ui) self->ui->OnClick_Sound();
  });
  if (vibrateButton) vibrateButton->onClick.AddListener([self] {
    if (self && self->ui) self->ui->OnClick_Vibrate();
  });
  if (menuButton) menuButton->onClick.AddListener([self] {
    if (self) self->GoToMenu();
  });
  if (screen && !open_) screen->SetActive(false);
}

GameManager* PauseMenu::Game() const { return ui ? ui->gm.get() : nullptr; }

bool PauseMenu::IsPaused(const GameManager* gm) {
  if (!gm || !gm->uiManager) return false;
  const UiNavigator* nav = gm->uiManager->GetComponent<UiNavigator>();
  return nav && nav->pauseMenu && nav->pauseMenu->IsOpen();
}

bool PauseMenu::Open() {
  GameManager* gm = Game();
  if (open_ || !gm || gm->gameState() != GameStates::gameplay) return false;
  open_ = true;
  menuQueuedFrame_ = -1;
  savedTimeScale_ = time().timeScale;
  scene().time().timeScale = 0.0f;
  if (screen) screen->SetActive(true);
  Refresh();
  return true;
}

void PauseMenu::Close() {
  if (!open_) return;
  open_ = false;
  menuQueuedFrame_ = -1;
  scene().time().timeScale = savedTimeScale_;
  if (screen) screen->SetActive(false);
}

bool PauseMenu::CanGoToMenu() const {
  const engine::Button* hud = ui ? ui->uiElemetns.ingameMenuButton.get() : nullptr;
  const GameManager* gm = Game();
  return open_ && menuQueuedFrame_ < 0 && gm && gm->IsStageInPlay() && hud && hud->gameObject().activeInHierarchy() &&
         hud->IsInteractable();
}

bool PauseMenu::GoToMenu() {
  if (!CanGoToMenu()) return false;
  // The same click as a finger on the in-game menu button, delivered at the next frame's start
  // only if the button is still there and pressable then. Time stays stopped until it has run.
  engine::UISystem::Of(scene()).QueueClick(*ui->uiElemetns.ingameMenuButton);
  menuQueuedFrame_ = time().frameCount;
  return true;
}

void PauseMenu::Update() {
  if (!open_) return;
  GameManager* gm = Game();
  // Back in the menu, whichever way it came about, there is nothing left to pause.
  if (!gm || gm->gameState() == GameStates::menu) {
    Close();
    return;
  }
  // The queued click runs at the start of the frame after the one that queued it; by this
  // frame's updates it has run. Refused, it leaves the player paused, as they were.
  if (menuQueuedFrame_ >= 0 && time().frameCount > menuQueuedFrame_) menuQueuedFrame_ = -1;
  Refresh();
}

void PauseMenu::OnDestroy() { Close(); }

void PauseMenu::Refresh() {
  if (ui) {
    if (soundLabel) soundLabel->text = soundText + "  " + (ui->isSoundOn ? onText : offText);
    if (vibrateLabel) vibrateLabel->text = vibrateText + "  " + (ui->isVibrateOn ? onText : offText);
  }
  if (menuButton) menuButton->interactable = CanGoToMenu() || menuQueuedFrame_ >= 0;
}
