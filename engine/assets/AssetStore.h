#pragma once
// Shared assets (meshes, materials, fonts, textures, sounds) loaded by path under the data
// folder and cached, so every field naming "sounds/coin.wav" shares one clip.
//
// Each asset kind registers a loader once (the renderer registers "mesh", audio "sound", ...).
// A path is relative to the data folder; absolute paths and paths that climb out of it with
// ".." are refused, so data can only name data.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AssetStore {
 public:
  /// Builds an asset from a file (or a built-in name); on failure returns nullptr and says why.
  using Loader = std::function<std::shared_ptr<void>(const std::string& path, std::string& error)>;

  static void RegisterKind(const std::string& kind, Loader loader);
  static bool HasKind(std::string_view kind);
  /// The cached asset, or a freshly loaded one; nullptr with `error` filled on failure.
  static std::shared_ptr<void> Load(std::string_view kind, std::string_view path, std::string& error);
  /// Forgets cached assets (tests, hot reload); holders keep theirs alive.
  static void ClearCache();

  /// The folder data paths are relative to. Defaults to the source tree's data/ folder, or the
  /// HORDEWAY_DATA environment variable.
  static const std::string& DataRoot();
  static void SetDataRoot(std::string root);
  /// The file for a data path, or "" (with `error`) for a path that is empty, absolute or
  /// leaves the data folder.
  static std::string ResolvePath(std::string_view path, std::string& error);
};

/// A reference to a shared asset of type T, which declares `static constexpr const char*
/// kAssetKind`. Written in templates as its path string (or null).
template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::shared_ptr<T> asset, std::string path) : asset_(std::move(asset)), path_(std::move(path)) {}
  T* get() const { return asset_.get(); }
  T* operator->() const { return asset_.get(); }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return static_cast<bool>(asset_); }
  const std::string& path() const { return path_; }
  const std::shared_ptr<T>& shared() const { return asset_; }
  bool operator==(const AssetRef& o) const { return asset_ == o.asset_; }

 private:
  std::shared_ptr<T> asset_;
  std::string path_;  ///< how the data named it; empty for assets made in code
};

}  // namespace engine
