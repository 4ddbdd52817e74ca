#pragma once
// The few building blocks the game's effects are made of: oscillators with gliding pitch,
// envelopes, filtered noise, and the finishing every effect gets (no DC, soft edges, a set
// peak level, 16-bit samples). Everything is plain arithmetic on doubles with our own noise
// generator, so the same source gives the same samples on every machine.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/audio/WavFile.h"

namespace synth {

constexpr int kRate = 44100;

/// A mono signal at kRate, -1..1 nominal.
using Signal = std::vector<double>;

Signal Silence(double seconds);
/// Adds `src` into `dst` starting at `atSeconds`, scaled by `gain`; `dst` grows as needed.
void Mix(Signal& dst, const Signal& src, double atSeconds = 0.0, double gain = 1.0);

/// Frequency in Hz at time t (seconds from the start of the tone).
using Pitch = std::function<double(double t)>;
Pitch Fixed(double hz);
/// From `from` to `to` Hz exponentially over `seconds`, then held.
Pitch Glide(double from, double to, double seconds);
/// `base` with a vibrato of `depth` (a fraction of the frequency) at `rateHz`.
Pitch Vibrato(Pitch base, double rateHz, double depth);

/// A tone of harmonics: harmonics[k] is the amplitude of partial k + 1. Partials at or above
/// 0.45 of the sample rate are left out, so nothing folds back.
Signal Tone(const Pitch& pitch, double seconds, const std::vector<double>& harmonics);
/// Partials at free frequency ratios (bells): ratio, amplitude and decay time each.
struct Partial {
  double ratio, amplitude, decay;
};
Signal Bell(double hz, double seconds, const std::vector<Partial>& partials);

/// White noise from our own generator, the same for the same seed.
Signal Noise(double seconds, uint32_t seed);
/// Two-pole state-variable low-pass whose cutoff may move over time.
Signal LowPass(const Signal& in, const Pitch& cutoff, double resonance = 0.7);
Signal BandPass(const Signal& in, double centreHz, double q);

/// Multiplies by an envelope of time.
void Shape(Signal& s, const std::function<double(double t)>& envelope);
/// Attack to full level in `attack` seconds, then an exponential fall with time constant `decay`.
std::function<double(double)> Percussive(double attack, double decay);
/// Attack, hold at full level until `releaseAt`, then a linear release over `release` seconds.
std::function<double(double)> Gate(double attack, double releaseAt, double release);

/// Gentle saturation: scales the peak to one, then bends it through tanh with `drive`, which
/// thickens noisy sounds by lowering their crest factor.
void Saturate(Signal& s, double drive);

/// Makes `s` ready to ship: removes DC (a 20 Hz high-pass and the remaining mean), fades the
/// first millisecond in and the last `fadeOut` seconds out along a half cosine, and scales it
/// to a peak of `peakDb` dBFS.
void Finish(Signal& s, double peakDb, double fadeOut = 0.01);
/// Rounded to 16 bits, mono, at kRate.
engine::PcmSound ToPcm(const Signal& s);

}  // namespace synth
