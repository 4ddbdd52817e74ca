#include "Effects.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

// Equal-tempered notes used below.
constexpr double C4 = 261.63, Eb4 = 311.13, G4 = 392.00, C5 = 523.25, E5 = 659.26, G5 = 783.99, B5 = 987.77,
                 C6 = 1046.50, E6 = 1318.51;

// Softened square and triangle: odd partials falling faster than the real waves, so the tones
// are bright without buzzing.
const std::vector<double> kSoftSquare = {1.0, 0.0, 0.22, 0.0, 0.08, 0.0, 0.03};
const std::vector<double> kWarm = {1.0, 0.35, 0.12, 0.05};

// A cannon shot: a pitch-dropping body under a short noise puff. Played many times a second,
// so it is short and low in level, and the two variants differ in pitch to avoid a machine gun.
Signal Shot(double from, double to, double noiseHz, uint32_t seed, double length) {
  Signal body = Tone(Glide(from, to, length * 0.7), length, {1.0, 0.25});
  Shape(body, Percussive(0.002, length * 0.28));
  Signal puff = BandPass(Noise(length, seed), noiseHz, 1.2);
  Shape(puff, Percussive(0.001, 0.014));
  Signal out;
  Mix(out, body);
  Mix(out, puff, 0.0, 0.9);
  return out;
}
Signal ShootA() { return Shot(420, 110, 1800, 11, 0.16); }
Signal ShootB() { return Shot(350, 92, 1400, 23, 0.18); }

// A fortress falls: a falling thump, a roar whose brightness dies away, a few late crackles.
Signal Explosion() {
  const double length = 1.1;
  Signal thump = Tone(Glide(95, 34, 0.35), length, {1.0, 0.2});
  Shape(thump, Percussive(0.003, 0.22));
  Signal roar = LowPass(Noise(length, 77), Glide(3200, 180, 0.8), 0.8);
  Shape(roar, Percussive(0.004, 0.33));
  Signal crackle = BandPass(Noise(length, 91), 2500, 2.0);
  Shape(crackle, [](double t) {
    // Bursts at fixed moments, each a few milliseconds long.
    static const double at[] = {0.12, 0.19, 0.31, 0.44, 0.52};
    double e = 0;
    for (double a : at)
      if (t >= a) e += std::exp(-(t - a) / 0.006);
    return e * std::exp(-t / 0.35);
  });
  Signal out;
  Mix(out, thump, 0.0, 0.9);
  Mix(out, roar, 0.0, 1.4);
  Mix(out, crackle, 0.0, 0.5);
  Saturate(out, 2.2);
  return out;
}

// Defeat: three falling notes in minor, the last held with a slow vibrato.
Signal GameOver() {
  Signal out;
  const struct {
    double hz, at, length;
  } notes[] = {{G4, 0.0, 0.32}, {Eb4, 0.3, 0.32}, {C4, 0.6, 0.75}};
  for (const auto& n : notes) {
    const bool last = n.hz == C4;
    Signal tone = Tone(last ? Vibrato(Fixed(n.hz), 5.0, 0.006) : Fixed(n.hz), n.length, kWarm);
    Shape(tone, last ? Gate(0.015, 0.25, 0.5) : Gate(0.012, 0.2, 0.12));
    Mix(out, tone, n.at, last ? 0.9 : 0.8);
  }
  return out;
}

// A button: a tiny tick with a touch of body, no longer than a finger tap.
Signal ClickUI() {
  Signal tick = Tone(Glide(2100, 1500, 0.02), 0.05, {1.0, 0.0, 0.15});
  Shape(tick, Percussive(0.0005, 0.007));
  return tick;
}

// Tabs open: two quick rising blips.
Signal OpenUI() {
  Signal out;
  Signal first = Tone(Glide(520, 780, 0.06), 0.11, {1.0, 0.2});
  Shape(first, Percussive(0.004, 0.03));
  Signal second = Tone(Glide(780, 1170, 0.06), 0.16, {1.0, 0.2});
  Shape(second, Percussive(0.004, 0.045));
  Mix(out, first);
  Mix(out, second, 0.06, 0.9);
  return out;
}

// A star: a small bell that pops into tune. It is played again and again a tenth higher each
// time, so it stays short and pure.
Signal StarPop() {
  Signal pop = Tone(Glide(C6 * 0.8, C6, 0.02), 0.3, {1.0});
  Shape(pop, Percussive(0.002, 0.09));
  Signal ring = Bell(C6 * 2.0, 0.3, {{1.0, 0.35, 0.06}, {1.5, 0.12, 0.04}});
  Signal out;
  Mix(out, pop);
  Mix(out, ring);
  return out;
}

// A stage won: a major arpeggio of bells, the top note left to ring.
Signal Win() {
  Signal out;
  const double notes[] = {C5, E5, G5, C6};
  for (int i = 0; i < 4; ++i) {
    const bool top = i == 3;
    Signal bell = Bell(notes[i], top ? 0.85 : 0.6,
                       {{1.0, 1.0, top ? 0.32 : 0.2}, {2.0, 0.3, 0.12}, {3.0, 0.1, 0.06}});
    Shape(bell, Percussive(0.004, 10.0));  // only the attack: the partials bring their own decay
    Mix(out, bell, 0.11 * i, top ? 0.9 : 0.7);
  }
  return out;
}

// A message: two even, rounded beeps; noticeable without alarm.
Signal Warning() {
  Signal out;
  for (int i = 0; i < 2; ++i) {
    Signal beep = Tone(Fixed(622.25), 0.13, kSoftSquare);
    Shape(beep, Gate(0.005, 0.1, 0.03));
    Mix(out, beep, 0.19 * i);
  }
  Mix(out, Silence(0.36));  // room for the last release to reach silence
  return out;
}

// The giant is ready: a rising sweep with a quickening shimmer, ending on a bright held note.
Signal GiantFull() {
  const double length = 0.75;
  Signal sweep = Tone(Vibrato(Glide(220, 880, 0.5), 9.0, 0.015), length, {1.0, 0.3, 0.15, 0.05});
  Shape(sweep, Gate(0.02, 0.55, 0.2));
  Signal sparkle = Tone(Glide(880, 1760, 0.5), length, {1.0});
  Shape(sparkle, [](double t) {
    if (t < 0.45) return 0.0;
    return std::min(1.0, (t - 0.45) / 0.008) * std::exp(-(t - 0.45) / 0.08);  // a soft start, not a click
  });
  Signal out;
  Mix(out, sweep, 0.0, 0.8);
  Mix(out, sparkle, 0.0, 0.35);
  return out;
}

// Coins: the familiar two-step up a fourth, rounded so a shower of them stays pleasant.
Signal Coin() {
  Signal out;
  Signal first = Tone(Fixed(B5), 0.08, kSoftSquare);
  Shape(first, Gate(0.002, 0.065, 0.015));
  Signal second = Tone(Fixed(E6), 0.3, kSoftSquare);
  Shape(second, Percussive(0.002, 0.09));
  Mix(out, first, 0.0, 0.8);
  Mix(out, second, 0.07);
  return out;
}

}  // namespace

const std::vector<Effect>& Effects() {
  static const std::vector<Effect> all = {
      {"shoot_a.wav", "the cannon fires (first of two)", -8.0, &ShootA},
      {"shoot_b.wav", "the cannon fires (second of two)", -8.0, &ShootB},
      {"explosion.wav", "a fortress falls", -2.0, &Explosion, 0.05},
      {"gameover.wav", "defeat", -9.0, &GameOver, 0.05},
      {"click_ui.wav", "a button is pressed", -10.0, &ClickUI, 0.005},
      {"open_ui.wav", "the upgrade tabs open", -9.0, &OpenUI},
      {"star_pop.wav", "a star appears (pitch rising each time)", -8.0, &StarPop, 0.02},
      {"win.wav", "a stage is won", -5.0, &Win, 0.05},
      {"warning.wav", "a message is shown", -14.0, &Warning},
      {"giant_full.wav", "the energy bar is full", -10.0, &GiantFull, 0.03},
      {"coin.wav", "coins are added", -10.0, &Coin, 0.02},
  };
  return all;
}

engine::PcmSound Render(const Effect& effect) {
  Signal s = effect.make();
  Finish(s, effect.peakDb, effect.fadeOut);
  return ToPcm(s);
}

}  // namespace synth
