/*
 * Turns a pulse request into Java calls on the Android vibrator, or into a controller rumble where
 * there is no bridge. Init fills the static handles that later calls share; until it has run,
 * haptics_ is null and pulses reach no device. Shutdown clears them so that Init can run again.
 */
#include "game/audio/Vibration.h"

#include <cctype>

#include "engine/platform/Prefs.h"
#include "engine/platform/Telemetry.h"

engine::JavaObject Vibration::playerClass;
engine::JavaObject Vibration::currentActivity;
engine::JavaObject Vibration::vibrator;
engine::JavaObject Vibration::context;
engine::JavaObject Vibration::vibrationEffect;
bool Vibration::initialized = false;
bool Vibration::canVibrate = true;
engine::Haptics* Vibration::haptics_ = nullptr;

namespace {
// The first API level whose vibrator takes effects rather than bare durations.
constexpr int kVibrationEffectLevel = 26;
// The platform's default strength for a one-shot effect.
constexpr int32_t kDefaultAmplitude = -1;

// Null without a Haptics service or off mobile; callers take null as the cue to use the rumble
// path or give up.
engine::AndroidBridge* Bridge(engine::Haptics* h) { return h && h->isMobile() ? h->android() : nullptr; }
}  // namespace

void Vibration::Init(const engine::Scene& scene) {
  if (initialized) return;
  const engine::Prefs* prefs = scene.FindService<engine::Prefs>();
  // A missing service or key counts as 1, so vibration starts switched on; any stored value but 1
  // turns it off.
  canVibrate = (prefs ? prefs->GetInt("vibration", 1) : 1) == 1;
  haptics_ = scene.FindService<engine::Haptics>();
  if (engine::AndroidBridge* bridge = Bridge(haptics_)) {
    playerClass = bridge->FindClass(bridge->PlayerClassName());
    currentActivity = bridge->GetStaticObjectField(playerClass, "currentActivity");
    vibrator = bridge->CallObjectMethod(currentActivity, "getSystemService", {std::string("vibrator")});
    context = bridge->CallObjectMethod(currentActivity, "getApplicationContext", {});
    // AndroidVersion reads haptics_, so the service must be assigned before this check.
    if (AndroidVersion() >= kVibrationEffectLevel) vibrationEffect = bridge->FindClass("android.os.VibrationEffect");
  }
  initialized = true;
}

void Vibration::Vibrate(int64_t milliseconds) {
  if (!canVibrate) return;
  Cancel();
  engine::Telemetry::Emit("vibrate", {{"ms", milliseconds}});
  if (!haptics_) return;
  // Listeners hear of the pulse before the platform is chosen, so they are told even where no
  // vibrator is found.
  haptics_->pulsed.Emit(milliseconds);
  engine::AndroidBridge* bridge = Bridge(haptics_);
  if (!bridge) {
    haptics_->Rumble(milliseconds);
    return;
  }
  if (!vibrator) return;
  if (AndroidVersion() < kVibrationEffectLevel) {
    bridge->CallVoidMethod(vibrator, "vibrate", {milliseconds});
  } else {
    const engine::JavaObject effect =
        bridge->CallStaticObjectMethod(vibrationEffect, "createOneShot", {milliseconds, kDefaultAmplitude});
    // An empty effect is skipped, leaving the device still, since Cancel has already stopped the
    // previous pulse.
    if (effect) bridge->CallVoidMethod(vibrator, "vibrate", {effect});
  }
}

void Vibration::Vibrate() {
  if (haptics_ && haptics_->isMobile()) haptics_->VibrateDefault();
}

void Vibration::Cancel() {
  if (!haptics_) return;
  if (engine::AndroidBridge* bridge = Bridge(haptics_)) {
    if (vibrator) bridge->CallVoidMethod(vibrator, "cancel", {});
  } else {
    haptics_->StopRumble();
  }
}

bool Vibration::HasVibrator() {
  engine::AndroidBridge* bridge = Bridge(haptics_);
  if (!bridge) return false;
  const engine::JavaObject contextClass = bridge->FindClass("android.content.Context");
  const std::string serviceName = bridge->GetStaticStringField(contextClass, "VIBRATOR_SERVICE");
  const engine::JavaObject service = bridge->CallObjectMethod(context, "getSystemService", {serviceName});
  return service && bridge->CallBoolMethod(service, "hasVibrator", {});
}

int Vibration::AndroidVersion() {
  // The 0 returned here is below kVibrationEffectLevel, so it selects the plain duration call.
  if (!haptics_ || haptics_->platform() != engine::RuntimePlatform::Android) return 0;
  return ParseAndroidVersion(haptics_->operatingSystem());
}

// Changes only the switch in memory: Prefs is not written, and a pulse already running goes on.
void Vibration::SetPermission(bool state) { canVibrate = state; }

int Vibration::ParseAndroidVersion(std::string_view os) {
  const size_t at = os.find("API-");
  if (at == std::string_view::npos) return 0;
  int level = 0;
  // For "API-33 (" the loop goes 0, 3, 33 and stops at the two-digit limit. The cast matters
  // because isdigit is undefined for negative char values.
  for (size_t i = at + 4; i < os.size() && i < at + 6 && std::isdigit(static_cast<unsigned char>(os[i])); ++i)
    level = level * 10 + (os[i] - '0');
  return level;
}

void Vibration::Shutdown() {
  playerClass = currentActivity = vibrator = context = vibrationEffect = engine::JavaObject{};
  initialized = false;
  canVibrate = true;
  haptics_ = nullptr;
}
