#include "tests/game/support/GameFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Input.h"
#include "game/Boot.h"
#include "game/camera/BGManager.h"
#include "game/camera/CameraHandler.h"
#include "game/camera/CinemachineHandler.h"
#include "game/core/Executor.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"
#include "game/player/UVScroller.h"
#include "game/road/NPCMultipliers.h"
#include "game/ui/CoinImage.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/ObjectPool.h"
#include "game/ui/FillerBar.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIStages.h"
#include "game/ui/UIWorldObjectFollower.h"
#include "game/units/NPC.h"
#include "game/util/Tweener.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/VirtualCamera.h"

using engine::SceneObject;
using engine::Vec3;

// ---- RecordingAnalytics ----------------------------------------------------------------------

void RecordingAnalytics::ProgressionEvent(engine::ProgressionStatus status, const std::string& progression) {
  // The status becomes a prefix, so completing "x" is recorded as "complete:x"; anything that is
  // neither start nor complete is recorded as "fail".
  const char* kind = status == engine::ProgressionStatus::Start ? "start" : status == engine::ProgressionStatus::Complete ? "complete" : "fail";
  events.push_back(std::string(kind) + ":" + progression);
}

// Matches whole strings only, prefix included, so a part of an event name counts nothing.
int RecordingAnalytics::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// ---- ScriptedAdManager ------------------------------------------------------------------------

void ScriptedAdManager::ShowInterstitial(InterstitialCompletion OnComplete) {
  ++interstitialRequests;
  // The completion runs before this call returns, as often as the test has set: 0 acts as an ad
  // that never reports back, 2 as one that reports twice.
  for (int i = 0; i < completionsPerInterstitial; ++i)
    if (OnComplete) OnComplete();
}

void ScriptedAdManager::ShowRewarded(RewardedResult callback) {
  ++rewardedRequests;
  // Answers at once; the error text is empty on success.
  if (callback) callback(rewardedSucceeds, rewardedSucceeds ? "" : "Could not connect to ad services");
}

// ---- SetField -----------------------------------------------------------------------------------

void SetField(engine::Component& component, const std::string& field, const engine::Json& value) {
  // Loading a field requires a context that can resolve references. This one resolves none, so
  // SetField is meant for plain values, and a field that asks for a template or an asset gets an
  // error text.
  struct NoReferences : engine::FieldLoadContext {
    engine::SceneObject* FindInside(std::string_view) override { return nullptr; }
    engine::SceneObject* FindTemplate(std::string_view, std::string& error) override {
      error = "no templates here";
      return nullptr;
    }
    std::shared_ptr<const void> LoadAsset(std::string_view, std::string_view, std::string& error) override {
      error = "no assets here";
      return nullptr;
    }
  } context;
  const engine::FieldInfo* info = component.Type().FindField(field);
  // A failed ASSERT leaves this function before the missing field is used, but the calling test
  // carries on with the value unset.
  ASSERT_NE(info, nullptr) << component.Type().name << " has no field " << field;
  std::string error;
  EXPECT_TRUE(info->load(static_cast<engine::Object*>(&component), value, context, error)) << error;
}

// ---- Prototypes ----------------------------------------------------------------------------------

Prototypes::~Prototypes() {
  while (!owned_.empty()) owned_.pop_back();
}

SceneObject& Prototypes::Root(const std::string& name) {
  // Children made by Child get their own entry here too. A parent has to exist before its child,
  // so the destructor, which pops from the back, destroys children before their parents.
  owned_.push_back(SceneObject::CreatePrototype(name));
  return *owned_.back();
}

SceneObject& Prototypes::Child(SceneObject& parent, const std::string& name, Vec3 localPosition) {
  SceneObject& child = Root(name);
  child.transform().SetParent(&parent.transform(), false);
  child.transform().SetLocalPosition(localPosition);
  return child;
}

// ---- GameContent ---------------------------------------------------------------------------------

RoadNode& GameContent::MakeNode(const std::string& name, LevelType type, int preplacedForts, bool randomForts) {
  // Lays the node out along z: start at 2, gate at 10, fortresses at 19, and the ring and
  // attachment point together at 20.
  SceneObject& root = protos.Root(name);
  RoadNode& node = root.AddComponent<RoadNode>();
  node.levelType = type;
  node.startPosition = &protos.Child(root, "StartPosition", {0, 0, 2});
  SceneObject& maze = protos.Child(root, "Maze", {0, 0, 10});
  maze.SetTag("Multipliers");
  protos.Child(maze, "Gate X2", {0, 0, 0}).AddComponent<NPCMultipliers>();
  node.maze = &maze.transform();
  node.attachmentTransform = &protos.Child(root, "AttachmentTransform", {0, 0, 20}).transform();
  engine::SceneObject& ring = protos.Child(root, "Ring", {0, 0, 20});
  ring.AddComponent<engine::MeshRenderer>().SetSharedMaterial(ringMaterial);
  node.ring = &ring.transform();
  for (int i = 0; i < preplacedForts; ++i) {
    // Even numbers go left and odd ones right, so fortress 0 stands at x = -1 and fortress 1 at x
    // = 1. A third would land on the first, and the callers here ask for two at most.
    SceneObject& fort = protos.Child(root, "Fortress " + std::to_string(i), {i % 2 == 0 ? -1.0f : 1.0f, 0, 19});
    fort.SetTag("Fortress");
    fort.AddComponent<NPCFortress>();
  }
  // Nodes with random fortresses hold no fortress of their own, only a pointer to the shared
  // prototype.
  if (randomForts) node.fortressTransform = &fortress->transform();
  return node;
}

GameContent::GameContent(int mazeCount, int bossCount)
    : ringMaterial(std::make_shared<engine::Material>()),
      clearedRingMaterial(std::make_shared<engine::Material>()),
      cloudMaterial(std::make_shared<engine::Material>()) {
  // Has to come before the nodes, because MakeNode takes the address of this fortress for the
  // mazes below.
  fortress = &protos.Root("Fortress");
  fortress->SetTag("Fortress");
  fortress->AddComponent<NPCFortress>();

  // The three kinds differ in their fortresses: tutorials carry one in place, mazes rely on the
  // shared prototype and bosses carry two.
  for (int i = 0; i < 3; ++i) tutorials.push_back(&MakeNode("Tutorial " + std::to_string(i), LevelType::Level, 1, false));
  for (int i = 0; i < mazeCount; ++i) mazes.push_back(&MakeNode("Maze " + std::to_string(i), LevelType::Level, 0, true));
  for (int i = 0; i < bossCount; ++i) bosses.push_back(&MakeNode("Boss " + std::to_string(i), LevelType::Boss, 2, false));

  SceneObject& cannonRoot = protos.Root("Cannon");
  cannon = &cannonRoot.AddComponent<Player>();
  SceneObject& tread = protos.Child(cannonRoot, "Tread");
  cannon->uvScroller = &tread.AddComponent<UVScroller>();
  cannon->uvScroller->_renderer = &tread.AddComponent<engine::MeshRenderer>();
  cannon->npcSpawnLocation = &protos.Child(cannonRoot, "Muzzle", {0, 0.5f, 0.5f}).transform();
  for (float side : {-0.6f, 0.6f}) {
    engine::TrailRenderer& trail = protos.Child(cannonRoot, "Trail", {side, 0.2f, -0.7f}).AddComponent<engine::TrailRenderer>();
    trail.emitting = false;
    cannon->trails.emplace_back(&trail);
  }
  // The animator moves the model, never the root that the stage flow drives.
  engine::Animator& cannonAnimator = protos.Child(cannonRoot, "Body").AddComponent<engine::Animator>();
  std::string error;
  const std::string controller = "anim/cannon/cannon.controller.json";
  // Read from a file by relative path, unlike the objects around it, so the tests must run where
  // the game data can be found. If loading fails, the check below records it and construction goes
  // on.
  cannonAnimator.controller = {engine::AnimatorController::LoadFile(controller, error), controller};
  EXPECT_TRUE(cannonAnimator.controller) << error;
  cannon->animator = &cannonAnimator;

  SceneObject& builderRoot = protos.Root("LevelBuilder");
  levelBuilder = &builderRoot.AddComponent<StartNode>();
  levelBuilder->nodeAttachPoint = &protos.Child(builderRoot, "NodeAttachPoint", {0, 0, 0}).transform();
  levelBuilder->playerAttachPoint = &protos.Child(builderRoot, "PlayerAttachPoint", {0, 0, -3}).transform();
  // Refers to the cannon's root, which is why the cannon is built before the level builder.
  levelBuilder->playerGameobject = &cannonRoot;
  levelBuilder->newLevelRing = {clearedRingMaterial, "cleared ring"};
  for (float speed : {0.25f, 0.5f}) {
    SceneObject& cloud = protos.Child(builderRoot, "Cloud", {0, 6, 10});
    cloud.AddComponent<engine::MeshRenderer>().SetSharedMaterial(cloudMaterial);
    levelBuilder->clouds.push_back({&cloud, speed});
  }

  SceneObject& canvas = protos.Root("Canvas");
  ui = &canvas.AddComponent<UIManager>();
  ui->uiElemetns.stage = &protos.Child(canvas, "Stages").AddComponent<UIStages>();
  SceneObject& holder = protos.Child(canvas, "EnergyBarHolder");
  ui->uiElemetns.energyBarParent = &holder.AddComponent<UIWorldObjectFollower>();
  ui->uiElemetns.energyBar = &protos.Child(holder, "EnergyBar").AddComponent<FillerBar>();
  ui->uiElemetns.coinSpawner = &protos.Child(canvas, "Coins").AddComponent<Utils::UI::CoinSpawner>();

  background = &protos.Root("Background");
  // Two default map entries are enough to give the manager a list that is not empty.
  background->AddComponent<BGManager>().maps.resize(2);

  coinBurst = &protos.Root("CoinPop");
  engine::ParticleSystem& burst = coinBurst->AddComponent<engine::ParticleSystem>();
  // Plays once for half a second and then ends, where a looping burst would go on.
  burst.looping = false;
  burst.duration = 0.5f;
  unit = &protos.Root("Normal-Guy");
  unit->SetTag("Allied");
  unit->AddComponent<NPC>().particles.coinPop = &burst;
  giant = &protos.Root("Giant");
  giant->SetTag("Allied");
  NPC& giantUnit = giant->AddComponent<NPC>();
  giantUnit.mobType = MobType::NormalGiant;
  // Several points of health let a giant survive a hit.
  giantUnit.health = 5;

  // Comes after the builder, canvas, background, nodes and units because it stores pointers to all
  // of them.
  SceneObject& gmRoot = protos.Root("GameManager");
  gameManager = &gmRoot.AddComponent<GameManager>();
  gameManager->startNodeTransform = &builderRoot.transform();
  gameManager->uiTransform = &canvas.transform();
  gameManager->bgTransform = &background->transform();
  for (RoadNode* n : tutorials) gameManager->tutorials.emplace_back(n);
  for (RoadNode* n : mazes) gameManager->mazes.emplace_back(n);
  for (RoadNode* n : bosses) gameManager->bosses.emplace_back(n);
  gameManager->npcBlue = &unit->transform();
  gameManager->giantBlue = &giant->transform();
  gameManager->playerShared.playerNextLevelTransitionTime = 1.5f;

  SceneObject& rig = protos.Root("CameraRig");
  rig.AddComponent<CameraHandler>();
  rig.AddComponent<CinemachineHandler>().virtualCamera = &rig.AddComponent<engine::VirtualCamera>();
  SceneObject& tweenerRoot = protos.Root("Tweener");
  tweenerRoot.AddComponent<Utils::Tweener>();

  SceneObject& boot = protos.Root("Executor");
  executor = &boot.AddComponent<Executor>();
  // These three prototypes are all the executor refers to; the rest is reached through the game
  // manager, so instantiating this one object is enough for Boot.
  executor->gameManager = &gmRoot;
  executor->cameraHandle = &rig;
  executor->tweener = &tweenerRoot;
}

// Changes the prototypes and not a running scene, so call it before Boot. Without it the coin
// spawner is given neither a pool nor a target here.
void GameContent::AddCoinPool(int poolSize) {
  Utils::UI::CoinSpawner& coins = *ui->uiElemetns.coinSpawner;
  SceneObject& canvas = ui->gameObject();
  // A root of its own and not a child of the canvas, because it is the model for the pool and not
  // part of the screen.
  coinImage = &protos.Root("Coin");
  coinImage->AddComponent<Utils::UI::CoinImage>();
  Utils::ObjectPool& pool = protos.Child(canvas, "CoinPool").AddComponent<Utils::ObjectPool>();
  pool._poolSize = poolSize;
  pool._objectToPool = coinImage;
  coins._coinPool = &pool;
  coins._coinMoveTarget = &protos.Child(canvas, "CoinCounter", {1000, 1800, 0}).transform();
}

// ---- GameFixture ---------------------------------------------------------------------------------

namespace {
// Lets the seed be passed in the constructor's initializer list, where the scene is made.
engine::SceneOptions OptionsWithSeed(uint64_t seed) {
  engine::SceneOptions o;
  o.seed = seed;
  return o;
}
}  // namespace

GameFixture::GameFixture(int mazeCount, int bossCount, float frameTime, uint64_t seed)
    : dt(frameTime), content(mazeCount, bossCount), scene(OptionsWithSeed(seed)) {
  // Services are registered before any object is put in the scene, so components find them from
  // the start.
  scene.SetService(&prefs);
  scene.SetService<engine::Analytics>(&analytics);
}

GameFixture::~GameFixture() = default;

void GameFixture::Boot() {
  scene.Instantiate(content.executor->gameObject());
  // Frame 1 starts the boot object, which places the game manager; frame 2 starts the game
  // manager, which builds the scene; frame 3 starts the level builder, which lays the road and
  // places the cannon; frame 4 starts the cannon, which registers with the game manager.
  Frames(4);
}

void GameFixture::BootFromData() {
  // A failed load leaves this function before any frame runs. The prototypes in content take no
  // part in this way of booting.
  ASSERT_TRUE(BootGame(scene)) << "core/executor.json does not load";
  Frames(4);
}

void GameFixture::Frames(int n) {
  for (int i = 0; i < n; ++i) scene.Tick(dt);
}

// Rounds to the nearest whole frame, so 1 s at 0.02 s gives 50 frames even if the division comes
// out a hair below 50.
void GameFixture::Simulate(float seconds) { Frames(static_cast<int>(std::lround(seconds / dt))); }

bool GameFixture::RunUntil(const std::function<bool()>& done, float maxSeconds) {
  const int limit = static_cast<int>(std::ceil(maxSeconds / dt));
  for (int i = 0; i < limit; ++i) {
    // Tested before each frame and once more after the last, so a limit of 3 frames gives up to 4
    // tests and a condition that already holds costs no frame. Conditions may act as well as look,
    // since they run once per frame.
    if (done()) return true;
    scene.Tick(dt);
  }
  return done();
}

void GameFixture::Swipe(float dx, float dy) {
  engine::Input& input = engine::Input::Of(scene);
  // A frame follows the press, the move and the release, so the game sees them as three separate
  // steps; sent together they would all fall into one frame. The whole swipe takes three frames.
  const engine::Vec2 from{300, 900};
  input.MouseDown(from);
  Frames(1);
  input.MouseMove(from + engine::Vec2{dx, dy});
  Frames(1);
  input.MouseUp(from + engine::Vec2{dx, dy});
  Frames(1);
}

void GameFixture::Tap() {
  // Press and release fall in different frames, with no movement between them.
  engine::Input& input = engine::Input::Of(scene);
  input.MouseDown({540, 600});
  Frames(1);
  input.MouseUp({540, 600});
  Frames(1);
}

// Unlike Swipe and Tap, these three run no frame; the caller has to advance the scene for the game
// to see the input.
void GameFixture::PointerDown(engine::Vec2 position) { engine::Input::Of(scene).MouseDown(position); }
void GameFixture::PointerMove(engine::Vec2 position) { engine::Input::Of(scene).MouseMove(position); }
void GameFixture::PointerUp(engine::Vec2 position) { engine::Input::Of(scene).MouseUp(position); }

GameManager& GameFixture::gm() const {
  // Looked up on every call and not stored, so it follows whichever manager is current.
  GameManager* manager = GameManager::instance.get();
  EXPECT_NE(manager, nullptr) << "the game manager is not in the scene";
  return *manager;
}

Economy& GameFixture::economy() const { return *gm().economy; }

// Can be null, so callers that run while nodes change should test it first.
RoadNode* GameFixture::CurrentNode() const { return gm().GetCurrentNode(0); }

NPC& GameFixture::SpawnUnit(const std::string& tag, Vec3 position) {
  SceneObject& copy = scene.Instantiate(*content.unit, position, engine::kIdentityRotation);
  // Replaces the template's "Allied" tag on this copy only. The template comes from content, even
  // in a game booted from data.
  copy.SetTag(tag);
  return *copy.GetComponent<NPC>();
}

// Writes straight to the preferences without telling a game manager that is already running, so it
// belongs before booting.
void GameFixture::SetLevelsCompleted(int levels) { prefs.SetInt("totalLevelCompleted", levels); }
void GameFixture::SetStagesCompleted(int stages) { prefs.SetInt("totalStageCompleted", stages); }

ScriptedAdManager& GameFixture::AddAds() { return scene.CreateObject("Ads").AddComponent<ScriptedAdManager>(); }

bool GameFixture::RunUntilState(GameStates state, float maxSeconds) {
  // Returns at once, without running a frame, if the game is already in that state.
  return RunUntil([&] { return gm().gameState() == state; }, maxSeconds);
}
