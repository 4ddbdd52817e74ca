/*
 * Turns argv into an Options struct and holds the help text. ParseCommandLine walks the arguments
 * once, fetching each option's value through a small lambda and converting numbers with
 * ParseNumber. Bad input never stops the walk: each problem is added to Options::errors and the
 * caller decides what to do with the list. Checks that need knowledge of the game, such as whether
 * a --quit-on state exists, are left to later code.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string_view>

#include "engine/platform/AdNetworkTuning.h"
#include "engine/platform/Analytics.h"

namespace app {
namespace {

// Succeeds only when the whole text is one number, so "12x" is refused. Callers must not use `out`
// after a failure: the integer branch may already have stored the 12 of "12x", while the
// floating-point branch stores nothing until all its checks have passed.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  // Without this, strtod would stop at once on the terminating zero of an empty string and the
  // text would pass as 0.
  if (text.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    char* end = nullptr;
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string s(text);
    // Read as a double so that the range of T can be tested before narrowing: "1e39" is a finite
    // double but lies beyond the largest float, about 3.4e38.
    const double d = std::strtod(s.c_str(), &end);
    // "nan", "inf" and numbers past the type's range are not durations: a run must end.
    if (!end || *end != '\0' || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(d);
    return true;
  } else {
    // from_chars skips no spaces and takes no plus sign, and for an unsigned type it refuses a
    // minus, so --seed -5 is an error and does not wrap round to a huge number. Overflow is
    // reported through ec.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
  }
}

}  // namespace

// One string literal joined from adjacent pieces, so each line carries its own newline. Nothing
// ties it to the parser: an option added or changed in ParseCommandLine has to be changed here by
// hand.
std::string UsageText() {
  return "usage: hordeway [options]\n"
         "  --headless          run without a window (drawing skipped)\n"
         "  --seed N            seed for every random draw (default: from the clock)\n"
         "  --fixed-dt S        every frame lasts exactly S seconds (repeatable runs)\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --prefs DIR         keep preferences and the window's place in DIR (created when missing;\n"
         "                      default: $XDG_DATA_HOME/hordeway or ~/.local/share/hordeway)\n"
         "  --set-pref KEY=INT  write a preference before the game boots (repeatable)\n"
         "  --input FILE        feed scripted pointer, key and button events (JSON lines)\n"
         "  --trace FILE        write one JSON line per frame: state and events\n"
         "  --trace-every N     write a trace line every N frames instead (events are kept)\n"
         "  --data DIR          read templates and assets from DIR (default: ../share/hordeway beside\n"
         "                      the program when installed, else the source tree's data/)\n"
         "  --autoplay          a simple bot plays: swipes, fires, steers, presses screen buttons\n"
         "  --bot NAME          the bot --autoplay runs (implied by this option): simple (default), or\n"
         "                      human: reacts late, aims roughly, avoids traps, shops between levels\n"
         "                      through the screens' buttons, with its noise drawn from --seed\n"
         "  --monkey SEED       a chaos player presses random buttons, makes random strokes and loses\n"
         "                      the focus, reproducibly from SEED (with or without --autoplay)\n"
         "  --record FILE       write the player's input and each frame's time as an --input script\n"
         "  --quit-on STATE     stop at the first frame in a game state (menu, gameplay, freeze,\n"
         "                      celebrate, victory, defeat)\n"
         "  --ad-network NAME:KEY=VALUE[,KEY=VALUE]\n"
         "                      make a simulated ad network (AdMob, AppLovin) behave so (repeatable):\n"
         "                      fill=0..1 share of loads that succeed, latency=S per load,\n"
         "                      length=S an ad stays up headless, show=ok|fail, watch=full|early,\n"
         "                      consent=applies|does-not-apply|unknown (AppLovin)\n"
         "  --verbose           print the game's plain log lines (warnings and errors always print)\n"
         "  --screenshot FILE   write the last frame as a PNG (needs a window and --frames or --seconds)\n"
         "  --size WxH          window size in pixels (default: as last closed, or fit the desktop)\n"
         "  --fullscreen        start fullscreen (F11 toggles)\n"
         "  --no-vsync          do not wait for the display between frames\n"
         "  --inspector         open the developer inspector at start (F1 toggles it)\n"
         "  --demo NAME         show a built-in demo scene instead of the game (render, ui)\n"
         "  --transfer FILE     progress handed over at install (a JSON record, see the README)\n"
         "  --reminders         list the pending reminders with their fire times, then exit\n"
         "  --analytics-deps STATUS  what the analytics SDK's dependency check reports\n"
         "                      (available, missing, disabled, outdated, updating, invalid, other)\n"
         "  --edit road/NAME.json  open that road node in the road editor (a new name starts an empty road)\n"
         "  --help              show this text\n";
}

// When an option that holds one value is repeated, the last valid one wins; --set-pref and
// --ad-network add to their lists instead. Fields not named on the command line keep the defaults
// from Options, several of which (-1, 0 or empty) mean "not given".
Options ParseCommandLine(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i past the value, so the loop does not see it as an option. The next argument is taken
    // whatever it looks like: in "--trace --headless" the trace file is named "--headless". At the
    // end of argv it records the error itself and returns false.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        o.errors.push_back(std::string(arg) + " needs a value");
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--seed") {
      // The && keeps a missing value to one message: when value() has already complained, the
      // number is not tested. The other numeric options rely on the same order.
      if (value(v) && !ParseNumber(v, o.seed)) o.errors.push_back("--seed needs a whole number, got '" + std::string(v) + "'");
      o.seedGiven = true;
    } else if (arg == "--fixed-dt") {
      // 0 is refused because a fixedDt of 0 stands for "no fixed step" elsewhere. Exactly 1 is
      // allowed.
      if (value(v) && (!ParseNumber(v, o.fixedDt) || o.fixedDt <= 0.0f || o.fixedDt > 1.0f))
        o.errors.push_back("--fixed-dt needs seconds between 0 and 1, got '" + std::string(v) + "'");
    } else if (arg == "--frames") {
      // 0 is a valid count. Negative numbers are refused because the default of -1 means no limit.
      if (value(v) && (!ParseNumber(v, o.frames) || o.frames < 0))
        o.errors.push_back("--frames needs a count, got '" + std::string(v) + "'");
    } else if (arg == "--seconds") {
      if (value(v) && (!ParseNumber(v, o.seconds) || o.seconds < 0.0f))
        o.errors.push_back("--seconds needs a duration, got '" + std::string(v) + "'");
    } else if (arg == "--prefs") {
      if (value(v)) o.prefsDir = std::string(v);
    } else if (arg == "--set-pref") {
      if (value(v)) {
        // Splits at the first '=': "coins=5" gives the key "coins" and 5, while "a=b=3" fails
        // because "b=3" is not a number. An '=' in first place would leave an empty key and is
        // refused as well.
        const size_t eq = v.find('=');
        int number = 0;
        if (eq == std::string_view::npos || eq == 0 || !ParseNumber(v.substr(eq + 1), number))
          o.errors.push_back("--set-pref needs KEY=INTEGER, got '" + std::string(v) + "'");
        else
          o.setPrefs.emplace_back(std::string(v.substr(0, eq)), number);
      }
    } else if (arg == "--input") {
      if (value(v)) o.inputScript = std::string(v);
    } else if (arg == "--trace") {
      if (value(v)) o.tracePath = std::string(v);
    } else if (arg == "--trace-every") {
      if (value(v) && (!ParseNumber(v, o.traceEvery) || o.traceEvery < 1))
        o.errors.push_back("--trace-every needs a count from 1, got '" + std::string(v) + "'");
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--bot") {
      // An unknown name is reported and leaves the default "simple" in place.
      if (value(v)) {
        if (v == "simple" || v == "human") o.bot = std::string(v);
        else o.errors.push_back("--bot needs simple or human, got '" + std::string(v) + "'");
      }
      // Set outside the value check, since naming a bot is enough to ask for one.
      o.autoplay = true;
    } else if (arg == "--monkey") {
      if (value(v) && !ParseNumber(v, o.monkeySeed)) o.errors.push_back("--monkey needs a whole number, got '" + std::string(v) + "'");
      o.monkey = true;
    } else if (arg == "--record") {
      if (value(v)) o.recordPath = std::string(v);
    } else if (arg == "--quit-on") {
      // Stored unchecked, because the state names come from the game's hooks; Application::Setup
      // compares it with them.
      if (value(v)) o.quitOn = std::string(v);
    } else if (arg == "--ad-network") {
      if (value(v)) {
        std::string error;
        // Parsed here only to catch mistakes early. The text itself is kept, so whoever applies it
        // has to parse it again.
        if (engine::ParseAdNetworkTuning(v, error)) o.adNetworks.emplace_back(v);
        else o.errors.push_back("--ad-network " + error);
      }
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--data") {
      if (value(v)) o.dataDir = std::string(v);
    } else if (arg == "--screenshot") {
      if (value(v)) o.screenshot = std::string(v);
    } else if (arg == "--size") {
      // For "1280x720" the 'x' is found at index 4, giving 1280 and 720. Only a lower-case x
      // separates, and "1280x720x2" fails because "720x2" is not a whole number.
      const size_t x = value(v) ? v.find('x') : std::string_view::npos;
      if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), o.windowWidth) ||
          !ParseNumber(v.substr(x + 1), o.windowHeight) || o.windowWidth < 64 || o.windowHeight < 64)
        o.errors.push_back("--size needs WIDTHxHEIGHT of at least 64x64, got '" + std::string(v) + "'");
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--no-vsync") {
      o.vsync = false;
    } else if (arg == "--inspector") {
      o.inspector = true;
    } else if (arg == "--demo") {
      if (value(v) && v != "render" && v != "ui") o.errors.push_back("--demo knows 'render' and 'ui', got '" + std::string(v) + "'");
      else o.demo = std::string(v);
    } else if (arg == "--transfer") {
      if (value(v)) o.transferFile = std::string(v);
    } else if (arg == "--reminders") {
      o.listReminders = true;
    } else if (arg == "--analytics-deps") {
      if (value(v)) {
        // Validated here but stored as text, like the ad network settings.
        if (!engine::ParseDependencyStatus(v)) o.errors.push_back("--analytics-deps needs " + engine::DependencyStatusNames() + ", got '" + std::string(v) + "'");
        else o.analyticsDependencies = std::string(v);
      }
    } else if (arg == "--edit") {
      if (value(v)) o.editPath = std::string(v);
    } else {
      // Stray words without dashes end up here too. The loop goes on, so one run can report
      // several bad arguments.
      o.errors.push_back("unknown option '" + std::string(arg) + "'");
    }
  }
  // Tested after the loop so that the order of the two options does not matter.
  if (!o.screenshot.empty() && o.headless) o.errors.push_back("--screenshot needs a window; leave out --headless");
  return o;
}

}  // namespace app
