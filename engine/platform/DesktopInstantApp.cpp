/*
 * Reads up to two files and serves their text as the cookie and as one intent extra. Each getter
 * loads its file on the first call and returns the cached text afterwards, while Check tests the
 * extra's path on its own and touches no cache.
 */
#include "engine/platform/DesktopInstantApp.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {
namespace {
bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  out = text.str();
  return true;
}
}  // namespace

DesktopInstantApp::DesktopInstantApp(std::string cookieFile, std::string extraFile)
    : cookieFile_(std::move(cookieFile)), extraFile_(std::move(extraFile)) {}

std::string DesktopInstantApp::GetCookie() {
  if (!cookie_) {
    std::string text;
    std::error_code ec;
    if (!cookieFile_.empty() && std::filesystem::exists(cookieFile_, ec)) {
      // Throwing here leaves cookie_ unset, so the next call tries the file again; an absent file
      // instead caches an empty string.
      if (!ReadWhole(cookieFile_, text)) throw PlatformError("could not read " + cookieFile_);
    }
    cookie_ = std::move(text);
  }
  return *cookie_;
}

std::string DesktopInstantApp::GetIntentExtra(const std::string& name) {
  if (name != "sessionInfo") return "";
  if (!extra_) {
    std::string text;
    if (!extraFile_.empty() && !ReadWhole(extraFile_, text)) text.clear();
    extra_ = std::move(text);
  }
  return *extra_;
}

std::string DesktopInstantApp::CookieSource() const { return cookieFile_; }

std::string DesktopInstantApp::IntentExtraSource(const std::string& name) const {
  return name == "sessionInfo" && !extraFile_.empty() ? extraFile_ : InstantApp::IntentExtraSource(name);
}

bool DesktopInstantApp::Check(std::string& error) const {
  if (extraFile_.empty()) return true;
  std::ifstream in(extraFile_, std::ios::binary);
  // On POSIX systems a directory can open as a stream, so opening alone does not prove there is a
  // file.
  if (in && !std::filesystem::is_directory(extraFile_)) return true;
  error = "--transfer cannot read '" + extraFile_ + "'";
  return false;
}

}  // namespace engine
