#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : color_(std::make_shared<Texture>(width, height)), depthBits_(depthBits <= 0 ? 0 : depthBits <= 24 ? 24 : 32) {
  std::fill(color_->pixels().begin(), color_->pixels().end(), uint8_t{0});
  // Drawn again every frame: no mipmaps to keep in step, and no bleeding in from the far edge.
  color_->smooth = false;
  color_->repeat = false;
}

RenderTexture::~RenderTexture() { ReleaseGpuHandle(gpu, 2); }

}  // namespace engine
