#pragma once
// The render asset kinds ("mesh", "material", "texture", "font", registered by RenderAssets.cpp),
// asset fields for the render components, and loading an asset from code.
// Templates write an asset as its path under data/ or a built-in name such as "box".

#include <memory>
#include <string>

#include "engine/anim/AssetRefField.h"
#include "engine/assets/AssetStore.h"

namespace engine {

void LogAssetError(const char* kind, const std::string& path, const std::string& error);

/// The asset of that kind and path from the shared store; empty (and the reason logged) on failure.
template <class T>
AssetRef<T> LoadAsset(const std::string& path) {
  std::string error;
  std::shared_ptr<void> asset = AssetStore::Load(T::kAssetKind, path, error);
  if (!asset) {
    LogAssetError(T::kAssetKind, path, error);
    return {};
  }
  return AssetRef<T>(std::static_pointer_cast<T>(asset), path);
}

}  // namespace engine
