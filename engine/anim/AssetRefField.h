#pragma once
// Asset fields (AssetRef<T>) written in templates as the asset's path under data/, or null.

#include <memory>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/core/Fields.h"

namespace engine {

template <class T>
struct FieldTraits<AssetRef<T>> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static Json Save(const AssetRef<T>& v, FieldSaveContext&) { return v && !v.path().empty() ? Json(v.path()) : Json(nullptr); }
  static bool Load(AssetRef<T>& v, const Json& j, FieldLoadContext& ctx, std::string& err) {
    if (j.is_null()) {
      v = {};
      return true;
    }
    if (!j.is_string()) return err = std::string("expected the path of an asset of kind '") + T::kAssetKind + "', got " + JsonTypeName(j), false;
    std::string why;
    std::shared_ptr<const void> asset = ctx.LoadAsset(T::kAssetKind, j.get<std::string>(), why);
    if (!asset) return err = "cannot load " + std::string(T::kAssetKind) + " '" + j.get<std::string>() + "': " + why, false;
    v = AssetRef<T>(std::const_pointer_cast<T>(std::static_pointer_cast<const T>(asset)), j.get<std::string>());
    return true;
  }
  static void Copy(AssetRef<T>& dst, const AssetRef<T>& src, const CopyContext&) { dst = src; }
};

}  // namespace engine
