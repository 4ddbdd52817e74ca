#pragma once
// AudioClip: a sound as shared data (asset kind "sound"), named in templates by its path under
// data/ ("sounds/coin.wav"). It holds the samples only; each audio system uploads them to its
// own device when the clip is first played there, so clips load the same with or without sound.

#include <memory>
#include <string>

#include "engine/anim/AssetRefField.h"  // AssetRef<AudioClip> fields in templates
#include "engine/assets/AssetStore.h"
#include "engine/audio/WavFile.h"

namespace engine {

class AudioClip {
 public:
  static constexpr const char* kAssetKind = "sound";

  AudioClip(std::string name, PcmSound sound);

  /// Loads a WAVE file by data path, through the shared asset cache.
  static AssetRef<AudioClip> Load(const std::string& dataPath, std::string& error);
  /// A clip made in code (tests, generated sounds).
  static AssetRef<AudioClip> FromSound(std::string name, PcmSound sound);

  /// The file name without folder and extension ("coin" for "sounds/coin.wav").
  const std::string& name() const { return name_; }
  const PcmSound& sound() const { return sound_; }
  int channels() const { return sound_.channels; }
  int frequency() const { return sound_.sampleRate; }
  double length() const { return sound_.seconds(); }

 private:
  std::string name_;
  PcmSound sound_;
};

}  // namespace engine
