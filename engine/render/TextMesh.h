#pragma once
// TextMesh: a line (or lines) of text standing in the world: a fortress's health, a gate's
// "X2". It is laid out in the object's x-y plane facing -z (toward a camera behind it), or
// turned to face the camera every frame. An outline keeps it readable over any background.

#include <string>

#include "engine/core/Scene.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Font.h"

namespace engine {

HW_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)

class TextMesh : public Component {
  HW_COMPONENT(TextMesh, Component)
 public:
  static void DeclareFields(Fields<TextMesh>& f);

  std::string text = "Hello";
  AssetRef<Font> font;                   ///< none: DejaVu Sans Bold
  float fontSize = 1.0f;                 ///< height of a line, world units (times the object's scale)
  engine::Color color{1, 1, 1, 1};
  engine::Color outlineColor{0.1f, 0.1f, 0.15f, 1};
  float outlineWidth = 0.15f;            ///< 0 .. 0.4 of the glyph field; 0: none
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAlignment alignment = TextAlignment::Center;
  bool billboard = false;                ///< face the camera instead of standing on the object

  /// The layout of the current text, in world units on the text's own plane (x right, y up),
  /// already moved by the anchor. Redone only when the text, size or font change.
  const TextLayout& layout();
  Font* resolvedFont();

  void OnEnable() override;
  void OnDisable() override;

  int registryIndex = -1;

 private:
  TextLayout layout_;
  std::string laidText_;
  float laidSize_ = -1.0f;
  Font* laidFont_ = nullptr;
  TextAnchor laidAnchor_ = TextAnchor::MiddleCenter;
  TextAlignment laidAlignment_ = TextAlignment::Center;
  bool defaultFontTried_ = false;  ///< a missing default font is reported once, not per frame
};

}  // namespace engine
