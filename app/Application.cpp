/*
 * Runs the game from start to exit status. Run calls Setup, which checks the options and builds
 * preferences, scene and services in order of need, then drives Frame until WantsMoreFrames says
 * stop, either in its own headless loop or through callbacks given to the window loop. Shutdown
 * then tells the scene to quit, saves and tears down. The services are owned here and handed to
 * the scene as raw pointers, so they must outlive it.
 */
#include "app/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/UserFolders.h"
#include "app/WindowPlacement.h"
#include "app/WindowRunner.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/platform/ControllerHaptics.h"
#include "engine/platform/Input.h"

namespace app {

Application::Application(Options options, GameHooks hooks) : options_(std::move(options)), hooks_(std::move(hooks)) {}

// Members are destroyed in reverse order of declaration, so scene_ goes before the preferences and
// services declared above it. This matters after a failed Setup, when Run returns without calling
// Shutdown.
Application::~Application() = default;

bool Application::Setup(std::string& error) {
  engine::Log::SetConsoleLevel(options_.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  // A misspelt state would never be reached and the run would only end at its limit, so the name
  // is checked before anything is built.
  if (!options_.quitOn.empty() &&
      std::find(hooks_.stateNames.begin(), hooks_.stateNames.end(), options_.quitOn) == hooks_.stateNames.end()) {
    std::string known;
    for (const std::string& n : hooks_.stateNames) known += (known.empty() ? "" : ", ") + n;
    error = "--quit-on needs a game state (" + (known.empty() ? std::string("none in this run") : known) + "), got '" +
            options_.quitOn + "'";
    return false;
  }
  // Frame calls hooks_.autoplay without testing it; this check is what makes that call valid.
  if (options_.autoplay && !hooks_.autoplay) {
    error = "--autoplay has nothing to play in this run";
    return false;
  }
  if (!options_.dataDir.empty()) engine::AssetStore::SetDataRoot(options_.dataDir);
  engine::Log::Info("data from '" + engine::AssetStore::DataRoot() + "'");

  const std::string prefsDir = options_.prefsDir.empty() ? DefaultPrefsDir() : options_.prefsDir;
  prefs_ = prefsDir.empty() ? std::make_unique<engine::Prefs>() : std::make_unique<engine::Prefs>(prefsDir);
  // Written before the boot hook runs, so the game starts with these values already in place.
  if (!options_.setPrefs.empty()) {
    for (const auto& [key, value] : options_.setPrefs) prefs_->SetInt(key, value);
    if (!prefs_->Save()) {
      error = "could not write the preferences given with --set-pref";
      return false;
    }
  }

  if (!options_.inputScript.empty()) {
    script_ = ScriptedInput::Load(options_.inputScript, error);
    if (!script_) return false;
  }
  if (!options_.tracePath.empty() && !trace_.Open(options_.tracePath, options_.traceEvery, error)) return false;
  trace_.SetGameFields(hooks_.traceFields);

  engine::SceneOptions sceneOptions;
  // seedGiven decides, not the value, so --seed 0 is passed on as 0 and not replaced by the clock.
  sceneOptions.seed = options_.seedGiven
                          ? options_.seed
                          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  scene_ = std::make_unique<engine::Scene>(sceneOptions);
  scene_->SetService(prefs_.get());
  // Headless, sound is mixed into a loopback device in step with game time, and nothing rumbles.
  audio_ = options_.headless ? engine::AudioDevice::OpenLoopback() : engine::AudioDevice::OpenOutput();
  if (options_.headless) haptics_ = std::make_unique<engine::NullHaptics>();
  else haptics_ = std::make_unique<engine::ControllerHaptics>();
  scene_->SetService<engine::AudioDevice>(audio_.get());
  scene_->SetService<engine::Haptics>(haptics_.get());
  // Ads load and show as on a phone; in a window a full-screen ad stays up a second.
  ads_ = std::make_unique<engine::AdNetworkSimulator>();
  ads_->settings.showSeconds = options_.headless ? 0.0f : 1.0f;
  ads_->Attach(*scene_, !options_.headless);
  notifications_ = std::make_unique<engine::DesktopNotifications>();
  scene_->SetService<engine::LocalNotifications>(notifications_.get());
  if (options_.headless) {
    localClock_ = std::make_unique<engine::SceneLocalClock>(*scene_, engine::MakeLocalDateTime(2024, 1, 1));
    scene_->SetService<engine::LocalClock>(localClock_.get());
  }
  // Boot comes last because the game may look up any of the services set above. A run with no boot
  // hook counts as started.
  if (hooks_.boot && !hooks_.boot(*scene_)) {
    error = "the game could not start (see the errors above)";
    return false;
  }
  return true;
}

// A negative limit means none, while --frames 0 runs no frame at all. The 1e-6 absorbs rounding:
// with --fixed-dt 0.01 and --seconds 1, a hundred float steps can sum to 0.99999998, which would
// otherwise cost a 101st frame.
bool Application::WantsMoreFrames() const {
  const engine::Time& t = scene_->time();
  if (quitStateReached_) return false;
  if (options_.frames >= 0 && t.frameCount >= options_.frames) return false;
  if (options_.seconds >= 0.0f && t.timeAsDouble + 1e-6 >= options_.seconds) return false;
  return true;
}

// Input has to be in place before Tick, so the script and then the bot go first. The trace is
// written before the state check, so the frame that reaches the --quit-on state is still recorded;
// the loop stops at its next WantsMoreFrames.
void Application::Frame(float dt) {
  engine::Input& input = engine::Input::Of(*scene_);
  if (script_) {
    // Tick has not counted the coming frame yet: with frameCount at 0, the script is asked for the
    // events of frame 1.
    script_->Feed(scene_->time().frameCount + 1, input, [this](const std::string& name) {
      return hooks_.pressButton && hooks_.pressButton(*scene_, name);
    });
  }
  if (options_.autoplay) hooks_.autoplay(*scene_);
  scene_->Tick(dt);
  trace_.AfterFrame(*scene_);
  if (!options_.quitOn.empty() && hooks_.stateName && hooks_.stateName(*scene_) == options_.quitOn) {
    engine::Log::Info("reached state '" + options_.quitOn + "' at frame " + std::to_string(scene_->time().frameCount));
    quitStateReached_ = true;
  }
}

void Application::Flush() {
  if (prefs_) prefs_->Save();
}

// Needs the scene, so it may only follow a successful Setup. Components can still change
// preferences when told of the quit, hence the save after it, and the trace needs a live scene to
// close. The second save catches whatever is written while the scene is destroyed.
void Application::Shutdown() {
  scene_->SendApplicationQuit();
  Flush();
  trace_.Close(*scene_);
  // The scene goes before the preferences it was given.
  scene_.reset();
  Flush();
}

int Application::Run() {
  std::string error;
  if (!Setup(error)) {
    std::fprintf(stderr, "hordeway: %s\n", error.c_str());
    return 2;
  }
  if (!options_.headless) {
    WindowRun run;
    run.fixedDt = options_.fixedDt;
    run.screenshot = options_.screenshot;
    run.width = options_.windowWidth;
    run.height = options_.windowHeight;
    run.fullscreen = options_.fullscreen;
    run.vsync = options_.vsync;
    run.inspector = options_.inspector;
    // Automated runs (screenshots) neither take nor leave the player's window place.
    if (options_.screenshot.empty() && prefs_ && !prefs_->path().empty())
      run.placementFile = (std::filesystem::path(prefs_->path()).parent_path() / kWindowPlacementFile).string();
    WindowLoop loop;
    loop.frame = [this](float dt) { Frame(dt); };
    loop.wantsMoreFrames = [this] { return WantsMoreFrames(); };
    loop.paused = [this](bool paused) {
      if (paused) Flush();
    };
    const int status = RunWindowed(*scene_, run, loop);
    Shutdown();
    return status;
  }
  // The limit is stored in options_ because that is where WantsMoreFrames reads it.
  if (options_.frames < 0 && options_.seconds < 0.0f) {
    // A headless run always ends: a bot or a --quit-on state that never comes must not hang CI.
    options_.seconds = options_.quitOn.empty() ? 60.0f : 600.0f;
    engine::Log::Warning("headless without --frames or --seconds: running at most " +
                         std::to_string(static_cast<int>(options_.seconds)) + " seconds of game time");
  }
  // Headless time advances by a fixed step, not by the clock, so 60 seconds of game time is about
  // 3600 frames however fast the machine runs them.
  const float dt = options_.fixedDt > 0.0f ? options_.fixedDt : 1.0f / 60.0f;
  while (WantsMoreFrames()) Frame(dt);
  Shutdown();
  return 0;
}

}  // namespace app
