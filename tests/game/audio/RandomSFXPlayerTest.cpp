/*
 * Tests that enabling a unit starts one randomly chosen entry of a clip list, that a stored
 * setting can silence it, and that an entry can impose its own settings on the source. The fixture
 * listens to the audio system and appends the clip name of each sound played to plays, which the
 * tests then count or compare. Enabling is the trigger, so the setting and the clips must be in
 * place before Unit is called.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/audio/RandomSFXPlayer.h"
#include "support/LoopbackAudio.h"

using namespace engine;

namespace {

struct RandomFixture : AudioSceneFixture {
  RandomFixture() {
    scene.SetService<Prefs>(&prefs);
    data = &scene.CreateObject("Grunts").AddComponent<RandomSFXData>();
    scene.System<AudioSystem>().played.Connect([this](const SoundPlayed& p) { plays.push_back(std::string(p.clip)); });
  }
  void AddClips(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      ClipStructure c;
      c.clip = ToneClip(n, 400, 0.2);
      data->clips.push_back(c);
    }
  }
  /// A unit as designers build one: an inactive object with a source and a player, then enabled.
  SceneObject& Unit(bool withPlayerSource = false) {
    SceneObject& unit = scene.CreateObject("Unit");
    // The parts are added while the object is inactive, so the first enable finds the clip list
    // already assigned to the player.
    unit.SetActive(false);
    auto& source = unit.AddComponent<AudioSource>();
    // Leaves starting the sound to the player, so that the recorded plays show its choice alone.
    source.playOnAwake = false;
    auto& player = unit.AddComponent<RandomSFXPlayer>();
    player.randomSFXData = data;
    if (withPlayerSource) player.audioSource = &source;
    unit.SetActive(true);
    return unit;
  }
  Prefs prefs;  // in memory
  RandomSFXData* data = nullptr;
  std::vector<std::string> plays;
};

}  // namespace

TEST(RandomSFXPlayer, PlaysOnEnableOnlyWithSoundOnAndSomethingToPlay) {
  struct Case {
    const char* what;
    std::optional<int> sfx;  // the stored "SFX" setting; none: never stored
    bool clips;
    bool plays;
  };
  const Case cases[] = {
      {"never stored counts as on", std::nullopt, true, true},
      {"on", 1, true, true},
      {"any non-zero is on", 7, true, true},
      {"off", 0, true, false},
      {"empty list", 1, false, false},
  };
  for (const Case& c : cases) {
    RandomFixture f;
    // An absent key and a stored 0 are different cases: the first leaves sound on, the second
    // turns it off.
    if (c.sfx) f.prefs.SetInt("SFX", *c.sfx);
    if (c.clips) f.AddClips({"grunt"});
    SceneObject& unit = f.Unit();
    EXPECT_EQ(f.plays.size(), c.plays ? 1u : 0u) << c.what;
    EXPECT_EQ(unit.GetComponent<AudioSource>()->voiceCount(), c.plays ? 1 : 0) << c.what;
    EXPECT_EQ(unit.GetComponent<RandomSFXPlayer>()->audioSource.get(), unit.GetComponent<AudioSource>())
        << c.what << ": the object's own source is taken when none is set";
  }
}

TEST(RandomSFXPlayer, EachEnableChoosesAnEntryAtRandomAndRestartsTheSource) {
  RandomFixture f;
  f.AddClips({"a", "b", "c"});
  SceneObject& unit = f.Unit();
  // Unit already enabled the object once, so 59 more rounds make the 60 plays expected below.
  for (int i = 0; i < 59; ++i) {
    unit.SetActive(false);
    unit.SetActive(true);
  }
  std::map<std::string, int> counts;
  for (const auto& p : f.plays) ++counts[p];
  EXPECT_EQ(f.plays.size(), 60u);
  // An even choice gives about 20 plays each, with a standard deviation near 3.7. A floor of 8
  // lies more than three deviations lower, so a fair draw rarely fails, while an entry that is
  // left out does.
  for (const char* n : {"a", "b", "c"}) EXPECT_GE(counts[n], 8) << n;
  // The clips last 0.2 s and no frame runs between the enables, so stacked plays would show up as
  // many voices at once.
  EXPECT_EQ(unit.GetComponent<AudioSource>()->voiceCount(), 1) << "played as the source's clip, not stacked";
}

TEST(RandomSFXData, OverridesApplyTheEntrysSettingsBeforePlaying) {
  RandomFixture f;
  ClipStructure c;
  c.clip = ToneClip("roar", 200, 0.5);
  c.overrideSettings = true;
  c.loop = true;
  c.volume = 0.3f;
  c.pitch = 0.9f;
  c.spatialBlend = 1.0f;
  c.spread = 45.0f;
  c.minDistance = 2.0f;
  c.maxDistance = 30.0f;
  c.priority = 10;
  // With a single entry the random choice is certain, so the exact values can be checked.
  f.data->clips = {c};
  auto& source = f.scene.CreateObject("Speaker").AddComponent<AudioSource>();
  f.data->PlayRandom(source, true);
  EXPECT_EQ(source.clip, c.clip);
  EXPECT_TRUE(source.loop);
  EXPECT_FLOAT_EQ(source.volume, 0.3f);
  EXPECT_FLOAT_EQ(source.pitch, 0.9f);
  EXPECT_FLOAT_EQ(source.spatialBlend, 1.0f);
  EXPECT_FLOAT_EQ(source.spread, 45.0f);
  EXPECT_FLOAT_EQ(source.minDistance, 2.0f);
  EXPECT_FLOAT_EQ(source.maxDistance, 30.0f);
  EXPECT_EQ(source.priority, 10);
  EXPECT_EQ(f.plays, std::vector<std::string>{"roar"});

  // Without the override the source keeps its own settings.
  f.data->clips[0].overrideSettings = false;
  // Differs from the entry's 0.3, so a setting copied despite the switch would show.
  source.volume = 1.0f;
  f.data->PlayIndex(source, 0, false);
  EXPECT_FLOAT_EQ(source.volume, 1.0f);

  LogCapture log;
  // The list has one entry, so 1 is just past the end and -1 just before the start. Both warn and
  // play nothing, which leaves the two plays made above.
  f.data->PlayIndex(source, 1, false);
  f.data->PlayIndex(source, -1, true);
  EXPECT_EQ(log.Count("no clip", LogLevel::Warning), 2);
  EXPECT_EQ(f.plays.size(), 2u);
}
