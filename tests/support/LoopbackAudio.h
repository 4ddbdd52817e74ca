#pragma once
// Sound for tests: a loopback device given to a scene, capturing everything the scene mixes,
// and a few measurements of what came out (level per channel, strength of a frequency).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Scene.h"
#include "support/SceneFixture.h"

struct LoopbackAudio {
  LoopbackAudio() : device(engine::AudioDevice::OpenLoopback(kRate)) {
    if (!device) ADD_FAILURE() << "no loopback device";
  }
  void Attach(engine::Scene& scene) {
    if (!device) return;
    scene.SetService<engine::AudioDevice>(device.get());
    device->StartCapture();
  }
  /// Everything mixed since the last call (stereo, interleaved).
  std::vector<float> Take() { return device->TakeCapture(); }

  static constexpr int kRate = 44100;
  std::unique_ptr<engine::AudioDevice> device;
};

/// A headless scene that sounds through a loopback device; the device outlives the scene.
struct AudioSceneFixture : LoopbackAudio, SceneFixture {
  AudioSceneFixture() { Attach(scene); }
  /// Runs frames and returns what they mixed.
  std::vector<float> Listen(int frames) {
    Take();
    Frames(frames);
    return Take();
  }
};

/// A mono sine clip, faded in and out over 5 ms so it starts and ends without a click.
inline engine::AssetRef<engine::AudioClip> ToneClip(const std::string& name, double hz, double seconds,
                                                     double amplitude = 0.5) {
  engine::PcmSound s;
  s.sampleRate = LoopbackAudio::kRate;
  const int n = static_cast<int>(seconds * s.sampleRate);
  const int fade = s.sampleRate / 200;
  for (int i = 0; i < n; ++i) {
    double env = std::min({1.0, i / double(fade), (n - 1 - i) / double(fade)});
    s.samples.push_back(static_cast<int16_t>(std::lround(32767 * amplitude * env *
                                                         std::sin(2 * std::numbers::pi * hz * i / s.sampleRate))));
  }
  return engine::AudioClip::FromSound(name, std::move(s));
}

/// Largest magnitude on one channel (0 left, 1 right).
inline float PeakOf(const std::vector<float>& stereo, int channel) {
  float peak = 0;
  for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) peak = std::max(peak, std::fabs(stereo[i]));
  return peak;
}

/// Amplitude of the `hz` component on one channel (Goertzel over the whole buffer).
inline double ToneLevel(const std::vector<float>& stereo, int channel, double hz) {
  const double w = 2 * std::numbers::pi * hz / LoopbackAudio::kRate;
  const double k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  size_t n = 0;
  for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2, ++n) {
    const double s0 = stereo[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  if (n == 0) return 0;
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}
