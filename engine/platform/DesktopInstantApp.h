#pragma once
// The desktop's stand-in for the instant edition's hand-over: the cookie is a file
// "sessionInfo.json" the instant edition leaves in the preferences folder (it stays readable
// across starts, as a cookie does), and the install launcher's extra "sessionInfo" is the file
// given with --transfer. Each file is read once, when the game first asks for it.

#include <optional>
#include <string>

#include "engine/platform/InstantApp.h"

namespace engine {

class DesktopInstantApp final : public InstantApp {
 public:
  static constexpr const char* kCookieFileName = "sessionInfo.json";

  /// `cookieFile` and `extraFile` may be empty (no such source). A cookie file that does not
  /// exist is no cookie; an extra file given on the command line must exist (see Check).
  DesktopInstantApp(std::string cookieFile, std::string extraFile);

  /// Throws PlatformError when the cookie file exists but cannot be read.
  std::string GetCookie() override;
  /// The --transfer file for "sessionInfo"; "" for any other name.
  std::string GetIntentExtra(const std::string& name) override;
  std::string CookieSource() const override;
  std::string IntentExtraSource(const std::string& name) const override;

  /// False, with the reason, when the --transfer file cannot be read (checked before boot, so
  /// a mistyped path is a bad option, not a silent "no record").
  bool Check(std::string& error) const;

 private:
  std::string cookieFile_;
  std::string extraFile_;
  std::optional<std::string> cookie_;  ///< read once
  std::optional<std::string> extra_;
};

}  // namespace engine
