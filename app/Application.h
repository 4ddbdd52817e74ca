#pragma once
// The program around the game: preferences, the scene and its services, scripted input, the
// trace, and the frame loop (headless here; the window loop draws the same frames).

#include <functional>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/InputRecorder.h"
#include "app/Monkey.h"
#include "app/ScriptedInput.h"
#include "app/TraceWriter.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/platform/AdNetworkSimulator.h"
#include "engine/platform/DesktopAnalytics.h"
#include "engine/platform/DesktopInstantApp.h"
#include "engine/platform/DesktopNotifications.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Prefs.h"

namespace app {

/// What the game adds to the program: how it boots in a scene and what it tells the trace.
struct GameHooks {
  /// Brings the game up in the scene; false when it cannot (the reason is logged).
  std::function<bool(engine::Scene&)> boot;
  TraceWriter::GameFields traceFields;
  /// Presses an interface button by name; false when none is active and interactable.
  std::function<bool(engine::Scene&, const std::string&)> pressButton;
  /// The game state's name ("menu", "gameplay", ...), or "" before the game has one.
  std::function<std::string(engine::Scene&)> stateName;
  /// Every state name --quit-on accepts.
  std::vector<std::string> stateNames;
  /// Game states whose start also makes the preferences whole on the disk (a stage or level
  /// won or lost); every other change of state only commits them.
  std::vector<std::string> syncStates;
  /// Called before each frame when --autoplay is given: decides the bot's input.
  std::function<void(engine::Scene&)> autoplay;
  /// Buttons the chaos player (--monkey) presses only now and then: those that leave the level.
  std::vector<std::string> rareButtons;
};

class Application {
 public:
  Application(Options options, GameHooks hooks);
  ~Application();

  /// Runs to the end; the process's exit status.
  int Run();

  // Used by the frame loops.
  engine::Scene& scene() { return *scene_; }
  /// The run's preferences (after Run: what it left).
  const engine::Prefs* prefs() const { return prefs_.get(); }
  /// Feeds scripted input for the coming frame, ticks it and writes its trace record.
  void Frame(float dt);
  /// True while the run's frame or time limit (or --quit-on state) is not reached.
  bool WantsMoreFrames() const;
  /// Saves preferences; runs on quit, on focus loss and when the app goes to the background.
  void Flush();
  /// Focus lost (true) or regained: the game pauses or resumes and the preferences are saved.
  void SetPaused(bool paused);

  /// Seconds of play between two commits of the preferences while the game keeps saving.
  static constexpr double kPrefsCommitSeconds = 2.0;

 private:
  bool Setup(std::string& error);
  /// The simulated ad networks as the data folder's file and --ad-network set them.
  bool TuneAds(std::string& error);
  /// --prefs, else the user's data folder ("" when SDL has none).
  std::string PrefsDirectory() const;
  /// --reminders: prints what the preferences store holds as pending; the exit status.
  int ListReminders();
  void Shutdown();
  /// The frame the events fed now take effect in.
  int64_t comingFrame() const { return scene_->time().frameCount + 1; }
  void FeedScript(engine::Input& input);
  /// A trace event listing what the coming commit of the preferences writes.
  void AnnounceCommit();

  Options options_;
  GameHooks hooks_;
  std::unique_ptr<engine::Prefs> prefs_;
  std::unique_ptr<engine::AudioDevice> audio_;  ///< nullptr: silent
  std::unique_ptr<engine::Haptics> haptics_;
  // The mobile ad networks and notification service, stood in for on the desktop.
  std::unique_ptr<engine::AdNetworkSimulator> ads_;
  std::unique_ptr<engine::DesktopNotifications> notifications_;
  std::unique_ptr<engine::DesktopInstantApp> instantApp_;
  std::unique_ptr<engine::AnalyticsQueue> analyticsQueue_;  ///< nullptr without a preferences folder
  std::unique_ptr<engine::DesktopAnalytics> analytics_;
  std::unique_ptr<engine::LocalClock> localClock_;  ///< headless: dates that repeat run to run
  std::unique_ptr<engine::Scene> scene_;
  std::optional<ScriptedInput> script_;
  TraceWriter trace_;
  InputRecorder recorder_;
  std::unique_ptr<Monkey> monkey_;
  bool paused_ = false;
  bool quitStateReached_ = false;
  std::string lastState_;  ///< the game state after the previous frame
};

}  // namespace app
