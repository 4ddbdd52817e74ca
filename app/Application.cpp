#include "app/Application.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/ApplicationPause.h"
#include "app/ReminderList.h"
#include "app/UserFolders.h"
#include "app/WindowPlacement.h"
#include "app/WindowRunner.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/platform/AdNetworkTuning.h"
#include "engine/platform/ControllerHaptics.h"
#include "engine/platform/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/platform/Telemetry.h"

namespace app {

Application::Application(Options options, GameHooks hooks) : options_(std::move(options)), hooks_(std::move(hooks)) {}

Application::~Application() = default;

bool Application::Setup(std::string& error) {
  engine::Log::SetConsoleLevel(options_.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  if (!options_.quitOn.empty() &&
      std::find(hooks_.stateNames.begin(), hooks_.stateNames.end(), options_.quitOn) == hooks_.stateNames.end()) {
    std::string known;
    for (const std::string& n : hooks_.stateNames) known += (known.empty() ? "" : ", ") + n;
    error = "--quit-on needs a game state (" + (known.empty() ? std::string("none in this run") : known) + "), got '" +
            options_.quitOn + "'";
    return false;
  }
  if (options_.autoplay && !hooks_.autoplay) {
    error = "--autoplay has nothing to play in this run";
    return false;
  }
  if (!options_.dataDir.empty()) engine::AssetStore::SetDataRoot(options_.dataDir);
  engine::Log::Info("data from '" + engine::AssetStore::DataRoot() + "'");

  const std::string prefsDir = PrefsDirectory();
  prefs_ = prefsDir.empty() ? std::make_unique<engine::Prefs>() : std::make_unique<engine::Prefs>(prefsDir);
  if (!options_.setPrefs.empty()) {
    for (const auto& [key, value] : options_.setPrefs) prefs_->SetInt(key, value);
    if (!prefs_->Flush()) {
      error = "could not write the preferences given with --set-pref";
      return false;
    }
  }
  // The game saves after nearly every coin; one commit every couple of seconds of play keeps the
  // disk nearly idle. The frame loop also commits at once whenever the game state changes, and
  // waits for the disk at the end of a stage or level, on pause and on quit.
  prefs_->SetCoalescing(kPrefsCommitSeconds);
  prefs_->SetCommitListener([](const engine::Prefs::Commit& c) {
    engine::Telemetry::Emit("prefs", {{"event", "flushed"}, {"serial", c.serial}});
  });

  if (!options_.inputScript.empty()) {
    script_ = ScriptedInput::Load(options_.inputScript, error);
    if (!script_) return false;
  }
  if (!options_.tracePath.empty() && !trace_.Open(options_.tracePath, options_.traceEvery, error)) return false;
  if (!options_.recordPath.empty() && !recorder_.Open(options_.recordPath, error)) return false;
  trace_.SetGameFields(hooks_.traceFields);

  engine::SceneOptions sceneOptions;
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
  // Ads load and show as on a phone; in a window the person in front of it closes them.
  ads_ = std::make_unique<engine::AdNetworkSimulator>();
  ads_->settings.showSeconds = options_.headless ? 0.0f : 1.0f;
  // A recorded session replays with its ads up as long as they were.
  if (script_ && script_->adShowSeconds()) ads_->settings.showSeconds = *script_->adShowSeconds();
  recorder_.AdShowSeconds(ads_->settings.showSeconds);
  ads_->settings.viewerCloses = !options_.headless;
  ads_->Attach(*scene_, !options_.headless);
  if (!TuneAds(error)) return false;
  // Progress handed over from the instant edition: its cookie file in the preferences folder,
  // and the install launcher's extra from --transfer.
  instantApp_ = std::make_unique<engine::DesktopInstantApp>(
      prefsDir.empty() ? std::string() : (std::filesystem::path(prefsDir) / engine::DesktopInstantApp::kCookieFileName).string(),
      options_.transferFile);
  if (!instantApp_->Check(error)) return false;
  scene_->SetService<engine::InstantApp>(instantApp_.get());
  // Analytics events wait in a queue of their own beside the preferences, as on a phone.
  if (!prefsDir.empty()) analyticsQueue_ = std::make_unique<engine::AnalyticsQueue>(prefsDir);
  analytics_ = std::make_unique<engine::DesktopAnalytics>(analyticsQueue_.get());
  analytics_->dependencyStatus =
      engine::ParseDependencyStatus(options_.analyticsDependencies).value_or(engine::DependencyStatus::Available);
  scene_->SetService<engine::Analytics>(analytics_.get());
  // Reminders live in the preferences store, so this start cancels what the last run scheduled.
  notifications_ = std::make_unique<engine::DesktopNotifications>(*prefs_);
  scene_->SetService<engine::LocalNotifications>(notifications_.get());
  if (options_.headless) {
    localClock_ = std::make_unique<engine::SceneLocalClock>(*scene_, engine::MakeLocalDateTime(2024, 1, 1));
    scene_->SetService<engine::LocalClock>(localClock_.get());
  }
  if (options_.monkey) {
    Monkey::Hooks monkeyHooks;
    monkeyHooks.pressButton = hooks_.pressButton;
    monkeyHooks.stateName = hooks_.stateName;
    monkeyHooks.rareButtons = hooks_.rareButtons;
    // Its absences are not the player's: a recording leaves them out, as it leaves out the bot.
    monkeyHooks.focus = [this](bool focused) { SetPaused(!focused); };
    monkey_ = std::make_unique<Monkey>(options_.monkeySeed, std::move(monkeyHooks));
  }
  if (hooks_.boot && !hooks_.boot(*scene_)) {
    error = "the game could not start (see the errors above)";
    return false;
  }
  return true;
}

bool Application::TuneAds(std::string& error) {
  // The designers' file first; the command line has the last word.
  std::vector<engine::AdNetworkTuning> tunings;
  bool found = false;
  if (!engine::LoadAdNetworkFile(engine::AssetStore::DataRoot(), tunings, found, error)) return false;
  for (const std::string& text : options_.adNetworks) {
    if (auto t = engine::ParseAdNetworkTuning(text, error)) tunings.push_back(*t);
    else return false;
  }
  for (const engine::AdNetworkTuning& t : tunings) engine::ApplyAdNetworkTuning(*ads_, t);
  return true;
}

bool Application::WantsMoreFrames() const {
  const engine::Time& t = scene_->time();
  if (quitStateReached_) return false;
  if (options_.frames >= 0 && t.frameCount >= options_.frames) return false;
  if (options_.seconds >= 0.0f && t.timeAsDouble + 1e-6 >= options_.seconds) return false;
  return true;
}

void Application::FeedScript(engine::Input& input) {
  ScriptedInput::Handlers handlers;
  handlers.pressButton = [this](const std::string& name) {
    recorder_.Press(comingFrame(), name);
    if (ads_->adOnScreen()) {
      // The ad covers the interface: no button under it can be reached.
      engine::Log::Warning("'" + name + "' not pressed: an ad is on screen");
      return true;
    }
    return hooks_.pressButton && hooks_.pressButton(*scene_, name);
  };
  handlers.focus = [this](bool focused) {
    recorder_.Focus(comingFrame(), focused);
    SetPaused(!focused);
  };
  handlers.screen = [this, &input](int width, int height) {
    input.SetScreenSize(width, height);
    engine::RenderSystem::Of(*scene_).SetViewportSize(width, height);
  };
  if (recorder_.isOpen()) {
    handlers.fed = [this](const ScriptedInput::Event& e, engine::Vec2 pixels) {
      using Kind = ScriptedInput::Event::Kind;
      engine::InputEvent event;
      event.finger = e.finger;
      event.position = pixels;
      if (e.kind == Kind::Key) {
        event.key = ScriptedInput::KeyFromName(e.name).value_or(engine::Key::Escape);
        using Hold = ScriptedInput::Event::Hold;
        if (e.hold != Hold::Up) recorder_.Input(comingFrame(), {engine::InputEvent::Kind::KeyDown, -1, pixels, event.key});
        if (e.hold != Hold::Down) recorder_.Input(comingFrame(), {engine::InputEvent::Kind::KeyUp, -1, pixels, event.key});
        return;
      }
      event.kind = e.kind == Kind::Down ? engine::InputEvent::Kind::Down
                   : e.kind == Kind::Move ? engine::InputEvent::Kind::Move
                                          : engine::InputEvent::Kind::Up;
      recorder_.Input(comingFrame(), event);
    };
  }
  script_->Feed(comingFrame(), input, handlers);
}

void Application::SetPaused(bool paused) {
  SetApplicationPaused(*scene_, paused_, paused, [this](bool now) {
    if (now) Flush();
  });
}

void Application::Frame(float dt) {
  engine::Input& input = engine::Input::Of(*scene_);
  // A recorded session's frames last what they lasted when it was played.
  if (script_)
    if (const std::optional<float> recorded = script_->DeltaTime(comingFrame())) dt = *recorded;
  if (script_) FeedScript(input);
  if (recorder_.isOpen()) {
    recorder_.Screen(comingFrame(), input.screenWidth(), input.screenHeight());
    recorder_.DeltaTime(comingFrame(), dt);
  }
  if (options_.autoplay) hooks_.autoplay(*scene_);
  if (monkey_) monkey_->BeforeFrame(*scene_);
  scene_->Tick(dt);
  // Preferences are committed after the frame's trace record is out, and the record announces
  // the commit: whoever reads the trace after a crash knows every commit that may have landed.
  const double now = scene_->time().unscaledTimeAsDouble;
  std::string state = hooks_.stateName ? hooks_.stateName(*scene_) : std::string();
  const bool stateChanged = state != lastState_;
  lastState_ = std::move(state);
  const bool commit = stateChanged ? prefs_->hasUnsavedChanges() : prefs_->CommitIsDue(now);
  if (commit) AnnounceCommit();
  trace_.AfterFrame(*scene_);
  if (commit) trace_.Flush();
  if (!stateChanged) prefs_->CommitDue(now);
  else if (std::find(hooks_.syncStates.begin(), hooks_.syncStates.end(), lastState_) != hooks_.syncStates.end())
    prefs_->Flush();
  else prefs_->CommitNow();
  if (!options_.quitOn.empty() && hooks_.stateName && hooks_.stateName(*scene_) == options_.quitOn) {
    engine::Log::Info("reached state '" + options_.quitOn + "' at frame " + std::to_string(scene_->time().frameCount));
    quitStateReached_ = true;
  }
}

void Application::AnnounceCommit() {
  nlohmann::json changes = nlohmann::json::object();
  for (const auto& [key, value] : prefs_->pending()) changes[key] = value ? nlohmann::json(*value) : nlohmann::json();
  engine::Telemetry::Emit("prefs", {{"event", "flushing"}, {"serial", prefs_->commits() + 1},
                                    {"clear", prefs_->clearsAll()}, {"changes", std::move(changes)}});
}

void Application::Flush() {
  if (!prefs_) return;
  if (prefs_->hasUnsavedChanges()) AnnounceCommit();
  prefs_->Flush();
}

void Application::Shutdown() {
  recorder_.Close();
  scene_->SendApplicationQuit();
  Flush();
  trace_.Close(*scene_);
  // The scene goes before the preferences it was given.
  scene_.reset();
  Flush();
}

std::string Application::PrefsDirectory() const {
  return options_.prefsDir.empty() ? DefaultPrefsDir() : options_.prefsDir;
}

int Application::ListReminders() {
  const std::string dir = PrefsDirectory();
  if (dir.empty()) {
    std::fputs("hordeway: no preferences folder (give one with --prefs)\n", stderr);
    return 1;
  }
  engine::Prefs prefs(dir);
  const engine::DesktopNotifications notifications(prefs);
  std::fputs(FormatReminders(notifications.pending).c_str(), stdout);
  return 0;
}

int Application::Run() {
  if (options_.listReminders) return ListReminders();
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
    loop.pause = [this](bool paused) {
      recorder_.Focus(comingFrame(), !paused);
      SetPaused(paused);
    };
    loop.inputFed = [this](const engine::InputEvent& event) { recorder_.Input(comingFrame(), event); };
    const int status = RunWindowed(*scene_, run, loop);
    Shutdown();
    return status;
  }
  if (options_.frames < 0 && options_.seconds < 0.0f && script_ && script_->hasDeltaTimes()) {
    // A recorded session plays to its end.
    options_.frames = script_->lastDeltaTimeFrame();
  }
  if (options_.frames < 0 && options_.seconds < 0.0f) {
    // A headless run always ends: a bot or a --quit-on state that never comes must not hang CI.
    options_.seconds = options_.quitOn.empty() ? 60.0f : 600.0f;
    engine::Log::Warning("headless without --frames or --seconds: running at most " +
                         std::to_string(static_cast<int>(options_.seconds)) + " seconds of game time");
  }
  const float dt = options_.fixedDt > 0.0f ? options_.fixedDt : 1.0f / 60.0f;
  while (WantsMoreFrames()) Frame(dt);
  Shutdown();
  return 0;
}

}  // namespace app
