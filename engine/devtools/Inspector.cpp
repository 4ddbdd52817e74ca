/*
 * Connects the Dear ImGui panel and an optional overlay to the game's SDL window and OpenGL
 * context. Attach has to succeed first; until then, or while neither panel nor overlay is shown,
 * HandleEvent and Draw do nothing. Each event goes to ImGui, and the answer tells the caller
 * whether the inspector claims it.
 */
#include "engine/devtools/Inspector.h"

#include <SDL.h>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

namespace engine {

bool InspectorTakesEvent(const SDL_Event& e, bool open, bool wantsMouse, bool wantsKeyboard) {
  if (!open) return false;
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: return wantsMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The window's own keys (the inspector's toggle, fullscreen, statistics) always work.
      if (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_F11 || e.key.keysym.sym == SDLK_F3) return false;
      return wantsKeyboard;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: return wantsKeyboard;
    // Everything else, such as window and quit events, stays with the game.
    default: return false;
  }
}

Inspector::Inspector() = default;

Inspector::~Inspector() {
  if (!attached_) return;
  // The backends hold data in the ImGui context, so they go before it.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

// Needs the window's OpenGL context to be current. A failure undoes the earlier steps in reverse,
// so Attach can be called again.
bool Inspector::Attach(SDL_Window* window, std::string& error) {
  if (attached_) return true;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini left in whatever folder the game was started from
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 6;
  ImGui::GetStyle().FrameRounding = 3;
  if (!ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext())) {
    error = "the inspector cannot use the window";
    ImGui::DestroyContext();
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    error = "the inspector cannot draw with this OpenGL";
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return false;
  }
  attached_ = true;
  return true;
}

bool Inspector::HandleEvent(const SDL_Event& e) {
  const bool shown = open_ || overlay_;
  if (!attached_ || !shown) return false;
  // ImGui sees the event even if the game keeps it, so its mouse and key state stays current.
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  return InspectorTakesEvent(e, shown, io.WantCaptureMouse, io.WantCaptureKeyboard || io.WantTextInput);
}

void Inspector::Draw(Scene& scene, const InspectorStats& stats) {
  if (!attached_ || !(open_ || overlay_)) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // Widgets may only be made between NewFrame and Render, so both callers build theirs here.
  if (overlay_) overlay_();
  if (open_) panel_.Build(scene, stats);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace engine
