/*
 * Works out the per-user data folder from environment variables and copies an older preferences
 * store into it. DefaultPrefsDir ties the steps together: it asks for the new and the old folder,
 * runs CarryOverPrefs and logs the outcome. An empty string stands for no usable folder
 * throughout.
 */
#include "app/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

namespace app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCarriedNote = "prefs-carried-over-from";

/// The base of per-user data folders: XDG_DATA_HOME if absolute, else ~/.local/share.
fs::path DataHome(EnvLookup env) {
  const std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty() && fs::path(xdg).is_absolute()) return fs::path(xdg);
  const std::string home = env("HOME");
  if (home.empty()) return {};
  return fs::path(home) / ".local" / "share";
}

// An error, such as a folder that may not be read, counts as absent instead of throwing.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

}  // namespace

std::string RealEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string UserDataDir(EnvLookup env) {
  const fs::path base = DataHome(env);
  // Without this test an empty base would give the relative path "hordeway".
  return base.empty() ? std::string() : (base / "hordeway").string();
}

std::string LegacyPrefsDir(EnvLookup env) {
  // The folder SDL's preference path named: XDG_DATA_HOME taken as it was, organisation and
  // application both "Hordeway".
  std::string base = env("XDG_DATA_HOME");
  // A relative value is kept here, while DataHome ignores it: "data" gives data/Hordeway/Hordeway.
  if (base.empty()) {
    const std::string home = env("HOME");
    if (home.empty()) return {};
    base = (fs::path(home) / ".local" / "share").string();
  }
  return (fs::path(base) / "Hordeway" / "Hordeway").string();
}

bool CarryOverPrefs(const std::string& from, const std::string& to, std::string& message) {
  message.clear();
  if (from.empty() || to.empty()) return false;
  const fs::path source = fs::path(from) / engine::Prefs::kFileName;
  const fs::path target = fs::path(to) / engine::Prefs::kFileName;
  // These cases leave message empty, so DefaultPrefsDir logs nothing.
  if (!Exists(source) || Exists(target) || Exists(fs::path(to) / kCarriedNote)) return false;
  std::error_code ec;
  // This may set ec when the target folder does not exist yet; create_directories overwrites it.
  if (fs::equivalent(fs::path(from), fs::path(to), ec)) return false;
  fs::create_directories(to, ec);
  if (ec) {
    message = "cannot create '" + to + "' for the preferences carried over from '" + from + "': " + ec.message();
    return false;
  }
  // The journal first: a store renamed into place without the commits in its journal would
  // quietly be an older one.
  const std::string staging = ".carrying-";
  for (const char* suffix : {"-wal", ""}) {
    const fs::path src = source.string() + suffix;
    if (!Exists(src)) continue;
    // Lies in the target folder so that the rename stays within one filesystem.
    const fs::path temp = fs::path(to) / (staging + engine::Prefs::kFileName + suffix);
    fs::copy_file(src, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, target.string() + suffix, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      // Takes back a journal already renamed into place, which must not end up beside a different
      // store.
      fs::remove(target.string() + "-wal", ignored);
      message = "cannot copy the preferences from '" + src.string() + "' to '" + to + "': " + ec.message() +
                "; the old store is untouched";
      return false;
    }
  }
  // Comes after both files are in place, since the note blocks later attempts.
  std::ofstream note(fs::path(to) / kCarriedNote);
  note << from << "\n";
  message = "preferences carried over from '" + from + "' to '" + to + "' (the old copy is left as it was)";
  return true;
}

std::string DefaultPrefsDir() {
  const std::string dir = UserDataDir();
  if (dir.empty()) return {};
  std::string message;
  const bool carried = CarryOverPrefs(LegacyPrefsDir(), dir, message);
  if (carried) engine::Log::Info(message);
  else if (!message.empty()) engine::Log::Warning(message);
  // A failed copy does not withhold the folder.
  return dir;
}

}  // namespace app
