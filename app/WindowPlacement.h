#pragma once
// The window's size, place and fullscreen state, remembered between runs in a small file in
// the player's data folder (window.json beside the preferences). A file that is missing, torn
// or holds nonsense is ignored with a warning and the window opens as on a first run; the
// command line's --size and --fullscreen win over what was remembered.

#include <optional>
#include <string>

#include "engine/render/Window.h"

namespace app {

struct WindowPlacement {
  engine::WindowRect rect;  ///< as a window, also when it was left fullscreen
  bool fullscreen = false;
};

inline constexpr const char* kWindowPlacementFile = "window.json";

/// What `file` remembers, or nullopt (with a warning unless the file is simply not there).
std::optional<WindowPlacement> LoadWindowPlacement(const std::string& file);
/// Writes under a temporary name and renames, so a crash never leaves half a file.
bool SaveWindowPlacement(const std::string& file, const WindowPlacement& placement);

/// The remembered placement applied to `options`: its size unless `sizeGiven`, its place, and
/// its fullscreen unless `options` already asks for fullscreen.
void ApplyWindowPlacement(const WindowPlacement& placement, bool sizeGiven, engine::WindowOptions& options);
/// What to remember of an open window.
WindowPlacement PlacementOf(const engine::Window& window);

}  // namespace app
