#pragma once
// Material: how a surface looks (colour, texture with offset and scale, the named values the
// shader reads, blending). One material is shared by every renderer that names it; a
// renderer's own copy comes from MeshRenderer::material(), and a MaterialPropertyBlock
// overrides values for one renderer without any copy.
//
// JSON (data/materials/*.json), every key optional:
//   { "color": "#3366FF", "mainTexture": "road", "mainTextureOffset": [0, 0],
//     "mainTextureScale": [1, 8], "renderMode": "Transparent", "lit": true,
//     "doubleSided": false, "properties": { "_XSpeed": 0, "_YSpeed": 0 } }

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Enum.h"
#include "engine/core/Fields.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Texture.h"

namespace engine {

/// Opaque surfaces write depth; Transparent blends by alpha and is drawn back to front after
/// them; Additive adds its colour (glows, sparks).
HW_ENUM(RenderMode, Opaque, Transparent, Additive)

class Material {
 public:
  static constexpr const char* kAssetKind = "material";

  Material();
  /// A copy with its own identity (a renderer's instance).
  std::shared_ptr<Material> Clone() const;

  std::string name;
  engine::Color color{1, 1, 1, 1};
  AssetRef<Texture> mainTexture;       ///< none: plain white
  Vec2 mainTextureOffset{0, 0};
  Vec2 mainTextureScale{1, 1};
  RenderMode renderMode = RenderMode::Opaque;
  bool lit = true;                     ///< false: the colour as it is, no light or shade
  bool doubleSided = false;            ///< draw back faces too (panes, flags)

  void SetFloat(std::string_view property, float value);
  /// The named value, or 0 when it was never set.
  float GetFloat(std::string_view property) const;
  float GetFloat(int id) const;
  bool HasProperty(std::string_view property) const;
  const std::vector<std::pair<int, float>>& floats() const { return floats_; }

  bool transparent() const { return renderMode != RenderMode::Opaque; }
  /// Small number unique to this material (and to each clone), for sorting draws.
  uint32_t serial() const { return serial_; }

  /// Builds a material from its JSON; nullptr and `error` ("field color: ...") on bad data.
  static std::shared_ptr<Material> FromJson(const Json& json, std::string name, std::string& error);
  static std::shared_ptr<Material> LoadFile(const std::string& file, const std::string& name, std::string& error);

 private:
  std::vector<std::pair<int, float>> floats_;  ///< named floats the shader reads
  uint32_t serial_;
};

/// What one renderer draws with: its material with its property block applied.
struct ResolvedSurface {
  engine::Color color;
  Vec4 uvScaleOffset;  ///< scale (x, y) and offset (z, w); offset wrapped into [0, 1)
  float emission = 0;
};

/// The values the shader gets for `material` overridden by `block` (may be null) at game time
/// `time` seconds: scrolling by _XSpeed/_YSpeed is added to the offset and wrapped here, in
/// double precision, so a texture scrolls as smoothly after an hour as after a second.
ResolvedSurface ResolveSurface(const Material& material, const MaterialPropertyBlock* block, double time);
/// The part of an offset that matters to a repeating texture: each component in [0, 1).
Vec2 WrapTextureOffset(Vec2 offset);

}  // namespace engine
