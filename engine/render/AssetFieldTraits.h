#pragma once
// How an AssetRef<T> field is written in a template: the asset's path under data/ (or a
// built-in name such as "box"), or null. Copies share the asset.

#include <memory>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/core/Fields.h"

namespace engine {

template <class T>
struct FieldTraits<AssetRef<T>> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static Json Save(const AssetRef<T>& v, FieldSaveContext&) {
    if (!v || v.path().empty()) return Json(nullptr);
    return v.path();
  }
  static bool Load(AssetRef<T>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (j.is_null()) {
      v = {};
      return true;
    }
    if (!j.is_string()) return err = std::string("expected an asset path, got ") + JsonTypeName(j), false;
    const std::string path = j.get<std::string>();
    std::string why;
    std::shared_ptr<const void> asset = ctx.LoadAsset(T::kAssetKind, path, why);
    if (!asset) return err = std::string("cannot load ") + T::kAssetKind + " '" + path + "': " + why, false;
    v = AssetRef<T>(std::const_pointer_cast<T>(std::static_pointer_cast<const T>(asset)), path);
    return true;
  }
  static void Copy(AssetRef<T>& dst, const AssetRef<T>& src, const CopyContext&) { dst = src; }
};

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
