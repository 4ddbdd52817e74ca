#pragma once
// What the game asks the platform about the application itself: its version and package
// identifier, whether the network can be reached, and opening a web address in the system's
// browser or store application. The application may register its own (SetService<AppPlatform>);
// without one the desktop answers: the project's version, the desktop package identifier, the
// machine's network interfaces, and SDL's browser launch when a real window system runs.
//
// Only http and https addresses are ever opened: an address from data must not start a program
// or open a local file.

#include <string>
#include <string_view>

#include "engine/core/Scene.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class AppPlatform {
 public:
  virtual ~AppPlatform() = default;

  /// The application's version string ("0.1.0").
  virtual std::string version() const;
  /// The package identifier the store knows the game by.
  virtual std::string identifier() const;
  virtual NetworkReachability internetReachability() const;
  /// Opens an http or https address; false (and nothing opened) for any other.
  virtual bool OpenURL(const std::string& url);

  /// The registered platform of the scene, else the desktop one.
  static AppPlatform& Of(const Scene& scene);

  /// True for an absolute http:// or https:// address without spaces or control characters.
  static bool IsWebAddress(std::string_view url);
  /// Percent-encodes everything but unreserved characters (RFC 3986), for a query value.
  static std::string EscapeQueryValue(std::string_view value);
  /// The desktop's package identifier.
  static constexpr const char* kDesktopIdentifier = "com.hordeway.game";
};

}  // namespace engine
