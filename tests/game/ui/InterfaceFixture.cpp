/*
 * Builds a headless scene around the interface template and gives tests small helpers to drive it.
 * The constructor's order matters: stored preferences and the screen size are in place before the
 * template is instantiated, and the manager, economy and interface are linked before the first
 * frame runs. Enter and Press change something and then step one frame, so a test can read the
 * outcome straight after. At resolves paths below root, which stays null if the template fails to
 * load.
 */
#include "tests/game/ui/InterfaceFixture.h"

#include <sstream>

#include "engine/assets/TemplateStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/platform/Input.h"
#include "engine/ui/UiInput.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/services/InAppReviewController.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"

InterfaceFixture::InterfaceFixture(engine::Vec2 screen, bool adsReady, float frameTime,
                                   const std::vector<std::pair<std::string, int>>& stored)
    : SceneFixture(frameTime) {
  for (const auto& [key, value] : stored) prefs.SetInt(key, value);
  scene.SetService(&prefs);
  engine::Input::Of(scene).SetScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
  scene.System<engine::AudioSystem>().played.Connect([this](const engine::SoundPlayed& p) {
    std::ostringstream s;
    // Default stream formatting drops trailing zeros, so a pitch of 1.0f is recorded as "clip@1";
    // Count compares against exactly that text.
    s << p.clip << "@" << p.pitch;
    sounds.push_back(s.str());
  });
  engine::TemplateResult audio = engine::Templates::Load("sounds/audio_manager.json");
  EXPECT_TRUE(audio) << audio.ErrorText();
  if (audio) scene.Instantiate(*audio.root);

  // The game manager stays asleep: the test moves its state. Its economy is awake.
  engine::SceneObject& holder = scene.CreateObject("GameManager");
  // Deactivated before the component is added, so GameManager is attached to an object that is
  // already asleep.
  holder.SetActive(false);
  gm = &holder.AddComponent<GameManager>();
  GameManager::instance = gm;
  economy = &scene.CreateObject("Economy").AddComponent<Economy>();
  economy->gm = gm;
  gm->economy = economy;
  ads = &scene.CreateObject("Ads").AddComponent<ReadyAdManager>();
  ads->ready = adsReady;

  engine::TemplateResult face = engine::Templates::Load("ui/interface.json");
  EXPECT_TRUE(face) << face.ErrorText();
  // GoogleTest's fatal ASSERT macros cannot be used in a constructor, so the failure is recorded
  // and the rest is skipped, leaving root, ui and review null.
  if (!face) return;
  root = &scene.Instantiate(*face.root);
  ui = root->GetComponent<UIManager>();
  review = root->GetComponent<InAppReviewController>();
  ui->gm = gm;
  gm->uiManager = ui;
  Economy* wallet = economy;
  ui->uiElemetns.coinSpawner->SetAddCoinAction([wallet](int amount) { wallet->AddMoney(amount); });
  gm->SetGameState(GameStates::freeze);
  Frames(1);  // the interface's start
}

InterfaceFixture::~InterfaceFixture() {
  // Cleared only if it still points at this fixture's manager, so a newer fixture's instance
  // survives the end of an older one.
  if (GameManager::instance.get() == gm) GameManager::instance = nullptr;
}

void InterfaceFixture::Enter(GameStates state) {
  gm->SetGameState(state);
  Frames(1);
}

bool InterfaceFixture::Press(const std::string& name) {
  if (!engine::PressButton(scene, name)) return false;
  Frames(1);
  return true;
}

engine::SceneObject& InterfaceFixture::At(const std::string& path) {
  engine::Transform* t = &root->transform();
  // Walks one name at a time: "Menu/Logo" finds root's child Menu, then its child Logo. Among
  // siblings of the same name the first wins, and an empty path gives root itself.
  std::stringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    engine::Transform* next = nullptr;
    for (int i = 0; i < t->childCount() && !next; ++i)
      if (t->GetChild(i)->gameObject().name() == part) next = t->GetChild(i);
    if (!next) {
      ADD_FAILURE() << "no " << part << " in " << path;
      // The failure is already recorded; returning root merely gives the caller a valid reference
      // to go on with.
      return *root;
    }
    t = next;
  }
  return t->gameObject();
}

int InterfaceFixture::balance() const { return gm->playerShared.currencyBalance; }

int InterfaceFixture::Count(const std::string& sound) const {
  int n = 0;
  for (const std::string& s : sounds) n += s == sound;
  return n;
}
