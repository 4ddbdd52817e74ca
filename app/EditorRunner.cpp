/*
 * Runs the road editor, in a window or headless, around one EditorSession that owns the document,
 * the editor's scene and at most one play-test. RunEditor opens the session, then RunHeadless or
 * RunWindow calls Frame repeatedly. Frame ticks the play-test if there is one and otherwise the
 * editor scene. Keys, scripted or real, become EditorCommands that go through Command. The panel
 * is handed a shared requests struct, and Frame and the window loop act on what it holds.
 */
#include "app/EditorRunner.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>

#include "app/GlWindow.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Log.h"
#include "engine/devtools/Inspector.h"
#include "engine/platform/Gamepad.h"
#include "engine/platform/Input.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/render/WindowEvents.h"
#include "engine/ui/UiInput.h"

namespace app {
namespace {

// The data folder is the application's before anything reads templates.
std::string PrepareDataRoot(const Options& options) {
  if (!options.dataDir.empty()) engine::AssetStore::SetDataRoot(options.dataDir);
  return engine::AssetStore::DataRoot();
}

// SDL allocates the path, so it is copied and then freed with SDL_free. An empty result means no
// folder could be had, and Open then makes a Prefs without one.
std::string PrefsDir(const Options& options) {
  if (!options.prefsDir.empty()) return options.prefsDir;
  std::string dir;
  if (char* path = SDL_GetPrefPath("Hordeway", "Hordeway")) {
    dir = path;
    SDL_free(path);
  }
  return dir;
}

}  // namespace

// PrepareDataRoot runs inside the initializer so that the data root is set before document_ is
// constructed with it.
EditorSession::EditorSession(const Options& options) : options_(options), document_(PrepareDataRoot(options)) {}

// Users go before what they use: the play-test was given document_, and the editor holds a
// reference to the scene.
EditorSession::~EditorSession() {
  playtest_.reset();
  editor_.reset();
  scene_.reset();
}

// On false the session is only partly built: scene_ and editor_ may still be null, so Frame and
// Command must not be called.
bool EditorSession::Open(std::vector<std::string>& errors) {
  // The player's upgrades for the play-test; read only, never written.
  const std::string prefsDir = PrefsDir(options_);
  playerPrefs_ = prefsDir.empty() ? std::make_unique<engine::Prefs>() : std::make_unique<engine::Prefs>(prefsDir);
  if (!document_.Open(options_.editPath, errors)) return false;
  if (!document_.root()) return false;
  if (!options_.inputScript.empty()) {
    std::string error;
    script_ = ScriptedInput::Load(options_.inputScript, error);
    if (!script_) {
      errors.push_back(error);
      return false;
    }
  }
  engine::SceneOptions sceneOptions;
  // Unlike a play-test, the editor scene gets the same seed of 1 each time unless --seed is given.
  sceneOptions.seed = options_.seedGiven ? options_.seed : 1;
  scene_ = std::make_unique<engine::Scene>(sceneOptions);
  editor_ = std::make_unique<RoadEditor>(*scene_, document_);
  palette_ = ScanPalette(document_.store());
  return true;
}

// Falls back to the editor scene while a play-test has no scene of its own. The answer changes
// when a play-test starts or stops, so ask again after anything that can do either.
engine::Scene& EditorSession::activeScene() {
  return playtest_ && playtest_->scene() ? *playtest_->scene() : *scene_;
}

void EditorSession::Frame(float dt) {
  // Counts the session's frames across editing and play-tests, so the frame numbers in a script do
  // not start again when the active scene changes.
  ++frame_;
  engine::Scene& active = activeScene();
  engine::Input& input = engine::Input::Of(active);
  if (script_) script_->Feed(frame_, input, [&](const std::string& name) { return engine::PressButton(active, name); });
  if (playtest_) {
    playtest_->Frame(dt);
    // The scene is tested again after the play-test's frame, since that frame may have left it
    // without one.
    if (playtest_->scene() && engine::Input::Of(*playtest_->scene()).GetKeyDown(engine::Key::Escape)) StopPlaytest();
  } else {
    scene_->Tick(dt);
    editor_->Update();
    // The keys scripts have.
    if (input.GetKeyDown(engine::Key::Space)) Command(EditorCommand::ToggleView);
    if (input.GetKeyDown(engine::Key::Left)) Command(EditorCommand::TurnLeft);
    if (input.GetKeyDown(engine::Key::Right)) Command(EditorCommand::TurnRight);
    if (input.GetKeyDown(engine::Key::Enter)) Command(EditorCommand::PlaytestBot);
  }
  // Requests wait until the ticking is done. Each flag is cleared before it is acted on, so one
  // request starts one play-test even when the start fails.
  if (requests_.startPlaytest) {
    requests_.startPlaytest = false;
    StartPlaytest(requests_.bot);
  }
  if (requests_.stopPlaytest) {
    requests_.stopPlaytest = false;
    StopPlaytest();
  }
}

// While a play-test runs, every command but StopPlaytest is dropped, so the document is not edited
// or saved from here under a running game.
void EditorSession::Command(EditorCommand command) {
  if (playtest_) {
    if (command == EditorCommand::StopPlaytest) StopPlaytest();
    return;
  }
  switch (command) {
    case EditorCommand::ToggleView: editor_->ToggleView(); break;
    case EditorCommand::TurnLeft: editor_->RotateSelected(-15); break;
    case EditorCommand::TurnRight: editor_->RotateSelected(15); break;
    case EditorCommand::Duplicate: editor_->DuplicateSelected(); break;
    case EditorCommand::Delete: editor_->DeleteSelected(); break;
    case EditorCommand::Undo: editor_->Undo(); break;
    case EditorCommand::Redo: editor_->Redo(); break;
    case EditorCommand::Save: {
      const engine::TemplateFileSave s = document_.Save();
      // A failed save has to bring at least one error, as the first is shown in the editor; the
      // whole list goes to the log.
      editor_->SetMessage(s.ok ? "saved " + document_.path() : "not saved: " + s.errors.front());
      if (!s.ok)
        for (const std::string& e : s.errors) engine::Log::Warning("not saved: " + e);
      break;
    }
    case EditorCommand::PlaytestBot: StartPlaytest(true); break;
    case EditorCommand::PlaytestPlayer: StartPlaytest(false); break;
    case EditorCommand::StopPlaytest: break;
  }
}

void EditorSession::StartPlaytest(bool bot) {
  if (playtest_) return;
  PlaytestOptions o;
  o.levelsCompleted = requests_.levelsCompleted;
  o.bot = bot;
  // Without --seed each play-test draws a new seed from the performance counter, so repeated tries
  // differ.
  o.seed = options_.seedGiven ? options_.seed : static_cast<uint64_t>(SDL_GetPerformanceCounter());
  o.window = !options_.headless;
  playtest_ = std::make_unique<Playtest>(document_, playerPrefs_.get(), o);
  // The hooks go in before Start so that they are ready for the scene it brings up; RunWindow uses
  // them to give that scene its renderer.
  playtest_->sceneCreated = playtestSceneCreated;
  playtest_->sceneEnding = playtestSceneEnding;
  editor_->SetVisible(false);
  std::string error;
  if (!playtest_->Start(error)) {
    // Dropping the failed play-test makes activeScene and Command treat the session as editing
    // again, and the editor hidden above has to be shown again to match.
    playtest_.reset();
    editor_->SetVisible(true);
    editor_->SetMessage("cannot play-test: " + error);
    engine::Log::Warning("cannot play-test: " + error);
    return;
  }
  engine::Log::Info("play-test of " + document_.path() + " at " + std::to_string(o.levelsCompleted) + " levels completed");
}

void EditorSession::StopPlaytest() {
  if (!playtest_) return;
  // This refers into the play-test, so the summary must be complete before the reset below. Adding
  // 0.5 before the cast rounds to whole seconds: 12.6 becomes 13.
  const auto& runs = playtest_->runs();
  std::string summary = "play-test: " + std::to_string(runs.size()) + " runs";
  for (const PlaytestRun& r : runs) summary += std::string(", ") + OutcomeName(r.outcome) + " " + std::to_string(static_cast<int>(r.seconds + 0.5f)) + " s";
  engine::Log::Info(summary);
  playtest_.reset();
  editor_->SetVisible(true);
  editor_->SetMessage(summary);
}

void EditorSession::BuildPanel() {
  if (playtest_) panel_.BuildPlaytest(*playtest_, document_.path(), requests_);
  else panel_.Build(*editor_, palette_, requests_);
}

namespace {

// Editor keys from the window, when the panel is not typing.
bool KeyCommand(const SDL_KeyboardEvent& k, bool playing, EditorCommand& out) {
  // `out` may be written even when the result is false, as with Ctrl+D, so read it only after
  // true. Letters that act alone return !ctrl and shortcuts return ctrl, which keeps Ctrl+S a save
  // and leaves a plain S for the input handling.
  const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0, shift = (k.keysym.mod & KMOD_SHIFT) != 0;
  if (playing) {
    if (k.keysym.sym != SDLK_ESCAPE) return false;
    out = EditorCommand::StopPlaytest;
    return true;
  }
  switch (k.keysym.sym) {
    case SDLK_TAB: out = EditorCommand::ToggleView; return true;
    case SDLK_q: out = EditorCommand::TurnLeft; return !ctrl;
    case SDLK_e: out = EditorCommand::TurnRight; return !ctrl;
    case SDLK_d: out = EditorCommand::Duplicate; return !ctrl;
    case SDLK_DELETE:
    case SDLK_BACKSPACE: out = EditorCommand::Delete; return true;
    case SDLK_z: out = shift ? EditorCommand::Redo : EditorCommand::Undo; return ctrl;
    case SDLK_y: out = EditorCommand::Redo; return ctrl;
    case SDLK_s: out = EditorCommand::Save; return ctrl;
    case SDLK_p: out = shift ? EditorCommand::PlaytestPlayer : EditorCommand::PlaytestBot; return !ctrl;
    default: return false;
  }
}

int RunHeadless(EditorSession& session, const Options& options) {
  const float dt = options.fixedDt > 0 ? options.fixedDt : 1.0f / 60.0f;
  // --frames wins over --seconds, and with neither the run lasts 10 seconds: 10 / (1/60) + 0.5 is
  // cut to 600 frames. The 0.5 rounds to the nearest frame instead of losing one to float error.
  const int64_t frames = options.frames >= 0 ? options.frames
                                             : static_cast<int64_t>((options.seconds >= 0 ? options.seconds : 10.0f) / dt + 0.5f);
  for (int64_t i = 0; i < frames; ++i) session.Frame(dt);
  // Lists the runs of a play-test still open at the end; one stopped earlier has already logged
  // its summary in StopPlaytest.
  if (Playtest* p = session.playtest()) {
    for (const PlaytestRun& r : p->runs())
      std::printf("play-test run: %s %.1f s (seed %llu)\n", OutcomeName(r.outcome), r.seconds, static_cast<unsigned long long>(r.seed));
  }
  RoadDocument& doc = session.document();
  std::printf("%s: %s\n", doc.path().c_str(), doc.isNew() ? "new, not saved" : (doc.dirty() ? "changed, not saved" : "saved"));
  return 0;
}

int RunWindow(EditorSession& session, const Options& options) {
  engine::WindowOptions wo;
  wo.title = "Hordeway road editor - " + session.document().path();
  // A road is long and the panel wide: a landscape window unless told otherwise.
  wo.width = options.windowWidth > 0 ? options.windowWidth : 1280;
  wo.height = options.windowHeight > 0 ? options.windowHeight : 800;
  wo.fullscreen = options.fullscreen;
  wo.vsync = options.vsync;
  GlWindow shown;
  if (!shown.Open(wo)) return 1;
  engine::Window& window = shown.window();
  engine::GlRenderer& gl = shown.gl();
  int status = 0;
  {
    std::string error;
    engine::RenderSystem::Of(session.editorScene()).SetBackend(&gl);
    // Each play-test brings its own scene, so the renderer is attached when that scene appears and
    // detached when it ends. The editor scene gets it once, above.
    session.playtestSceneCreated = [&gl](engine::Scene& s) { engine::RenderSystem::Of(s).SetBackend(&gl); };
    session.playtestSceneEnding = [](engine::Scene& s) { engine::RenderSystem::Of(s).SetBackend(nullptr); };
    engine::Inspector imgui;
    if (!imgui.Attach(window.handle(), error)) {
      std::fprintf(stderr, "hordeway: %s; the editor needs its panel\n", error.c_str());
      return 1;
    }
    bool quitAsked = false;
    imgui.SetOverlay([&] {
      session.BuildPanel();
      // quitAsked carries the quit event from the event loop into the panel's drawing, because an
      // ImGui popup can only be opened during an ImGui frame.
      if (quitAsked) ImGui::OpenPopup("Unsaved changes");
      if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("%s has changes that are not saved.", session.document().path().c_str());
        if (ImGui::Button("Save and quit")) {
          session.Command(EditorCommand::Save);
          // If the document is still dirty, the save did not go through; the popup closes but the
          // editor stays open, so the changes are not lost.
          if (!session.document().dirty()) session.requests().quit = true;
          quitAsked = false;
          ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Quit without saving")) session.requests().quit = true;
        ImGui::SameLine();
        if (ImGui::Button("Keep editing")) {
          quitAsked = false;
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
    });
    imgui.SetOpen(options.inspector);
    engine::Gamepads gamepads;  // a designer may play-test with a controller
    int64_t frame = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    bool running = true;
    LastFrameScreenshot screenshot(options.screenshot);
    const bool limited = options.frames >= 0 || options.seconds >= 0;
    while (running) {
      // On a high-DPI display the drawable can be larger than the window, say 2560x1600 for
      // 1280x800. Mouse events come in window units while the scene is sized in drawable pixels,
      // so the metrics carry both.
      int ww = 0, wh = 0, dw = 0, dh = 0;
      window.Size(ww, wh);
      window.DrawableSize(dw, dh);
      const engine::WindowMetrics metrics{ww, wh, dw, dh};
      engine::Scene& active = session.activeScene();
      engine::Input& input = engine::Input::Of(active);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
          // A run limited by --frames or --seconds quits without asking, since it may have nobody
          // there to answer.
          if (session.document().dirty() && !limited) quitAsked = true;
          else running = false;
          continue;
        }
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
          if (e.key.keysym.sym == SDLK_F11) window.ToggleFullscreen();
          if (e.key.keysym.sym == SDLK_F1) imgui.Toggle();
        }
        if (gamepads.HandleEvent(e, input)) continue;
        // The panel is offered events before the editor keys, so that letters typed into it do not
        // also turn or duplicate the selection.
        if (imgui.HandleEvent(e)) continue;
        EditorCommand command;
        if (e.type == SDL_KEYDOWN && !e.key.repeat && KeyCommand(e.key, session.playtest() != nullptr, command)) {
          session.Command(command);
          continue;
        }
        engine::FeedInputEvent(e, input, metrics);
      }
      if (session.requests().quit) running = false;
      if (!running) break;
      input.SetScreenSize(dw, dh);
      engine::RenderSystem::Of(active).SetViewportSize(dw, dh);
      session.editor().SetPanelFraction(dw > 0 ? EditorPanel::Width(static_cast<float>(ww)) / static_cast<float>(ww) : 0.0f);
      const Uint64 now = SDL_GetPerformanceCounter();
      const float measured = static_cast<float>(double(now - last) / double(SDL_GetPerformanceFrequency()));
      last = now;
      // The first frame has no earlier frame to measure from and takes 1/60. Later ones are capped
      // at 0.1, so a stall of two seconds moves the game on by a tenth of a second.
      session.Frame(options.fixedDt > 0 ? options.fixedDt : (frame == 0 ? 1.0f / 60.0f : std::min(measured, 0.1f)));
      ++frame;
      // The scene is looked up again because the Frame call above may have started or stopped a
      // play-test.
      imgui.Draw(session.activeScene(), {});
      // The --seconds limit counts nominal steps, not measured time: --seconds 2 without
      // --fixed-dt ends at frame 120.
      const bool lastFrame = (options.frames >= 0 && frame >= options.frames) ||
                             (options.seconds >= 0 && frame * (options.fixedDt > 0 ? options.fixedDt : 1.0f / 60.0f) >= options.seconds);
      // Taken before Swap, because the back buffer's contents are not defined afterwards. A failed
      // capture makes the exit status 1.
      if (lastFrame && !screenshot.Take(gl, dw, dh)) status = 1;
      window.Swap();
      if (lastFrame) running = false;
    }
    // The session outlives this function but the window and its renderer do not, so the editor
    // scene must let go of the renderer here.
    engine::RenderSystem::Of(session.editorScene()).SetBackend(nullptr);
  }
  return status;
}

}  // namespace

// Returns 2 when the session cannot be opened, matching the status Application::Run gives for a
// failed setup.
int RunEditor(const Options& options) {
  engine::Log::SetConsoleLevel(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  EditorSession session(options);
  std::vector<std::string> errors;
  if (!session.Open(errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "hordeway: %s\n", e.c_str());
    return 2;
  }
  return options.headless ? RunHeadless(session, options) : RunWindow(session, options);
}

}  // namespace app
