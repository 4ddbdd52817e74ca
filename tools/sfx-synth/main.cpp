// sfx-synth: makes the game's sound effects.
//
//   sfx-synth write DIR   writes every effect as DIR/<name>.wav and prints its levels
//   sfx-synth check DIR   fails unless the files in DIR are what the recipes make now
//
// The effects are committed under data/sounds/; CI runs `check` so the files and the recipes
// never drift apart. After changing a recipe, run `write` and commit both.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Effects.h"

namespace {

struct Levels {
  double seconds, peakDb, rmsDb, dc;
};

Levels Measure(const engine::PcmSound& pcm) {
  double peak = 0, sumSq = 0, sum = 0;
  for (int16_t s : pcm.samples) {
    const double v = s / 32768.0;
    peak = std::max(peak, std::fabs(v));
    sumSq += v * v;
    sum += v;
  }
  const double n = static_cast<double>(std::max<size_t>(pcm.samples.size(), 1));
  auto db = [](double x) { return x > 0 ? 20 * std::log10(x) : -999.0; };
  return {pcm.seconds(), db(peak), db(std::sqrt(sumSq / n)), sum / n};
}

int Write(const std::string& dir) {
  for (const synth::Effect& e : synth::Effects()) {
    const engine::PcmSound pcm = synth::Render(e);
    std::string error;
    if (!engine::WriteWavFile(dir + "/" + e.file, pcm, error)) {
      std::fprintf(stderr, "sfx-synth: %s\n", error.c_str());
      return 1;
    }
    const Levels l = Measure(pcm);
    std::printf("%-16s %5.3f s  peak %6.2f dBFS  rms %6.2f dBFS  dc %+.1e  %s\n", e.file.c_str(), l.seconds, l.peakDb,
                l.rmsDb, l.dc, e.purpose.c_str());
  }
  return 0;
}

int Check(const std::string& dir) {
  int bad = 0;
  for (const synth::Effect& e : synth::Effects()) {
    const engine::PcmSound made = synth::Render(e);
    engine::PcmSound stored;
    std::string error;
    if (!engine::ReadWavFile(dir + "/" + e.file, stored, error)) {
      std::fprintf(stderr, "sfx-synth: %s\n", error.c_str());
      ++bad;
      continue;
    }
    if (stored.sampleRate != made.sampleRate || stored.channels != made.channels ||
        stored.samples.size() != made.samples.size()) {
      std::fprintf(stderr, "sfx-synth: %s: %d Hz, %d channel(s), %zu samples; the recipe makes %d Hz, %d, %zu\n",
                   e.file.c_str(), stored.sampleRate, stored.channels, stored.samples.size(), made.sampleRate,
                   made.channels, made.samples.size());
      ++bad;
      continue;
    }
    // One step of rounding either way is allowed, for a maths library that rounds differently.
    int worst = 0;
    for (size_t i = 0; i < made.samples.size(); ++i)
      worst = std::max(worst, std::abs(int(stored.samples[i]) - int(made.samples[i])));
    if (worst > 1) {
      std::fprintf(stderr, "sfx-synth: %s differs from its recipe by up to %d steps; run `sfx-synth write`\n",
                   e.file.c_str(), worst);
      ++bad;
    }
  }
  if (bad == 0) std::printf("sfx-synth: %zu effects match their recipes\n", synth::Effects().size());
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command == "write") return Write(argv[2]);
  if (command == "check") return Check(argv[2]);
  std::fprintf(stderr, "usage: sfx-synth write DIR | sfx-synth check DIR\n");
  return 2;
}
