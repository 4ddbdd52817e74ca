/*
 * Checks the shipped audio data rather than playback: one test loads the manager's JSON template
 * through its field loaders and looks at the clips and volumes it ends up with, the other measures
 * the WAV files in the sounds folder. LoadManagerTemplate builds the prototype and hands out a
 * pointer into it, so a test must hold the returned object for as long as it uses the manager.
 * Measure reduces a sound to a few levels that the second test compares with limits. Both tests
 * read from the asset store's data root and need the real data there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/assets/AssetStore.h"
#include "game/audio/AudioManager.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Field values of the manager's template, loaded the way the template loader loads them.
class AssetsOnly : public FieldLoadContext {
 public:
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string& error) override {
    error = "no templates here";
    return nullptr;
  }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override {
    return AssetStore::Load(kind, path, error);
  }
};

// The manager pointer refers to a component owned by the returned prototype. ASSERT cannot be used
// in a function that returns a value, so a bad key or value is recorded as a failure and the loop
// carries on with the rest.
std::unique_ptr<SceneObject> LoadManagerTemplate(AudioManager*& manager) {
  const fs::path file = fs::path(AssetStore::DataRoot()) / "sounds/audio_manager.json";
  std::ifstream in(file);
  EXPECT_TRUE(in) << file;
  const Json root = Json::parse(in);
  auto proto = SceneObject::CreatePrototype(root.at("name").get<std::string>());
  manager = &proto->AddComponent<AudioManager>();
  AssetsOnly ctx;
  for (const Json& entry : root.at("components")) {
    EXPECT_EQ(entry.at("type").get<std::string>(), "AudioManager");
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() == "type") continue;
      const FieldInfo* field = AudioManager::StaticType().FindField(it.key());
      EXPECT_NE(field, nullptr) << it.key();
      // The unknown key is already reported; skipping it avoids calling through a null field.
      if (!field) continue;
      std::string error;
      EXPECT_TRUE(field->load(static_cast<Object*>(manager), it.value(), ctx, error)) << it.key() << error;
    }
  }
  return proto;
}

// Apart from the length in seconds these are fractions of full scale; the mean keeps its sign, the
// others are magnitudes.
struct Levels {
  double seconds, peak, mean, edgeStart, tailRms;
};

// Expects a sound with samples and at least 5 ms long: the mean divides by the sample count and
// the tail loop starts at the size minus the tail.
Levels Measure(const PcmSound& s) {
  Levels l{s.seconds(), 0, 0, 0, 0};
  for (int16_t v : s.samples) {
    l.peak = std::max(l.peak, std::abs(v / 32768.0));
    l.mean += v / 32768.0;
  }
  l.mean /= static_cast<double>(s.samples.size());
  l.edgeStart = std::abs(s.samples.front() / 32768.0);
  // At 44100 Hz this is 220 samples. It counts samples, not frames, so it spans 5 ms only for a
  // mono sound.
  const size_t tail = static_cast<size_t>(s.sampleRate / 200);  // the last 5 ms
  double sq = 0;
  for (size_t i = s.samples.size() - tail; i < s.samples.size(); ++i) sq += std::pow(s.samples[i] / 32768.0, 2);
  l.tailRms = std::sqrt(sq / static_cast<double>(tail));
  return l;
}

}  // namespace

TEST(AudioManagerTemplate, FillsEveryEffectWithAShippedSound) {
  AudioManager* manager = nullptr;
  auto proto = LoadManagerTemplate(manager);
  ASSERT_TRUE(manager);
  const SFXClass& sfx = manager->SFX;
  // Has to stop the test, because the table below takes the addresses of entries 0 and 1.
  ASSERT_GE(sfx.shoot.size(), 2u) << "the cannon picks entry 0 or 1";
  const std::pair<const char*, const SoundClass*> effects[] = {
      {"shoot[0]", &sfx.shoot[0]}, {"shoot[1]", &sfx.shoot[1]}, {"explosion", &sfx.explosion},
      {"gameover", &sfx.gameover}, {"clickUI", &sfx.clickUI},   {"openUI", &sfx.openUI},
      {"starPop", &sfx.starPop},   {"win", &sfx.win},           {"warning", &sfx.warning},
      {"giantFull", &sfx.giantFull}, {"coinDling", &sfx.coinDling},
  };
  // Clips are told apart by pointer, so two effects that share one clip object make the set
  // smaller than the table.
  std::set<const AudioClip*> distinct;
  for (const auto& [name, sound] : effects) {
    ASSERT_TRUE(sound->Clip) << name;
    EXPECT_GT(sound->Volume * manager->MasterSound, 0.0f) << name;
    EXPECT_LE(sound->Volume * manager->MasterSound, 1.0f) << name;
    distinct.insert(sound->Clip.get());
  }
  EXPECT_EQ(distinct.size(), std::size(effects)) << "every effect has a sound of its own";
  EXPECT_NE(sfx.shoot[0].Clip, sfx.shoot[1].Clip);
}

TEST(SoundEffects, AreShortCleanAndWellBelowClipping) {
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(AssetStore::DataRoot()) / "sounds")) {
    if (entry.path().extension() != ".wav") continue;
    ++checked;
    const std::string name = entry.path().filename().string();
    PcmSound s;
    std::string error;
    ASSERT_TRUE(ReadWavFile(entry.path().string(), s, error)) << error;
    EXPECT_EQ(s.channels, 1) << name << ": mono, so flat effects can be panned";
    EXPECT_EQ(s.sampleRate, 44100) << name;
    const Levels l = Measure(s);
    EXPECT_GE(l.seconds, 0.03) << name;
    EXPECT_LE(l.seconds, 1.5) << name;
    // A limit of -1 dB is a peak of about 0.89 and -20 dB is 0.1. A silent file has a peak of 0,
    // whose logarithm is minus infinity, so it passes here and fails the next check.
    EXPECT_LE(20 * std::log10(l.peak), -1.0) << name << ": headroom for overlapping effects";
    EXPECT_GE(20 * std::log10(l.peak), -20.0) << name << ": loud enough to hear";
    EXPECT_LT(std::abs(l.mean), 1e-3) << name << ": no DC offset";
    EXPECT_LT(l.edgeStart, 1e-3) << name << ": starts from silence";
    EXPECT_LT(l.tailRms, 0.01 * l.peak) << name << ": fades out instead of stopping with a click";
  }
  // Without this an empty folder would pass, since the loop would check nothing. The template test
  // lists 11 effects, each with its own clip.
  EXPECT_GE(checked, 11u);
}
