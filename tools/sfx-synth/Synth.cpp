/*
 * Sound recipes are put together here from plain vectors of samples. Tone, Bell and Noise make a
 * signal, the filters return a new one, Shape and Saturate change one in place, and Mix layers it
 * into a longer one. Pitches and envelopes are functions of seconds since their own signal began,
 * so a layer is shaped before Mix shifts it. Finish sets the final level and ToPcm clips whatever
 * still exceeds full scale, so they come last, in that order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Rounds to the nearest frame, and a negative time counts as zero: 0.16 s gives 7056 frames.
size_t Frames(double seconds) { return static_cast<size_t>(std::lround(std::max(seconds, 0.0) * kRate)); }
}  // namespace

Signal Silence(double seconds) { return Signal(Frames(seconds), 0.0); }

void Mix(Signal& dst, const Signal& src, double atSeconds, double gain) {
  const size_t start = Frames(atSeconds);
  // Only ever grows `dst`, so mixing in silence can lengthen a sound without changing it: two
  // beeps ending at 0.32 s plus Silence(0.36) last 0.36 s.
  if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0);
  for (size_t i = 0; i < src.size(); ++i) dst[start + i] += gain * src[i];
}

Pitch Fixed(double hz) {
  return [hz](double) { return hz; };
}

Pitch Glide(double from, double to, double seconds) {
  // Equal times give equal ratios: 220 to 880 Hz over 0.5 s passes 440 Hz at 0.25 s. Both ends
  // must be above zero, and so must `seconds`.
  return [=](double t) { return from * std::pow(to / from, std::clamp(t / seconds, 0.0, 1.0)); };
}

Pitch Vibrato(Pitch base, double rateHz, double depth) {
  return [=](double t) { return base(t) * (1.0 + depth * std::sin(kTwoPi * rateHz * t)); };
}

Signal Tone(const Pitch& pitch, double seconds, const std::vector<double>& harmonics) {
  Signal s(Frames(seconds), 0.0);
  double phase = 0.0;  // in cycles, so a gliding pitch stays continuous
  for (size_t i = 0; i < s.size(); ++i) {
    const double f = pitch(static_cast<double>(i) / kRate);
    double v = 0.0;
    for (size_t k = 0; k < harmonics.size(); ++k) {
      const double n = static_cast<double>(k + 1);
      // Partials rise in frequency, so the first one over 19845 Hz ends the loop. The test runs
      // per sample because a glide can cross the limit midway.
      if (n * f >= 0.45 * kRate) break;
      v += harmonics[k] * std::sin(kTwoPi * n * phase);
    }
    s[i] = v;
    phase += f / kRate;
    // Dropping whole cycles keeps the phase small and precise; it is inaudible because `n` is a
    // whole number.
    phase -= std::floor(phase);
  }
  return s;
}

Signal Bell(double hz, double seconds, const std::vector<Partial>& partials) {
  Signal s(Frames(seconds), 0.0);
  for (const Partial& p : partials) {
    const double f = hz * p.ratio;
    // Ratios may come in any order, so one partial that is too high must not end the loop.
    if (f >= 0.45 * kRate) continue;
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      s[i] += p.amplitude * std::exp(-t / p.decay) * std::sin(kTwoPi * f * t);
    }
  }
  return s;
}

Signal Noise(double seconds, uint32_t seed) {
  Signal s(Frames(seconds), 0.0);
  // Xorshift never leaves zero, so a zero seed needs a replacement.
  uint32_t x = seed ? seed : 0x9E3779B9u;
  for (double& v : s) {
    // xorshift32: tiny, and the same everywhere.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<double>(x) / 2147483647.5 - 1.0;
  }
  return s;
}

namespace {
// Chamberlin state-variable filter; returns low-pass and band-pass outputs.
template <class Out>
Signal StateVariable(const Signal& in, const Pitch& cutoff, double damping, Out pick) {
  Signal out(in.size(), 0.0);
  double low = 0.0, band = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    // This filter turns unstable as `f` grows; the cap of 8820 Hz holds `f` to about 1.18.
    const double fc = std::min(cutoff(static_cast<double>(i) / kRate), 0.2 * kRate);
    const double f = 2.0 * std::sin(std::numbers::pi * fc / kRate);
    // The order matters: `low` takes the previous `band`, and `high` then takes the new `low`.
    low += f * band;
    const double high = in[i] - low - damping * band;
    band += f * high;
    out[i] = pick(low, band);
  }
  return out;
}
}  // namespace

Signal LowPass(const Signal& in, const Pitch& cutoff, double resonance) {
  return StateVariable(in, cutoff, 1.0 / std::max(resonance, 0.5), [](double low, double) { return low; });
}

Signal BandPass(const Signal& in, double centreHz, double q) {
  return StateVariable(in, Fixed(centreHz), 1.0 / std::max(q, 0.5), [](double, double band) { return band; });
}

void Shape(Signal& s, const std::function<double(double)>& envelope) {
  for (size_t i = 0; i < s.size(); ++i) s[i] *= envelope(static_cast<double>(i) / kRate);
}

std::function<double(double)> Percussive(double attack, double decay) {
  return [=](double t) {
    if (t < attack) return t / attack;
    // Both branches give 1 at `attack`, so the level doesn't jump; a zero attack skips the
    // division.
    return std::exp(-(t - attack) / decay);
  };
}

std::function<double(double)> Gate(double attack, double releaseAt, double release) {
  return [=](double t) {
    if (t < attack) return t / attack;
    if (t < releaseAt) return 1.0;
    // `releaseAt` counts from the start of the tone, not from the end of the attack: Gate(0.005,
    // 0.1, 0.03) reaches zero at 0.13 s.
    return std::max(0.0, 1.0 - (t - releaseAt) / release);
  };
}

void Saturate(Signal& s, double drive) {
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  if (peak <= 0.0) return;
  const double norm = std::tanh(drive);
  // Dividing by tanh(drive) puts the peak back at one. With a drive of 2.2, a sample at half the
  // peak rises to about 0.82.
  for (double& v : s) v = std::tanh(drive * v / peak) / norm;
}

void Finish(Signal& s, double peakDb, double fadeOut) {
  if (s.empty()) return;
  // One-pole high-pass at 20 Hz: takes out DC and sub-bass rumble no speaker plays.
  const double a = std::exp(-kTwoPi * 20.0 / kRate);
  double prevIn = 0.0, prevOut = 0.0;
  for (double& v : s) {
    const double out = a * (prevOut + v - prevIn);
    prevIn = v;
    prevOut = out;
    v = out;
  }
  double mean = 0.0;
  for (double v : s) mean += v;
  mean /= static_cast<double>(s.size());
  // Done before the fades, since a shift afterwards would lift the faded ends off zero.
  for (double& v : s) v -= mean;

  // At most a quarter of the sound, normally 44 frames. Under four frames this is zero and the
  // loop dividing by it doesn't run.
  const size_t fadeIn = std::min(s.size() / 4, static_cast<size_t>(kRate / 1000));
  const size_t fadeOutFrames = std::min(s.size() / 2, Frames(fadeOut));
  for (size_t i = 0; i < fadeIn; ++i) s[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fadeIn);
  for (size_t i = 0; i < fadeOutFrames; ++i) {
    const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fadeOutFrames);
    s[s.size() - 1 - i] *= w;
  }

  // Measured after the filter and fades, which both change the peak.
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  if (peak <= 0.0) return;
  const double gain = std::pow(10.0, peakDb / 20.0) / peak;
  for (double& v : s) v *= gain;
}

engine::PcmSound ToPcm(const Signal& s) {
  engine::PcmSound pcm;
  pcm.sampleRate = kRate;
  pcm.channels = 1;
  pcm.samples.reserve(s.size());
  // Clamping first keeps the rounded value within 16 bits; -1 becomes -32767.
  for (double v : s) pcm.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
  return pcm;
}

}  // namespace synth
