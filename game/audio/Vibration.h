#pragma once
// Vibration: short haptic pulses that obey the player's vibration switch (400 ms on defeat,
// 200 ms when the cannon fires a giant). On Android it drives the system vibrator through the
// platform's bridge, with the one-shot effect from API level 26 on and the older duration call
// below it; on the desktop a pulse rumbles the connected game controllers, if any.
//
// A static class: the game manager calls Init once at start, before the interface exists;
// the UI manager then sets the switch with SetPermission.

#include <cstdint>
#include <string_view>

#include "engine/core/Scene.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Haptics.h"

class Vibration {
 public:
  static engine::JavaObject playerClass;      ///< the game activity's class (its static "currentActivity")
  static engine::JavaObject currentActivity;  ///< the running activity
  static engine::JavaObject vibrator;         ///< the system vibrator service
  static engine::JavaObject context;          ///< the application context
  static engine::JavaObject vibrationEffect;  ///< "android.os.VibrationEffect", API level 26 on
  static bool initialized;                    ///< Init has run
  static bool canVibrate;                     ///< the vibration switch

  /// Reads the stored "vibration" switch and, on Android, fetches the vibrator; runs once. The
  /// scene's Prefs and Haptics services are the platform it uses from then on.
  static void Init(const engine::Scene& scene);
  /// One pulse of `milliseconds`, replacing a running one; nothing while the switch is off.
  static void Vibrate(int64_t milliseconds);
  /// The platform's default buzz; nothing off mobile platforms.
  static void Vibrate();
  /// Stops a running pulse.
  static void Cancel();
  /// Whether the device has a vibrator; false off mobile platforms.
  static bool HasVibrator();
  /// The device's Android API level; 0 when not on Android.
  static int AndroidVersion();
  /// Sets the vibration switch.
  static void SetPermission(bool state);

  /// The API level in an operating-system description: the (at most two) digits after "API-",
  /// as in "Android OS 13 / API-33 (...)"; 0 when there are none.
  static int ParseAndroidVersion(std::string_view operatingSystem);
  /// Forgets the platform and goes back to the state before Init, for when the application's
  /// services close (at exit, or between tests).
  static void Shutdown();

 private:
  static engine::Haptics* haptics_;  ///< the platform's vibrator, from the scene given to Init
};
