/*
 * Turns a text script of one JSON object per line into input for a running game. Parse rejects the
 * whole script at the first bad line, then sorts the events by frame. Feed walks them with the
 * cursor next_, which only moves forward, so one object plays its script once, with frames asked
 * for in rising order. Lines of kind dt and ads never become events: their values are kept beside
 * the list, and DeltaTime looks up the frame times.
 */
#include "app/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"

namespace app {
namespace {

// Read in both directions, by KeyFromName and KeyName, so names and keys must each stay unique. A
// name added here also belongs in kKeyNames, which is written by hand.
constexpr std::pair<const char*, engine::Key> kKeys[] = {
      {"Escape", engine::Key::Escape}, {"F1", engine::Key::F1},       {"F11", engine::Key::F11},
      {"Space", engine::Key::Space},   {"Enter", engine::Key::Enter}, {"Left", engine::Key::Left},
      {"Right", engine::Key::Right},   {"Up", engine::Key::Up},       {"Down", engine::Key::Down},
      {"A", engine::Key::A},           {"D", engine::Key::D},         {"W", engine::Key::W},
      {"S", engine::Key::S},           {"Backspace", engine::Key::Backspace},
};

// Matches the exact spelling, case included. Parse uses the empty result to reject a line, and
// Feed repeats the lookup to get the value.
std::optional<engine::PadButton> PadButtonFromName(const std::string& name) {
  static const std::pair<const char*, engine::PadButton> kButtons[] = {
      {"A", engine::PadButton::A},
      {"B", engine::PadButton::B},
      {"X", engine::PadButton::X},
      {"Y", engine::PadButton::Y},
      {"Back", engine::PadButton::Back},
      {"Start", engine::PadButton::Start},
      {"LeftShoulder", engine::PadButton::LeftShoulder},
      {"RightShoulder", engine::PadButton::RightShoulder},
      {"DpadUp", engine::PadButton::DpadUp},
      {"DpadDown", engine::PadButton::DpadDown},
      {"DpadLeft", engine::PadButton::DpadLeft},
      {"DpadRight", engine::PadButton::DpadRight},
      {"LeftTrigger", engine::PadButton::LeftTrigger},
      {"RightTrigger", engine::PadButton::RightTrigger},
  };
  for (auto& [n, b] : kButtons)
    if (name == n) return b;
  return std::nullopt;
}

std::optional<engine::PadAxis> PadAxisFromName(const std::string& name) {
  if (name == "LeftX") return engine::PadAxis::LeftX;
  if (name == "LeftY") return engine::PadAxis::LeftY;
  return std::nullopt;
}

constexpr const char* kKeyNames = "Escape, F1, F11, Space, Enter, Backspace, Left, Right, Up, Down, A, D, W or S";
constexpr const char* kPadNames =
    "A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger or "
    "RightTrigger";

/// "state": absent for a tap, "down" to hold, "up" to let go.
bool ReadHold(const nlohmann::json& j, ScriptedInput::Event::Hold& out) {
  // Leaves out untouched, so the Tap that a new Event starts with stands.
  if (!j.contains("state")) return true;
  if (!j["state"].is_string()) return false;
  const std::string s = j["state"].get<std::string>();
  if (s == "down") out = ScriptedInput::Event::Hold::Down;
  else if (s == "up") out = ScriptedInput::Event::Hold::Up;
  else return false;
  return true;
}

}  // namespace

std::optional<engine::Key> ScriptedInput::KeyFromName(const std::string& name) {
  for (auto& [n, k] : kKeys)
    if (name == n) return k;
  return std::nullopt;
}

const char* ScriptedInput::KeyName(engine::Key key) {
  for (auto& [n, k] : kKeys)
    if (key == k) return n;
  return "";
}

std::optional<ScriptedInput> ScriptedInput::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read input script '" + path + "'";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path, error);
}

std::optional<ScriptedInput> ScriptedInput::Parse(const std::string& text, const std::string& source,
                                                  std::string& error) {
  ScriptedInput script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Captures number by reference, so the message names the line being read at the time of failure,
  // as in "demo.txt:12: not a JSON object".
  auto fail = [&](const std::string& why) {
    error = source + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    ++number;
    // The \r makes an empty line with Windows line endings count as blank, and an indented # still
    // starts a comment.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // With exceptions off, bad JSON comes back as a discarded value, which the next check turns
    // into an error message.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    Event e;
    e.line = number;
    // The type is tested before get, which throws on a mismatch such as a string. A value of 30.0
    // is refused too, since the parser stores it as a float.
    if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 1)
      return fail("\"frame\" must be a whole number from 1");
    e.frame = j["frame"].get<int64_t>();
    if (!j.contains("event") || !j["event"].is_string()) return fail("\"event\" must be down, move, up, press, key, pad, focus, screen, dt or ads");
    const std::string kind = j["event"].get<std::string>();
    if (kind == "down" || kind == "move" || kind == "up") {
      e.kind = kind == "down" ? Event::Kind::Down : (kind == "move" ? Event::Kind::Move : Event::Kind::Up);
      const bool pixels = j.contains("x") && j.contains("y");
      const bool fractions = j.contains("nx") && j.contains("ny");
      // Equal means that both pairs are complete or neither is. A stray half does not count: x
      // together with nx and ny is read as fractions.
      if (pixels == fractions) return fail("a pointer event needs either \"x\" and \"y\" or \"nx\" and \"ny\"");
      const char* kx = pixels ? "x" : "nx";
      const char* ky = pixels ? "y" : "ny";
      std::string why;
      if (!engine::detail::ToFloat(j[kx], e.position.x, why) || !engine::detail::ToFloat(j[ky], e.position.y, why))
        return fail("pointer coordinates must be numbers: " + why);
      e.normalized = fractions;
      if (j.contains("finger")) {
        // Feed takes a negative finger for the mouse, so a script may not give one, and the upper
        // limit keeps the value within the int it is stored in.
        if (!j["finger"].is_number_integer() || j["finger"].get<int64_t>() < 0 || j["finger"].get<int64_t>() > INT32_MAX)
          return fail("\"finger\" must be a whole number from 0");
        e.finger = j["finger"].get<int>();
      }
    } else if (kind == "press") {
      e.kind = Event::Kind::Press;
      if (!j.contains("button") || !j["button"].is_string() || j["button"].get<std::string>().empty())
        return fail("a press needs a \"button\" name");
      e.name = j["button"].get<std::string>();
    } else if (kind == "key") {
      e.kind = Event::Kind::Key;
      // Checked with the same lookup that Feed uses, so a key event that loads can be resolved
      // when it is played.
      if (!j.contains("key") || !j["key"].is_string() || !KeyFromName(j["key"].get<std::string>()))
        return fail(std::string("a key event needs a \"key\": ") + kKeyNames);
      e.name = j["key"].get<std::string>();
      if (!ReadHold(j, e.hold)) return fail("\"state\" must be \"down\" or \"up\" (none for a tap)");
    } else if (kind == "pad") {
      const bool button = j.contains("button"), axis = j.contains("axis");
      if (button == axis) return fail("a pad event needs either a \"button\" or an \"axis\"");
      if (button) {
        e.kind = Event::Kind::PadButton;
        if (!j["button"].is_string() || !PadButtonFromName(j["button"].get<std::string>()))
          return fail(std::string("a pad \"button\" is one of ") + kPadNames);
        e.name = j["button"].get<std::string>();
        if (!ReadHold(j, e.hold)) return fail("\"state\" must be \"down\" or \"up\" (none for a tap)");
      } else {
        e.kind = Event::Kind::PadAxis;
        if (!j["axis"].is_string() || !PadAxisFromName(j["axis"].get<std::string>()))
          return fail("a pad \"axis\" is LeftX or LeftY");
        e.name = j["axis"].get<std::string>();
        if (!j.contains("value") || !j["value"].is_number() || std::fabs(j["value"].get<double>()) > 1.0)
          return fail("a pad axis needs a \"value\" from -1 to 1");
        e.value = j["value"].get<float>();
      }
    } else if (kind == "focus") {
      e.kind = Event::Kind::Focus;
      if (!j.contains("focused") || !j["focused"].is_boolean()) return fail("a focus event needs \"focused\": true or false");
      e.focused = j["focused"].get<bool>();
    } else if (kind == "screen") {
      e.kind = Event::Kind::Screen;
      const auto size = [&](const char* k) { return j.contains(k) && j[k].is_number_integer() && j[k].get<int>() >= 1; };
      if (!size("width") || !size("height")) return fail("a screen event needs a \"width\" and a \"height\" in pixels, from 1");
      e.position = {static_cast<float>(j["width"].get<int>()), static_cast<float>(j["height"].get<int>())};
    } else if (kind == "dt") {
      // A window's frame may last long on a busy machine; the scene cuts what is too long, as it
      // did when the frame was played.
      if (!j.contains("dt") || !j["dt"].is_number() || !(j["dt"].get<double>() > 0.0) || !std::isfinite(j["dt"].get<double>()))
        return fail("a dt line needs \"dt\": seconds above 0");
      script.deltaTimes_.emplace_back(e.frame, j["dt"].get<float>());
      continue;
    } else if (kind == "ads") {
      if (!j.contains("showSeconds") || !j["showSeconds"].is_number() || j["showSeconds"].get<double>() < 0.0)
        return fail("an ads line needs \"showSeconds\": seconds from 0");
      // One value serves the whole script: the line's frame is checked but not kept, and a later
      // ads line replaces an earlier one.
      script.adShowSeconds_ = j["showSeconds"].get<float>();
      continue;
    } else {
      return fail("unknown event \"" + kind + "\" (down, move, up, press, key, pad, focus, screen, dt or ads)");
    }
    script.events_.push_back(std::move(e));
  }
  // Stable, so events of one frame keep the order of their lines; a down and an up in frame 30
  // must not swap. Feed stops at the first later frame and so depends on this sort.
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  // Pairs compare by frame first, which puts two entries for one frame side by side for the loop
  // below to find. The line numbers are gone by then, so the error names the frame.
  std::stable_sort(script.deltaTimes_.begin(), script.deltaTimes_.end());
  for (size_t i = 1; i < script.deltaTimes_.size(); ++i)
    if (script.deltaTimes_[i].first == script.deltaTimes_[i - 1].first) {
      error = source + ": frame " + std::to_string(script.deltaTimes_[i].first) + " has two dt lines";
      return std::nullopt;
    }
  return script;
}

std::optional<float> ScriptedInput::DeltaTime(int64_t frame) const {
  // Finds the first entry at or after frame by binary search; the 0.0f only fills the pair, as the
  // comparison looks at frames alone. With entries for 3 and 7, asking for 5 lands on 7 and gives
  // nothing, which tells the caller that the script sets no time for that frame.
  const auto it = std::lower_bound(deltaTimes_.begin(), deltaTimes_.end(), std::pair<int64_t, float>{frame, 0.0f},
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it == deltaTimes_.end() || it->first != frame) return std::nullopt;
  return it->second;
}

void ScriptedInput::Feed(int64_t frame, engine::Input& input, const std::function<bool(const std::string&)>& pressButton) {
  Handlers handlers;
  handlers.pressButton = pressButton;
  Feed(frame, input, handlers);
}

void ScriptedInput::Feed(int64_t frame, engine::Input& input, const Handlers& handlers) {
  // Takes overdue events as well, so a skipped frame loses none: a call for 32 after one for 30
  // also plays 31.
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    const Event& e = events_[next_++];
    engine::Vec2 p = e.position;
    // Fractions become pixels only now, so they follow the screen size that input has when the
    // event is played: nx 0.75 on a width of 1080 gives 810.
    if (e.normalized) p = {p.x * static_cast<float>(input.screenWidth()), p.y * static_cast<float>(input.screenHeight())};
    bool pointerOrKey = true;
    switch (e.kind) {
      case Event::Kind::Down: e.finger < 0 ? input.MouseDown(p) : input.FingerDown(e.finger, p); break;
      case Event::Kind::Move: e.finger < 0 ? input.MouseMove(p) : input.FingerMove(e.finger, p); break;
      case Event::Kind::Up: e.finger < 0 ? input.MouseUp(p) : input.FingerUp(e.finger, p); break;
      case Event::Kind::Key:
        if (auto k = KeyFromName(e.name)) {
          // A tap passes both tests and goes down and up in one call; Down passes only the first
          // and Up only the second.
          if (e.hold != Event::Hold::Up) input.KeyDown(*k);
          if (e.hold != Event::Hold::Down) input.KeyUp(*k);
        }
        break;
      case Event::Kind::Press:
        pointerOrKey = false;
        // Having no handler counts the same as a handler that finds no button: a warning with the
        // script's line, and playback goes on.
        if (!handlers.pressButton || !handlers.pressButton(e.name))
          engine::Log::Warning("input script line " + std::to_string(e.line) + ": no active button named '" + e.name + "'");
        break;
      case Event::Kind::PadButton:
        pointerOrKey = false;
        if (auto b = PadButtonFromName(e.name)) {
          if (e.hold != Event::Hold::Up) input.PadButtonDown(*b);
          if (e.hold != Event::Hold::Down) input.PadButtonUp(*b);
        }
        break;
      case Event::Kind::PadAxis:
        pointerOrKey = false;
        if (auto a = PadAxisFromName(e.name)) input.PadAxisMove(*a, e.value);
        break;
      case Event::Kind::Focus:
        pointerOrKey = false;
        if (handlers.focus) handlers.focus(e.focused);
        break;
      case Event::Kind::Screen:
        pointerOrKey = false;
        // A handler takes over the resize entirely; input is told the size here only when there is
        // none.
        if (handlers.screen) handlers.screen(static_cast<int>(e.position.x), static_cast<int>(e.position.y));
        else input.SetScreenSize(static_cast<int>(e.position.x), static_cast<int>(e.position.y));
        break;
    }
    if (pointerOrKey && handlers.fed) handlers.fed(e, p);
  }
}

}  // namespace app
