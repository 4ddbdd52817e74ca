#pragma once
// What the platform tells a freshly installed game about the instant edition it came from: the
// cookie the instant edition left, and the string extras of the intent that started the game
// after installation. The application (or a test) registers one with Scene::SetService; with
// none registered there is nothing to carry over.

#include <stdexcept>
#include <string>

namespace engine {

/// A failure reported by the platform's bridge (a service that could not be reached).
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InstantApp {
 public:
  virtual ~InstantApp() = default;
  /// The instant edition's cookie, or "" when there is none. May throw PlatformError.
  virtual std::string GetCookie() = 0;
  /// A string extra of the intent that started the game, or "" when there is none.
  virtual std::string GetIntentExtra(const std::string& name) = 0;

  /// Where the cookie and an extra come from, for messages about a record that was refused.
  virtual std::string CookieSource() const { return "the instant-app cookie"; }
  virtual std::string IntentExtraSource(const std::string& name) const { return "the intent extra '" + name + "'"; }
};

}  // namespace engine
