/*
 * Checks how clips are found, shared and refused by data path, and how a source behaves once its
 * sound device is gone. The loading test writes small files into a temporary data root, which
 * TempDataRoot swaps in for the lifetime of the test. The device test destroys a loopback device
 * while its scene is still running and then plays again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "support/LoopbackAudio.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// A data folder of its own for the test; the shared one comes back afterwards.
struct TempDataRoot {
  fs::path dir;
  // Read before the constructor body changes the root, so it holds the value to restore.
  std::string previous = AssetStore::DataRoot();
  TempDataRoot() {
    // mkdtemp replaces the X's in place, so it needs a writable array rather than a pointer to a
    // literal.
    char tmpl[] = "/tmp/hordeway-clips-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "sounds");
    AssetStore::SetDataRoot(dir.string());
  }
  ~TempDataRoot() {
    AssetStore::SetDataRoot(previous);
    // The error_code overload reports trouble instead of throwing, which would end the program
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
}  // namespace

TEST(AudioClip, LoadsOnceByDataPathAndNamesItselfAfterTheFile) {
  TempDataRoot data;
  PcmSound pcm;
  pcm.samples = {0, 1000, -1000, 0};
  std::string error;
  ASSERT_TRUE(WriteWavFile((data.dir / "sounds/coin.wav").string(), pcm, error)) << error;
  // The explicit length of 12 is needed because the literal contains zero bytes, at the first of
  // which a plain conversion would stop.
  std::ofstream(data.dir / "sounds/empty.wav", std::ios::binary) << std::string("RIFF\x04\0\0\0WAVE", 12);

  AssetRef<AudioClip> a = AudioClip::Load("sounds/coin.wav", error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->name(), "coin");
  EXPECT_EQ(a.path(), "sounds/coin.wav");
  EXPECT_EQ(a->sound().samples, pcm.samples);
  EXPECT_EQ(AudioClip::Load("sounds/coin.wav", error).get(), a.get()) << "one clip shared by every user";

  struct Bad {
    const char* path;
    const char* error;
  };
  for (Bad b : {Bad{"sounds/missing.wav", "missing.wav: cannot be opened"}, Bad{"../coin.wav", "leaves the data folder"},
                Bad{"sounds/empty.wav", "empty.wav: no format chunk"}}) {
    // Without this a message left by the previous case could satisfy the check.
    error.clear();
    EXPECT_FALSE(AudioClip::Load(b.path, error)) << b.path;
    EXPECT_NE(error.find(b.error), std::string::npos) << b.path << ": " << error;
  }
}

TEST(AudioDevice, ClosingBeforeTheSceneLeavesTheSceneSilentNotBroken) {
  // Held by pointer so it can go first; as a plain local declared before the fixture it would
  // outlive the scene.
  auto audio = std::make_unique<LoopbackAudio>();
  SceneFixture f;
  audio->Attach(f.scene);
  auto& src = f.scene.CreateObject("Speaker").AddComponent<AudioSource>();
  src.PlayOneShot(ToneClip("hum", 440, 1.0));
  f.Frames(1);
  {
    LogCapture log;
    audio.reset();
    EXPECT_EQ(log.Count("sound device closed", LogLevel::Warning), 1);
  }
  f.scene.SetService<AudioDevice>(nullptr);
  EXPECT_EQ(src.voiceCount(), 0);
  src.PlayOneShot(ToneClip("hum", 440, 1.0));
  f.Frames(2);
  EXPECT_FALSE(src.isPlaying());
}
