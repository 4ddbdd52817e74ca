#pragma once
// RenderTexture: an image a camera draws into instead of the window, with its own depth
// buffer. Its colour is an ordinary Texture, so a RawImage (or a material) shows what the
// camera sees. Headless there is no GPU: the texture keeps its cleared pixels and the camera's
// pass is still planned at the texture's size.

#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class RenderTexture {
 public:
  /// `depthBits` 0 draws without a depth buffer; anything else asks for 24 or 32 bits.
  RenderTexture(int width, int height, int depthBits = 32);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  int width() const { return color_->width(); }
  int height() const { return color_->height(); }
  int depthBits() const { return depthBits_; }
  /// What the camera drew, bottom row first; starts fully transparent.
  const std::shared_ptr<Texture>& texture() const { return color_; }

  /// The renderer's framebuffer (id) and depth buffer (buffer).
  mutable GpuHandle gpu;

 private:
  std::shared_ptr<Texture> color_;
  int depthBits_;
};

}  // namespace engine
