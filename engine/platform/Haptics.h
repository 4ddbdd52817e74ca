#pragma once
// Haptics: the platform's vibrator as the game reaches it, given to scenes as a service
// (scene.SetService<Haptics>(...)) and owned by the application.
//
// On Android the game drives the system vibrator itself through android(), choosing the call
// by API level; on the desktop there is no vibrator, and a pulse rumbles the connected game
// controllers instead (ControllerHaptics). Whatever the platform does with it, every pulse the
// game starts is reported through `pulsed` (and to Telemetry as a "vibrate" event).

#include <cstdint>
#include <string>

#include "engine/core/Signal.h"

namespace engine {

class AndroidBridge;

enum class RuntimePlatform { Desktop, Android };

class Haptics {
 public:
  virtual ~Haptics() = default;

  virtual RuntimePlatform platform() const { return RuntimePlatform::Desktop; }
  bool isMobile() const { return platform() == RuntimePlatform::Android; }
  /// The operating system as the platform describes it; on Android it names the API level
  /// ("Android OS 13 / API-33 (TQ3A.230805.001/10316531)").
  virtual std::string operatingSystem() const = 0;
  /// The bridge to the Android runtime, or nullptr off Android.
  virtual AndroidBridge* android() { return nullptr; }

  /// The platform's default short buzz; nothing on the desktop.
  virtual void VibrateDefault() {}
  /// Desktop: rumbles the connected controllers for `milliseconds`, replacing a rumble that
  /// runs; false when there is nothing to rumble.
  virtual bool Rumble(int64_t milliseconds) = 0;
  virtual void StopRumble() = 0;

  /// A pulse of that many milliseconds was started.
  Signal<int64_t> pulsed;
};

/// A desktop with nothing to rumble (headless runs): pulses are still reported.
class NullHaptics final : public Haptics {
 public:
  std::string operatingSystem() const override { return "headless"; }
  bool Rumble(int64_t) override { return false; }
  void StopRumble() override {}
};

}  // namespace engine
