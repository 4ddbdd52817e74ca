/*
 * Plays generated tones through an AudioSource and judges the result by the rendered output, the
 * voice counts and the reported plays. AudioFixture supplies one source and writes each
 * SoundPlayed event down as a short string, while Listen renders frames whose channels are
 * measured with PeakOf and ToneLevel. Channel 0 is left and channel 1 is right. Changed settings
 * need a frame to settle before the output is measured. The last test uses a plain scene with no
 * device, where plays are reported but nothing rings.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/platform/Telemetry.h"
#include "support/LoopbackAudio.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// A scene with one source and a list of what was reported as played. An entry reads clip name,
// then "once" or "clip", then "muted" if it applies, as in "beep once muted".
struct AudioFixture : AudioSceneFixture {
  AudioFixture() {
    source = &scene.CreateObject("Speaker").AddComponent<AudioSource>();
    // The handler captures this, so the fixture has to stay where it was built while the scene can
    // still report plays.
    scene.System<AudioSystem>().played.Connect([this](const SoundPlayed& p) {
      plays.push_back(std::string(p.clip) + (p.oneShot ? " once" : " clip") + (p.muted ? " muted" : ""));
    });
  }
  AudioSource* source = nullptr;
  std::vector<std::string> plays;
};

}  // namespace

TEST(AudioSource, OneShotsOverlapAndTheLatestSettingsApplyToAllThatRing) {
  AudioFixture f;
  auto low = ToneClip("low", 500, 1.0), high = ToneClip("high", 700, 1.0);
  f.source->PlayOneShot(low);
  auto before = f.Listen(5);
  EXPECT_GT(ToneLevel(before, 0, 500), 0.1);

  // Pitch 2 doubles every frequency of the source: the 500 Hz tone moves to 1000 and the 700 Hz
  // tone to 1400, which are the levels measured below.
  f.source->pitch = 2.0f;
  f.source->panStereo = 1.0f;
  f.source->PlayOneShot(high);
  f.Frames(1);  // OpenAL glides to new settings over a few milliseconds
  auto after = f.Listen(10);
  EXPECT_EQ(f.source->voiceCount(), 2);
  EXPECT_GT(ToneLevel(after, 1, 1000), 0.1) << "the first sound, an octave up";
  EXPECT_GT(ToneLevel(after, 1, 1400), 0.1) << "the second sound";
  EXPECT_LT(ToneLevel(after, 1, 500), 0.01) << "nothing is left at the first sound's old pitch";
  EXPECT_LT(PeakOf(after, 0), 0.01) << "both moved fully right";
  EXPECT_EQ(f.plays, (std::vector<std::string>{"low once", "high once"}));
}

TEST(AudioSource, MuteAndVolumeReachRingingSoundsByTheEndOfTheFrame) {
  AudioFixture f;
  f.source->clip = ToneClip("hum", 440, 2.0);
  f.source->Play();
  // The peak at full volume is the yardstick for the quieter one, so the test does not depend on
  // an absolute output level.
  const float full = PeakOf(f.Listen(5), 0);
  EXPECT_GT(full, 0.1f);

  // The frame of each change is skipped: OpenAL glides to a new gain.
  f.source->volume = 0.25f;
  f.Frames(1);
  // A quarter of the full peak is expected, give or take 3% of the full peak.
  EXPECT_NEAR(PeakOf(f.Listen(5), 0), full * 0.25f, full * 0.03f);

  f.source->mute = true;
  f.Frames(1);
  // Muting must give exact silence, not merely a very low level.
  EXPECT_EQ(PeakOf(f.Listen(5), 0), 0.0f);
  EXPECT_EQ(f.source->voiceCount(), 1) << "a muted sound keeps running";
}

TEST(AudioSource, AMutedOneShotRendersSilenceButIsStillReported) {
  AudioFixture f;
  f.source->mute = true;
  f.source->PlayOneShot(ToneClip("beep", 880, 0.2));
  const auto out = f.Listen(5);
  EXPECT_EQ(PeakOf(out, 0) + PeakOf(out, 1), 0.0f);
  EXPECT_EQ(f.plays, std::vector<std::string>{"beep once muted"});
}

TEST(AudioSource, PanPlacesFlatSoundsBetweenTheChannels) {
  struct Case {
    float pan;
    bool left, right;
  };
  for (Case c : {Case{-1, true, false}, Case{0, true, true}, Case{1, false, true}}) {
    // A new fixture for each pan keeps the previous tone from ringing into this measurement.
    AudioFixture f;
    f.source->panStereo = c.pan;
    f.source->PlayOneShot(ToneClip("tone", 600, 0.5));
    const auto out = f.Listen(5);
    EXPECT_EQ(PeakOf(out, 0) > 0.05f, c.left) << "pan " << c.pan;
    EXPECT_EQ(PeakOf(out, 1) > 0.05f, c.right) << "pan " << c.pan;
    if (c.pan == 0) {
      // In the centre both sides must be equally loud, not just both audible.
      EXPECT_NEAR(PeakOf(out, 0), PeakOf(out, 1), 1e-4f);
    }
  }
}

TEST(AudioSource, FinishedSoundsGiveTheirVoicesBackAndLoopsGoOn) {
  AudioFixture f;
  AudioSystem& system = f.scene.System<AudioSystem>();
  f.source->PlayOneShot(ToneClip("short", 500, 0.1));
  f.source->PlayOneShot(ToneClip("short2", 500, 0.1));
  EXPECT_EQ(system.voicesInUse(), 2);
  // Twice the length of the 0.1 s clips, so both have ended and their voices must be free again.
  f.Frames(10);  // 0.2 s
  EXPECT_EQ(system.voicesInUse(), 0);
  EXPECT_FALSE(f.source->isPlaying());

  f.source->clip = ToneClip("loop", 500, 0.1);
  f.source->loop = true;
  f.source->Play();
  // 25 frames of 0.02 s make 0.5 s, five times the 0.1 s clip.
  EXPECT_GT(PeakOf(f.Listen(25), 0), 0.1f) << "still sounding after five lengths of its clip";
  f.source->Play();
  EXPECT_EQ(f.source->voiceCount(), 1) << "Play restarts the clip instead of adding one";
  f.source->Stop();
  EXPECT_EQ(system.voicesInUse(), 0);
  EXPECT_EQ(PeakOf(f.Listen(2), 0), 0.0f);
}

TEST(AudioSource, OneSourceRingsAtMostItsLimitDroppingTheOldestOneShot) {
  AudioFixture f;
  auto clip = ToneClip("tick", 500, 1.0);
  // Starts four sounds more than the limit; the clip lasts a second and no frame runs, so none can
  // end by itself.
  for (int i = 0; i < AudioSource::kMaxVoices + 4; ++i) f.source->PlayOneShot(clip);
  EXPECT_EQ(f.source->voiceCount(), AudioSource::kMaxVoices);
  // The system's count must agree, or the dropped sounds would still hold voices.
  EXPECT_EQ(f.scene.System<AudioSystem>().voicesInUse(), AudioSource::kMaxVoices);
}

TEST(AudioSource, DisablingOrDestroyingTheSourceStopsItsSounds) {
  AudioFixture f;
  auto clip = ToneClip("hum", 440, 2.0);
  f.source->PlayOneShot(clip);
  f.source->gameObject().SetActive(false);
  // Checked without running a frame: deactivating the object stops its sounds at once.
  EXPECT_EQ(f.source->voiceCount(), 0);
  EXPECT_EQ(PeakOf(f.Listen(3), 0), 0.0f);

  LogCapture log;
  f.source->PlayOneShot(clip);
  EXPECT_EQ(log.Count("cannot play while it is disabled", LogLevel::Warning), 1);
  // The one entry is the play from before the object was switched off.
  EXPECT_TRUE(f.plays.size() == 1) << "a refused sound is not reported as played";

  f.source->gameObject().SetActive(true);
  f.source->PlayOneShot(clip);
  // Destruction takes effect at the end of the frame, so a frame runs first. After that f.source
  // points to a dead component, and the count is asked of the system instead.
  f.scene.Destroy(f.source->gameObject());
  f.Frames(1);
  EXPECT_EQ(f.scene.System<AudioSystem>().voicesInUse(), 0);
}

TEST(AudioSource, PlayOnAwakePlaysTheClipWhenEnabled) {
  AudioFixture f;
  auto& obj = f.scene.CreateObject("Ambience");
  // The object is inactive while the source is set up. Added to an active object, the source would
  // be enabled before it had a clip to play.
  obj.SetActive(false);
  auto& src = obj.AddComponent<AudioSource>();
  src.clip = ToneClip("wind", 300, 1.0);
  obj.SetActive(true);
  EXPECT_EQ(src.voiceCount(), 1);
  EXPECT_EQ(f.plays, std::vector<std::string>{"wind clip"});
}

TEST(AudioSource, PositionalSoundsFadeWithDistanceFromTheListener) {
  AudioFixture f;
  auto& ears = f.scene.CreateObject("Camera");
  ears.AddComponent<AudioListener>();
  // One unit away is exactly minDistance, where the sound is not yet weakened. At 8 units the gain
  // falls to 1/8, hence the expected ratio.
  ears.transform().SetPosition({0, 0, -1});
  f.source->spatialBlend = 1.0f;
  f.source->minDistance = 1.0f;
  f.source->maxDistance = 100.0f;
  f.source->PlayOneShot(ToneClip("hum", 440, 2.0));
  f.Frames(1);
  const float near = PeakOf(f.Listen(5), 0);
  ears.transform().SetPosition({0, 0, -8});
  f.Frames(1);
  const float far = PeakOf(f.Listen(5), 0);
  EXPECT_GT(near, 0.05f);
  EXPECT_NEAR(far / near, 1.0f / 8.0f, 0.02f) << "inverse distance from the minimum distance on";

  // To the listener's right (+x, the scene being left-handed) it sounds on the right.
  ears.transform().SetPosition({-2, 0, 0});
  f.Frames(1);
  const auto side = f.Listen(5);
  // The listener now stands at x = -2 with the source on its right, so the right channel must be
  // more than four times as loud as the left.
  EXPECT_GT(PeakOf(side, 1), 4 * PeakOf(side, 0));
}

TEST(AudioSource, WithoutADeviceSoundsAreReportedAndNothingComplains) {
  // SceneFixture, unlike the fixture above, attaches no loopback device.
  SceneFixture f;
  LogCapture log;
  std::vector<Json> events;
  // The connection number is kept because Telemetry::Events() is reached without the scene and the
  // handler refers to a local vector.
  const int connection = Telemetry::Events().Connect([&](const Json& e) { events.push_back(e); });
  auto& src = f.scene.CreateObject("Speaker").AddComponent<AudioSource>();
  int reported = 0;
  f.scene.System<AudioSystem>().played.Connect([&](const SoundPlayed& p) {
    ++reported;
    EXPECT_EQ(p.source, "Speaker");
    EXPECT_FLOAT_EQ(p.volume, 0.5f);
  });
  src.PlayOneShot(ToneClip("beep", 880, 0.2), 0.5f);
  f.Frames(3);
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(log.CountAtLeast(LogLevel::Warning), 0);
  // Disconnects before the ASSERT below, which returns from the test when it fails and would leave
  // a handler pointing at a dead vector.
  Telemetry::Events().Disconnect(connection);
  ASSERT_EQ(events.size(), 1u) << "the trace hears it too";
  EXPECT_EQ(events[0]["type"], "sound");
  EXPECT_EQ(events[0]["clip"], "beep");
  EXPECT_EQ(events[0]["source"], "Speaker");
  EXPECT_EQ(events[0]["oneShot"], true);
}
