/*
 * Checks the audio manager from two sides: the settings it leaves on its effect and music sources,
 * and the sound that is actually rendered. The fixture records each play the audio system
 * announces, while the loopback output is measured for peaks and for single tones. Most tests turn
 * the sound switch on first, because a new manager starts silent.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "game/audio/AudioManager.h"
#include "support/LoopbackAudio.h"

using namespace engine;

namespace {

struct ManagerFixture : AudioSceneFixture {
  ManagerFixture() {
    manager = &scene.CreateObject("AudioManager").AddComponent<AudioManager>();
    // Copies the clip's name into a string of its own, so a record stays valid after the signal
    // returns.
    scene.System<AudioSystem>().played.Connect(
        [this](const SoundPlayed& p) { plays.push_back({std::string(p.clip), p.volume, p.muted}); });
  }
  static SoundClass Sound(AssetRef<AudioClip> clip, float volume = 1.0f, float pan = 0.0f) {
    SoundClass s;
    s.Clip = std::move(clip);
    s.Volume = volume;
    s.SoundChanel = pan;
    return s;
  }
  struct Played {
    std::string clip;
    float volume;
    bool muted;
  };
  AudioManager* manager = nullptr;
  std::vector<Played> plays;
};

}  // namespace

TEST(AudioManager, MakesAFlatEffectSourceAndALoopingMusicSourceAndTheFirstIsTheInstance) {
  ManagerFixture f;
  ASSERT_TRUE(f.manager->sfxPlayer && f.manager->musicPlayer);
  EXPECT_EQ(f.manager->sfxPlayer->gameObject().name(), "SFX Player");
  EXPECT_EQ(f.manager->musicPlayer->gameObject().name(), "Music Player");
  EXPECT_EQ(f.manager->sfxPlayer->transform().parent(), &f.manager->transform());
  EXPECT_FALSE(f.manager->sfxPlayer->loop);
  EXPECT_TRUE(f.manager->musicPlayer->loop);
  for (AudioSource* s : {f.manager->sfxPlayer.get(), f.manager->musicPlayer.get()}) {
    EXPECT_EQ(s->spatialBlend, 0.0f);
    EXPECT_EQ(s->volume, 1.0f);
    EXPECT_FALSE(s->isPlaying());
  }
  EXPECT_FALSE(f.manager->_isSoundOn) << "silent until the interface sets the switch";
  EXPECT_STREQ(AudioManager::MUSICKEY, "SFX");

  EXPECT_EQ(AudioManager::instance.get(), f.manager);
  // Created while the first manager is alive, so the instance must not move to it. Once the first
  // is destroyed the instance is empty, although this one still exists: the role is not handed on.
  auto& second = f.scene.CreateObject("AudioManager (2)").AddComponent<AudioManager>();
  EXPECT_EQ(AudioManager::instance.get(), f.manager) << "a later manager is never the instance";
  f.scene.Destroy(f.manager->gameObject());
  f.Frames(1);
  EXPECT_FALSE(AudioManager::instance);
  (void)second;
}

TEST(AudioManager, WithTheSwitchOffAnEffectSetsTheSourceButRendersSilence) {
  ManagerFixture f;
  f.manager->MasterSound = 0.8f;
  f.manager->ChangeState(false);
  const SoundClass coin = ManagerFixture::Sound(ToneClip("coin", 900, 0.5), 0.5f, 0.3f);
  f.manager->PlaySFX(coin, 1.2f);

  AudioSource& sfx = *f.manager->sfxPlayer;
  EXPECT_EQ(sfx.clip, coin.Clip);
  EXPECT_TRUE(sfx.mute);
  // The master level times the clip's own volume: 0.8 * 0.5 = 0.4. It is set even though the
  // source is muted.
  EXPECT_FLOAT_EQ(sfx.volume, 0.4f);
  EXPECT_FLOAT_EQ(sfx.pitch, 1.2f);
  EXPECT_FLOAT_EQ(sfx.panStereo, 0.3f);
  const auto out = f.Listen(10);
  // Peaks are not negative, so a sum of zero means that both channels are silent.
  EXPECT_EQ(PeakOf(out, 0) + PeakOf(out, 1), 0.0f);
  ASSERT_EQ(f.plays.size(), 1u);
  EXPECT_EQ(f.plays[0].clip, "coin");
  EXPECT_TRUE(f.plays[0].muted);
  EXPECT_EQ(f.plays[0].volume, 0.0f) << "the one-shot's volume scale is 0 with the switch off";

  f.manager->ChangeState(true);
  // The effect source picks up the switch only when an effect is played, so this call is what
  // unmutes it.
  f.manager->PlaySFX(coin, 1.0f);
  EXPECT_FALSE(sfx.mute);
  EXPECT_GT(PeakOf(f.Listen(5), 0), 0.05f);
}

TEST(AudioManager, TwoFastEffectsOverlapAndTheSecondCallsPitchAndPanApplyToBoth) {
  ManagerFixture f;
  f.manager->ChangeState(true);
  f.manager->PlaySFX(ManagerFixture::Sound(ToneClip("first", 500, 1.0)), 1.0f);
  const auto alone = f.Listen(3);
  EXPECT_GT(ToneLevel(alone, 1, 500), 0.05);

  // Both effects share one source, so its pitch and pan belong to the source and not to each
  // sound. This call therefore also changes the first effect, which is still playing.
  f.manager->PlaySFX(ManagerFixture::Sound(ToneClip("second", 700, 1.0), 1.0f, -1.0f), 2.0f);
  f.Frames(1);  // OpenAL glides to the new settings
  const auto both = f.Listen(10);
  EXPECT_EQ(f.manager->sfxPlayer->voiceCount(), 2);
  // Pitch 2 doubles each tone: 500 Hz becomes 1000 Hz and 700 Hz becomes 1400 Hz. Almost nothing
  // may remain at 500 Hz, or the first effect would have kept its old pitch.
  EXPECT_GT(ToneLevel(both, 0, 1000), 0.05) << "the first effect, re-pitched by the second call";
  EXPECT_GT(ToneLevel(both, 0, 1400), 0.05) << "the second effect";
  EXPECT_LT(ToneLevel(both, 0, 500), 0.005);
  EXPECT_LT(PeakOf(both, 1), 0.005f) << "both panned fully left";
}

TEST(AudioManager, MusicFollowsTheSwitchAtOnceAndEffectsAtTheirNextCall) {
  ManagerFixture f;
  f.manager->ChangeState(true);
  SoundClass song = ManagerFixture::Sound(ToneClip("song", 330, 0.2), 0.5f);
  song.Loop = true;
  song.Pitch = 1.5f;
  f.manager->PlayMusic(song);
  AudioSource& music = *f.manager->musicPlayer;
  EXPECT_TRUE(music.loop);
  EXPECT_FLOAT_EQ(music.pitch, 1.5f);
  EXPECT_FLOAT_EQ(music.volume, 0.5f);
  // At pitch 1.5 the 0.2 s clip lasts only about 0.13 s, so sound after that depends on the loop.
  EXPECT_GT(PeakOf(f.Listen(20), 0), 0.05f) << "looping past the clip's length";

  f.manager->ChangeState(false);
  EXPECT_TRUE(music.mute);
  EXPECT_FALSE(f.manager->sfxPlayer->mute) << "the effect source waits for the next effect";
  // Lets a frame pass so that the mute reaches the output before silence is measured.
  f.Frames(1);
  EXPECT_EQ(PeakOf(f.Listen(5), 0), 0.0f);
  f.manager->ChangeState(true);
  EXPECT_FALSE(music.mute);
}

TEST(AudioManager, AnEffectWithoutAClipOrWithoutItsSourcePlaysNothing) {
  ManagerFixture f;
  f.manager->ChangeState(true);
  // A default SoundClass holds no clip, and the manager must return without announcing a play.
  f.manager->PlaySFX(SoundClass{}, 1.0f);
  EXPECT_TRUE(f.plays.empty());
  f.scene.Destroy(f.manager->sfxPlayer->gameObject());
  // After this frame the source is gone while the manager lives on, so PlaySFX has to cope with a
  // missing player.
  f.Frames(1);
  f.manager->PlaySFX(ManagerFixture::Sound(ToneClip("beep", 800, 0.1)), 1.0f);  // no crash, no sound
  EXPECT_TRUE(f.plays.empty());
}
