#pragma once
// Where the game keeps what it writes for the player: one folder, $XDG_DATA_HOME/hordeway
// (~/.local/share/hordeway without it), holding the preferences store and the window's
// remembered place. Earlier builds kept the store in ~/.local/share/Hordeway/Hordeway; the first
// run that finds the new folder without a store copies the old one in, once, and leaves the
// original where it was.

#include <string>

namespace app {

/// Reads an environment variable; the real environment by default, a table in tests.
using EnvLookup = std::string (*)(const char* name);
std::string RealEnv(const char* name);

/// $XDG_DATA_HOME/hordeway, or $HOME/.local/share/hordeway when XDG_DATA_HOME is unset or not
/// absolute (as the XDG rules say); "" when neither is usable.
std::string UserDataDir(EnvLookup env = RealEnv);
/// Where earlier builds kept the preferences, or "".
std::string LegacyPrefsDir(EnvLookup env = RealEnv);

/// Copies the preferences store (with its write-ahead journal) from `from` into `to` when `to`
/// has none and has never been given one; afterwards a note in `to` records where it came
/// from, so deleting the new store later does not bring the old one back. The copy is made
/// under a temporary name and renamed into place, so a crash half-way leaves no store that
/// looks complete. Returns true when a store was carried over; `message` then, or on failure,
/// says what happened.
bool CarryOverPrefs(const std::string& from, const std::string& to, std::string& message);

/// The folder for the preferences when --prefs does not name one: UserDataDir, with an old
/// store carried over into it (logged). "" when the user has no data folder.
std::string DefaultPrefsDir();

}  // namespace app
