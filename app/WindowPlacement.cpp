/*
 * Keeps a window's rectangle and fullscreen flag in a small JSON object and moves them to and from
 * the engine's window types. Loading and saving share the same five keys, so a key renamed on one
 * side alone makes saved values unreadable or ignored. Before a window opens, a loaded placement
 * is merged into its options; from an open window, PlacementOf builds the value to save.
 */
#include "app/WindowPlacement.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace app {
namespace fs = std::filesystem;

namespace {
// Larger than any display, smaller than anything that overflows arithmetic on it.
constexpr int kLargest = 32768;
constexpr int kSmallest = 100;
}  // namespace

std::optional<WindowPlacement> LoadWindowPlacement(const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The false argument turns parse exceptions off: torn text gives a discarded value, which the
  // check below refuses.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  auto bad = [&](const std::string& why) -> std::optional<WindowPlacement> {
    engine::Log::Warning("window placement '" + file + "' " + why + "; the window opens at its default place");
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return bad("is not a JSON object");
  WindowPlacement p;
  int* ints[] = {&p.rect.x, &p.rect.y, &p.rect.width, &p.rect.height};
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto it = j.find(names[i]);
    if (it == j.end() || !it->is_number_integer()) return bad(std::string("has no whole number '") + names[i] + "'");
    const long long v = it->get<long long>();
    // Checked as long long, before the cast to int could cut a huge value down to a plausible one.
    // Negative x and y pass, as a display may lie left of or above the main one.
    if (v < -kLargest || v > kLargest) return bad(std::string("has '") + names[i] + "' out of range");
    *ints[i] = static_cast<int>(v);
  }
  if (p.rect.width < kSmallest || p.rect.height < kSmallest) return bad("has a size too small to play in");
  // Optional, unlike the four numbers: without it the flag stays false.
  if (const auto it = j.find("fullscreen"); it != j.end()) {
    if (!it->is_boolean()) return bad("has a 'fullscreen' that is not true or false");
    p.fullscreen = it->get<bool>();
  }
  return p;
}

bool SaveWindowPlacement(const std::string& file, const WindowPlacement& p) {
  const nlohmann::json j = {{"x", p.rect.x}, {"y", p.rect.y}, {"width", p.rect.width}, {"height", p.rect.height},
                            {"fullscreen", p.fullscreen}};
  const std::string temp = file + ".new";
  {
    // The inner block closes the stream before the rename, since some platforms refuse to rename
    // an open file.
    std::ofstream out(temp, std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out.flush()) {
      engine::Log::Warning("cannot write the window placement to '" + temp + "'");
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    engine::Log::Warning("cannot write the window placement to '" + file + "': " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void ApplyWindowPlacement(const WindowPlacement& p, bool sizeGiven, engine::WindowOptions& options) {
  if (!sizeGiven) {
    options.width = p.rect.width;
    options.height = p.rect.height;
  }
  options.placed = true;
  options.x = p.rect.x;
  options.y = p.rect.y;
  // Only ever switches fullscreen on: a remembered false leaves a requested true alone.
  options.fullscreen = options.fullscreen || p.fullscreen;
}

WindowPlacement PlacementOf(const engine::Window& window) { return {window.windowedRect(), window.fullscreen()}; }

}  // namespace app
