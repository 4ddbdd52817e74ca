/*
 * Locates the data folder by trying an environment variable, then a folder beside the running
 * program's, then the caller's fallback.
 */
#include "engine/assets/DataRoot.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

std::string FindDataRoot(const std::string& executableDir, const std::string& sourceData) {
  if (const char* env = std::getenv("HORDEWAY_DATA"); env && *env) return env;
  // An empty folder would make the path below relative to the working directory.
  if (!executableDir.empty()) {
    // From "/opt/game/bin" this gives "/opt/game/share/hordeway".
    const fs::path installed = (fs::path(executableDir) / ".." / "share" / "hordeway").lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return sourceData;
}

}  // namespace engine
