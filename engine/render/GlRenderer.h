#pragma once
// GlRenderer: draws frame plans with OpenGL 3.3 core. Needs a current context when it is made
// and whenever it draws; meshes and textures are uploaded on first use and re-uploaded when
// they change.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderSystem.h"

namespace engine {

class GlRenderer final : public RenderBackend {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// False when a shader failed to build; `error` says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& glVersion() const { return version_; }

  int Draw(const FramePlan& plan) override;

  /// The framebuffer's pixels, RGBA, bottom row first.
  std::vector<uint8_t> ReadPixels(int width, int height) const;
  /// Writes the framebuffer as a PNG (top row first); call before swapping buffers.
  bool SaveScreenshot(const std::string& file, int width, int height, std::string& error) const;

 private:
  struct Program {
    uint32_t id = 0;
    int viewProjection = -1, texture = -1, lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
    int cameraPos = -1, fogColor = -1, fog = -1, mode = -1, camRight = -1, camUp = -1, additive = -1;
  };
  bool Build(Program& p, const char* vertex, const char* fragment, const char* name);
  void UsePass(const Program& p, const CameraPass& pass, const Mat4& viewProjection, bool fog);
  void BindMesh(const Mesh& mesh);
  void BindTexture(const Texture* texture);
  void SetInstanceAttributes(uint32_t first);
  void SetBlend(RenderMode mode);
  /// Draws into `target` from here on; false when its framebuffer cannot be made.
  bool BeginTarget(const RenderTexture& target);
  void EndTarget(const FramePlan& plan);

  std::string error_, version_;
  Program mesh_, blob_, particle_, sprite_, sky_;
  uint32_t instanceBuffer_ = 0, blobBuffer_ = 0, particleBuffer_ = 0, spriteBuffer_ = 0, overlayBuffer_ = 0;
  uint32_t spriteVao_ = 0, overlayVao_ = 0, particleVao_ = 0, skyVao_ = 0, quadBuffer_ = 0;
  size_t instanceCapacity_ = 0, blobCapacity_ = 0, particleCapacity_ = 0, spriteCapacity_ = 0, overlayCapacity_ = 0;
  std::shared_ptr<Texture> white_;
  std::shared_ptr<Mesh> blobMesh_;
  uint64_t context_ = 0;
  int drawCalls_ = 0;
  bool intoTarget_ = false;
};

}  // namespace engine
