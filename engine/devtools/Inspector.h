#pragma once
// The developer inspector in a window: F1 opens and closes it over the game. While it is closed
// it sees no input and draws nothing; while open, it takes only the input Dear ImGui wants (the
// pointer over its window, typing into one of its fields) and the game gets everything else.

#include <functional>
#include <memory>
#include <string>

#include "engine/devtools/InspectorPanel.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

/// Whether an event goes to the inspector instead of the game.
bool InspectorTakesEvent(const SDL_Event& event, bool open, bool wantsMouse, bool wantsKeyboard);

class Inspector {
 public:
  Inspector();
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  /// Sets Dear ImGui up on the window and its current GL context; false with `error` when it
  /// cannot (the game runs on without an inspector).
  bool Attach(SDL_Window* window, std::string& error);
  bool attached() const { return attached_; }

  bool open() const { return open_; }
  void SetOpen(bool open) { open_ = open; }
  void Toggle() { open_ = !open_; }

  /// Hands an event to the inspector; true when the game must not see it.
  bool HandleEvent(const SDL_Event& event);
  /// Draws the inspector into the current framebuffer, after the frame and before the swap.
  void Draw(Scene& scene, const InspectorStats& stats);

  InspectorPanel& panel() { return panel_; }

  /// Windows of a tool that stay up whether the inspector is open or not (the road editor's
  /// panel), built in the same ImGui frame; while set, events go to ImGui as when open.
  void SetOverlay(std::function<void()> build) { overlay_ = std::move(build); }

 private:
  std::function<void()> overlay_;
  InspectorPanel panel_;
  bool attached_ = false;
  bool open_ = false;
};

}  // namespace engine
