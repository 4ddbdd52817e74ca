#pragma once
// A headless scene with one canvas, and small builders for interface tests.

#include <string>

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "engine/render/Batch2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "support/SceneFixture.h"

struct UiFixture : SceneFixture {
  explicit UiFixture(int width = 1080, int height = 1920) {
    Screen(width, height);
    canvas = &engine::CreateCanvas(scene);
  }
  void Screen(int width, int height) { engine::Input::Of(scene).SetScreenSize(width, height); }
  engine::Input& input() { return engine::Input::Of(scene); }
  engine::UISystem& ui() { return engine::UISystem::Of(scene); }

  /// An element at the middle of `parent` (the canvas by default) with a fixed size.
  engine::RectTransform& Box(const std::string& name, engine::Vec2 position, engine::Vec2 size,
                             engine::Transform* parent = nullptr) {
    engine::SceneObject& o = engine::CreateUiObject(scene, name, parent ? parent : &canvas->transform());
    auto* rt = o.GetComponent<engine::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return *rt;
  }
  engine::Image& ImageBox(const std::string& name, engine::Vec2 position, engine::Vec2 size, engine::Color color = {1, 1, 1, 1},
                          engine::Transform* parent = nullptr) {
    auto& img = Box(name, position, size, parent).gameObject().AddComponent<engine::Image>();
    img.color = color;
    return img;
  }
  engine::Button& ButtonBox(const std::string& name, engine::Vec2 position, engine::Vec2 size, engine::Transform* parent = nullptr) {
    engine::Image& img = ImageBox(name, position, size, {1, 1, 1, 1}, parent);
    return img.gameObject().AddComponent<engine::Button>();
  }
  /// The window-pixel point at a canvas position (canvas units from its centre).
  engine::Vec2 At(engine::Vec2 canvasPosition) {
    return canvas->transform().TransformPoint({canvasPosition.x, canvasPosition.y, 0});
  }
  /// Mouse down and up over two frames.
  void Tap(engine::Vec2 pixels) {
    input().MouseDown(pixels);
    Frames(1);
    input().MouseUp(pixels);
    Frames(1);
  }

  engine::Canvas* canvas = nullptr;
};

namespace engine {
inline void PrintTo(const Color& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
}  // namespace engine

/// The colours of a 2D layer's quads in the order they are drawn (one entry per quad).
inline std::vector<engine::Color> QuadColors(const engine::Batch2D& b) {
  std::vector<engine::Color> out;
  for (size_t i = 0; i < b.vertices().size(); i += 6) {
    const engine::Vec4& c = b.vertices()[i].color;
    out.push_back({c.x, c.y, c.z, c.w});
  }
  return out;
}
