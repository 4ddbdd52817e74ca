#pragma once
// Where the game's data folder is when nobody says: an installed game keeps it in
// share/hordeway beside its bin/ folder, wherever the installation was put (a DESTDIR, a
// relocated prefix, a .deb); a program built in the source tree reads the tree's data/.

#include <string>

namespace engine {

/// The folder holding the running program, or "" when the system will not say.
std::string ExecutableDir();

/// The data folder for a program in `executableDir`: `HORDEWAY_DATA` when set and not empty,
/// else `<executableDir>/../share/hordeway` when that folder exists, else `sourceData`.
std::string FindDataRoot(const std::string& executableDir, const std::string& sourceData);

}  // namespace engine
