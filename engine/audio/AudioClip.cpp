/*
 * Turns a WAVE file into a shared clip. A loader registered with the asset store under the clip's
 * kind reads and checks the file; Load asks the store for the path and casts the untyped result
 * back. FromSound bypasses the store, so its reference carries an empty path.
 */
#include "engine/audio/AudioClip.h"

#include <filesystem>

namespace engine {
namespace {

std::shared_ptr<void> LoadClipAsset(const std::string& path, std::string& error) {
  const std::string file = AssetStore::ResolvePath(path, error);
  if (file.empty()) return nullptr;
  PcmSound sound;
  if (!ReadWavFile(file, sound, error)) return nullptr;
  if (sound.samples.empty()) {
    error = file + ": the sound has no samples";
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::filesystem::path(path).stem().string(), std::move(sound));
}

// Static initialisation does the registering; the comma expression yields true whatever
// RegisterKind returns.
[[maybe_unused]] const bool registered = (AssetStore::RegisterKind(AudioClip::kAssetKind, &LoadClipAsset), true);

}  // namespace

AudioClip::AudioClip(std::string name, PcmSound sound) : name_(std::move(name)), sound_(std::move(sound)) {}

AssetRef<AudioClip> AudioClip::Load(const std::string& dataPath, std::string& error) {
  std::shared_ptr<void> asset = AssetStore::Load(kAssetKind, dataPath, error);
  if (!asset) return {};
  // The cast relies on LoadClipAsset, which makes nothing but AudioClip objects for this kind.
  return AssetRef<AudioClip>(std::static_pointer_cast<AudioClip>(asset), dataPath);
}

AssetRef<AudioClip> AudioClip::FromSound(std::string name, PcmSound sound) {
  return AssetRef<AudioClip>(std::make_shared<AudioClip>(std::move(name), std::move(sound)), "");
}

}  // namespace engine
