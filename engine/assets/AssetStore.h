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

#include "engine/core/Fields.h"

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

  /// The folder data paths are relative to. Defaults to HORDEWAY_DATA, an installed game's
  /// share/hordeway or the source tree's data/ folder (see FindDataRoot).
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
  AssetRef(std::shared_ptr<T> asset, std::string path)
      : asset_(std::move(asset)), path_(path.empty() ? nullptr : std::make_shared<const std::string>(std::move(path))) {}
  T* get() const { return asset_.get(); }
  T* operator->() const { return asset_.get(); }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return static_cast<bool>(asset_); }
  const std::string& path() const { return path_ ? *path_ : NoPath(); }
  const std::shared_ptr<T>& shared() const { return asset_; }
  bool operator==(const AssetRef& o) const { return asset_ == o.asset_; }

 private:
  static const std::string& NoPath() {
    static const std::string none;
    return none;
  }

  std::shared_ptr<T> asset_;
  // How the data named it; none for assets made in code. Shared, not copied: every copy of a
  // unit copies its clips and materials, and a path string of its own would be an allocation.
  std::shared_ptr<const std::string> path_;
};

/// Assets are written as their data path (or a built-in name such as "box"); null, or "", is
/// none. An asset made in code has no path and is saved as null.
template <class T>
struct FieldTraits<AssetRef<T>> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static const char* AssetKind() { return T::kAssetKind; }

  static Json Save(const AssetRef<T>& v, FieldSaveContext&) {
    return v && !v.path().empty() ? Json(v.path()) : Json(nullptr);
  }
  static bool Load(AssetRef<T>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
      v = {};
      return true;
    }
    if (!j.is_string())
      return err = std::string("expected the path of an asset of kind '") + AssetKind() + "', got " + JsonTypeName(j), false;
    const std::string& path = j.get_ref<const std::string&>();
    std::string why;
    std::shared_ptr<const void> asset = ctx.LoadAsset(AssetKind(), path, why);
    if (!asset) return err = std::string("cannot load ") + AssetKind() + " '" + path + "': " + why, false;
    v = AssetRef<T>(std::static_pointer_cast<T>(std::const_pointer_cast<void>(asset)), path);
    return true;
  }
  static void Copy(AssetRef<T>& dst, const AssetRef<T>& src, const CopyContext&) { dst = src; }
};

}  // namespace engine

/// Registers the loader of an asset kind at start-up, so every program (the game, the template
/// validator, tests) can load that kind. Use once, in the kind's .cpp file, at namespace scope.
#define HW_REGISTER_ASSET_KIND(kind, loader) \
  [[maybe_unused]] static const bool HW_CONCAT(hwAssetKind_, __LINE__) = \
      (::engine::AssetStore::RegisterKind(kind, loader), true)
