/*
 * Answers the game's questions about the application with desktop defaults, used when a scene has
 * no platform registered. An address to open passes the web-address check first, then reaches SDL
 * only when a real video driver is active. The escaping helper prepares a query value before it is
 * put into an address.
 */
#include "engine/platform/AppPlatform.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <SDL.h>

#include <cstring>

#include "engine/core/Log.h"

#ifndef HORDEWAY_VERSION
#define HORDEWAY_VERSION "0.0.0"
#endif

namespace engine {

std::string AppPlatform::version() const { return HORDEWAY_VERSION; }

std::string AppPlatform::identifier() const { return kDesktopIdentifier; }

NetworkReachability AppPlatform::internetReachability() const {
  // Reachable when some interface other than loopback is up and running; a desktop has no
  // carrier network.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
    // Entries without an address are skipped, so they cannot count as a connection.
    if (!a->ifa_addr) continue;
    const unsigned flags = a->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

// In a headless run, true means the address was accepted and logged, not that anything opened.
bool AppPlatform::OpenURL(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning("Refusing to open an address that is not http or https: " + url);
    return false;
  }
  // Headless runs and tests have no browser to hand the address to; they log it.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  const bool windowSystem = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  Log::Info("Opening " + url);
  if (!windowSystem) return true;
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning(std::string("Could not open the address: ") + SDL_GetError());
    return false;
  }
  return true;
}

// The fallback is one static object, built on first use and shared by scenes without a
// registration.
AppPlatform& AppPlatform::Of(const Scene& scene) {
  if (AppPlatform* registered = scene.FindService<AppPlatform>()) return *registered;
  static AppPlatform desktop;
  return desktop;
}

bool AppPlatform::IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.rfind("https://", 0) == 0) rest = url.substr(8);
  else if (url.rfind("http://", 0) == 0) rest = url.substr(7);
  else return false;
  if (rest.empty() || rest.front() == '/') return false;  // a host is needed
  // The unsigned cast matters: where char is signed, bytes above 0x7F would be negative and be
  // refused.
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

// Works byte by byte: a space (0x20) becomes %20, and a two-byte UTF-8 letter becomes two escapes.
std::string AppPlatform::EscapeQueryValue(std::string_view value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace engine
