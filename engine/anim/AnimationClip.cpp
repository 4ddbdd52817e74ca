/*
 * Builds animation clips from JSON files and registers the loader that the asset store uses for
 * them. LoadFile reads and parses the file through ReadDataJson, then FromJson checks each field
 * and passes each curve to AddCurve, which ties it to a known property. Each layer puts its own
 * position in front of the error, so the final message leads from the file down to the faulty
 * entry. A failure at any step yields nullptr, not a partly filled clip.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetStore.h"

namespace engine {

namespace detail {
std::shared_ptr<const void> AssetFileLoadContext::LoadAsset(std::string_view kind, std::string_view path,
                                                            std::string& error) {
  return AssetStore::Load(kind, path, error);
}

bool ReadDataJson(const std::string& path, Json& out, std::string& error) {
  std::string why;
  const std::string file = AssetStore::ResolvePath(path, why);
  if (file.empty()) {
    error = "data/" + path + ": " + why;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "data/" + path + ": cannot open the file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    out = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // Drops what the JSON library puts before "parse error" in its message; without that phrase
    // the message is kept whole.
    if (const size_t at = what.find("parse error"); at != std::string::npos) what = what.substr(at);
    error = "data/" + path + ": " + what;
    return false;
  }
  return true;
}
}  // namespace detail

// The entry is completed in a local and appended last, so a failed call leaves the clip's curves
// as they were. A curve without keys passes here; FromJson turns those away itself.
bool AnimationClip::AddCurve(std::string path, std::string property, AnimationCurve curve, std::string& error) {
  ClipCurve c;
  if (!AnimatedProperties::Parse(property, c.name, error)) return false;
  if (std::string why = curve.Validate(); !why.empty()) {
    error = why;
    return false;
  }
  c.path = std::move(path);
  c.property = std::move(property);
  c.curve = std::move(curve);
  curves.push_back(std::move(c));
  return true;
}

void AnimationClip::FitLengthToKeys() {
  float last = 0.0f;
  for (const ClipCurve& c : curves) last = std::max(last, c.curve.lastTime());
  length = last;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& json, std::string& error) {
  if (!json.is_object()) {
    error = std::string("expected a clip object, got ") + JsonTypeName(json);
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  bool hasLength = false;
  // This pass checks every top-level field, so a misspelt name is an error rather than silently
  // ignored. Curves are only checked to be a list here and are read afterwards.
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if (key == "name") {
      // The comma expression sets the error first and then returns nullptr; the other one-line
      // failures below work the same way.
      if (!v.is_string()) return error = std::string("name: expected a string, got ") + JsonTypeName(v), nullptr;
      clip->name = v.get<std::string>();
    } else if (key == "length") {
      std::string why;
      if (!detail::ToFloat(v, clip->length, why) || clip->length < 0)
        return error = "length: expected a number of seconds, 0 or more, got " + v.dump(), nullptr;
      hasLength = true;
    } else if (key == "loop") {
      if (!v.is_boolean()) return error = std::string("loop: expected true or false, got ") + JsonTypeName(v), nullptr;
      clip->loop = v.get<bool>();
    } else if (key == "curves") {
      if (!v.is_array()) return error = std::string("curves: expected a list, got ") + JsonTypeName(v), nullptr;
    } else {
      error = key + ": a clip has no field '" + key + "' (fields: name, length, loop, curves)";
      return nullptr;
    }
  }
  if (json.contains("curves")) {
    const Json& list = json["curves"];
    detail::AssetFileLoadContext ctx;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = "curves[" + std::to_string(i) + "]";
      const Json& entry = list[i];
      if (!entry.is_object()) return error = where + ": expected an object, got " + JsonTypeName(entry), nullptr;
      // Works on a copy because path and property are removed from it, leaving just the curve's
      // own fields for the curve loader.
      Json rest = entry;
      std::string path, property;
      if (rest.contains("path")) {
        if (!rest["path"].is_string()) return error = where + ".path: expected a string, got " + JsonTypeName(rest["path"]), nullptr;
        path = rest["path"].get<std::string>();
        rest.erase("path");
      }
      if (!rest.contains("property") || !rest["property"].is_string())
        return error = where + ".property: expected the property's name, such as \"localPosition.y\"", nullptr;
      property = rest["property"].get<std::string>();
      rest.erase("property");
      AnimationCurve curve;
      std::string why;
      // A key error from the curve loader already starts with a dot, so it joins without a
      // separator: "curves[2]" and ".keys[1]: ..." become "curves[2].keys[1]: ...".
      if (!FieldTraits<AnimationCurve>::Load(curve, rest, ctx, why)) return error = where + why, nullptr;
      if (curve.keys.empty()) return error = where + ".keys: a curve needs at least one key", nullptr;
      // The curve was validated while loading, so a failure here can only concern the property
      // text.
      if (!clip->AddCurve(std::move(path), std::move(property), std::move(curve), why))
        return error = where + ".property: " + why, nullptr;
    }
  }
  // A flag rather than a test for zero, so an explicit length of 0 is kept.
  if (!hasLength) clip->FitLengthToKeys();
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& path, std::string& error) {
  Json json;
  if (!detail::ReadDataJson(path, json, error)) return nullptr;
  std::string why;
  auto clip = FromJson(json, why);
  if (!clip) {
    error = "data/" + path + ": " + why;
    return nullptr;
  }
  // The fallback name keeps the extension: "units/idle.json" becomes "idle.json".
  if (clip->name.empty()) {
    const size_t slash = path.find_last_of('/');
    clip->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  return clip;
}

}  // namespace engine

namespace engine {
namespace {
// The variable exists only so that its initialiser registers the loader during static
// initialisation.
[[maybe_unused]] const bool registered = [] {
  AssetStore::RegisterKind(AnimationClip::kAssetKind, [](const std::string& path, std::string& error) -> std::shared_ptr<void> {
    return AnimationClip::LoadFile(path, error);
  });
  return true;
}();
}  // namespace
}  // namespace engine
