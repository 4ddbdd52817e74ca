// The asset kinds rendering brings: meshes, materials, textures and fonts, each by a built-in
// name or by a path under data/.

#include <filesystem>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

void LogAssetError(const char* kind, const std::string& path, const std::string& error) {
  Log::Error(std::string("cannot load ") + kind + " '" + path + "': " + error);
}

namespace {

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the suffix. Case matters: "a.OBJ" does not end with ".obj".
bool EndsWith(const std::string& s, const char* suffix) {
  const std::string x(suffix);
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// Built-in names are tried first, so they win over files. An empty result from ResolvePath means
// failure, and its reason is already in `error`.
std::shared_ptr<void> LoadMesh(const std::string& path, std::string& error) {
  if (auto m = Mesh::Builtin(path)) return m;
  if (!EndsWith(path, ".obj")) {
    std::string names;
    for (const std::string& n : Mesh::BuiltinMeshNames()) names += (names.empty() ? "" : ", ") + n;
    error = "no built-in mesh of that name (known: " + names + "), and not an .obj file";
    return nullptr;
  }
  const std::string file = AssetStore::ResolvePath(path, error);
  if (file.empty()) return nullptr;
  return LoadObj(file, error);
}

// Same order as LoadMesh, but the names in the error text are written by hand, so a new built-in
// texture has to be added there too. Endings are matched exactly: ".jpeg" is refused.
std::shared_ptr<void> LoadTexture(const std::string& path, std::string& error) {
  if (auto t = Texture::Builtin(path)) return t;
  if (!EndsWith(path, ".png") && !EndsWith(path, ".jpg") && !EndsWith(path, ".bmp")) {
    error = "no built-in texture of that name (known: white, checker, stripes, tread, road, grass, belt, grid, noise, soft-circle), "
            "and not an image file";
    return nullptr;
  }
  const std::string file = AssetStore::ResolvePath(path, error);
  if (file.empty()) return nullptr;
  return Texture::LoadFile(file, error);
}

// Materials have no built-in names, so every path is resolved. The loader's reason goes into its
// own string so that the asset path can be put in front of it.
std::shared_ptr<void> LoadMaterial(const std::string& path, std::string& error) {
  const std::string file = AssetStore::ResolvePath(path, error);
  if (file.empty()) return nullptr;
  std::string why;
  auto m = Material::LoadFile(file, path, why);
  if (!m) error = path + ": " + why;
  return m;
}

// A built-in name gives a file directly and bypasses ResolvePath; an empty string means the name
// is not built in.
std::shared_ptr<void> LoadFont(const std::string& path, std::string& error) {
  std::string file = Font::BuiltinFile(path);
  if (file.empty()) {
    file = AssetStore::ResolvePath(path, error);
    if (file.empty()) return nullptr;
  }
  return Font::Open(file, error);
}

// The initializer runs the lambda during static initialization, so linking this object file is
// enough to register the four loaders.
[[maybe_unused]] const bool registered = [] {
  AssetStore::RegisterKind(Mesh::kAssetKind, LoadMesh);
  AssetStore::RegisterKind(Texture::kAssetKind, LoadTexture);
  AssetStore::RegisterKind(Material::kAssetKind, LoadMaterial);
  AssetStore::RegisterKind(Font::kAssetKind, LoadFont);
  return true;
}();

}  // namespace
}  // namespace engine
