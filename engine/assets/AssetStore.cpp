/*
 * Keeps one process-wide table of loaders, loaded assets and the data folder, which the static
 * methods share through State(). Load picks the loader by kind and hands back the cached asset
 * when the same kind and path were loaded before. It passes the path on as given, so turning it
 * into a file with ResolvePath is left to the loader.
 */
#include "engine/assets/AssetStore.h"

#include <filesystem>
#include <map>

#include "engine/assets/DataRoot.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
struct StoreState {
  std::map<std::string, AssetStore::Loader, std::less<>> loaders;
  std::map<std::string, std::shared_ptr<void>, std::less<>> cache;  // key: kind + '\n' + path
  std::string dataRoot;
};

// Built on first use, since HW_REGISTER_ASSET_KIND calls in here during static initialisation,
// whose order across source files is not fixed.
StoreState& State() {
  static StoreState s = [] {
    StoreState st;
    st.dataRoot = FindDataRoot(ExecutableDir(), std::string(HORDEWAY_SOURCE_DIR) + "/data");
    return st;
  }();
  return s;
}
}  // namespace

void AssetStore::RegisterKind(const std::string& kind, Loader loader) { State().loaders[kind] = std::move(loader); }

bool AssetStore::HasKind(std::string_view kind) { return State().loaders.count(kind) != 0; }

std::shared_ptr<void> AssetStore::Load(std::string_view kind, std::string_view path, std::string& error) {
  StoreState& s = State();
  auto loader = s.loaders.find(kind);
  if (loader == s.loaders.end()) {
    error = "no loader for assets of kind '" + std::string(kind) + "'";
    return nullptr;
  }
  std::string key = std::string(kind) + '\n' + std::string(path);
  if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  std::shared_ptr<void> asset = loader->second(std::string(path), error);
  // A failed load is not cached, so the next request runs the loader again.
  if (asset) s.cache.emplace(std::move(key), asset);
  return asset;
}

void AssetStore::ClearCache() { State().cache.clear(); }

const std::string& AssetStore::DataRoot() { return State().dataRoot; }

void AssetStore::SetDataRoot(std::string root) {
  State().dataRoot = std::move(root);
  // Cached assets are keyed by relative path, so those from the old folder must go.
  ClearCache();
}

std::string AssetStore::ResolvePath(std::string_view path, std::string& error) {
  if (path.empty()) {
    error = "the path is empty";
    return {};
  }
  const fs::path p(path);
  if (p.is_absolute()) {
    error = "'" + std::string(path) + "' is absolute; data paths are relative to the data folder";
    return {};
  }
  // Normalising first lets "a/../b" pass as "b", while "a/../../b" becomes "../b" and is refused.
  const fs::path normal = p.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..") {
    error = "'" + std::string(path) + "' leaves the data folder";
    return {};
  }
  return (fs::path(DataRoot()) / normal).string();
}

}  // namespace engine
