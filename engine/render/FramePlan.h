#pragma once
// What one frame draws, worked out on the CPU without touching OpenGL: the same plan is
// built with or without a window, so headless runs report the draw calls a window would make,
// and the GL renderer only has to upload and issue it.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderTexture;

/// One drawn copy of a mesh: what the instanced shader reads per instance.
struct InstanceData {
  Mat4 model{1.0f};
  Vec4 color{1, 1, 1, 1};
  Vec4 uvScaleOffset{1, 1, 0, 0};
  Vec4 params{0, 0, 0, 0};  ///< x: emission
};

/// Instances [first, first + count) of one mesh with one material: one draw call.
struct MeshBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  uint32_t first = 0, count = 0;
};

/// Vertices of camera-facing or screen-space quads and ribbons (trails, text, the 2D layer).
struct SpriteVertex {
  Vec3 position;
  Vec2 uv;
  Vec4 color;
  Vec4 aux;  ///< text: outline colour (rgb) and width (a)
};

enum class SpriteKind : uint8_t { Plain, DistanceField };

/// Vertices [first, first + count) (triangles) with one texture and blending: one draw call.
struct SpriteBatch {
  const Texture* texture = nullptr;  ///< nullptr: plain white
  SpriteKind kind = SpriteKind::Plain;
  RenderMode blend = RenderMode::Transparent;
  uint32_t first = 0, count = 0;
  bool clipped = false;          ///< the 2D layer only: draw inside `clip` alone
  Vec4 clip{0, 0, 0, 0};         ///< pixels: min x, min y, max x, max y
};

struct ParticleInstance {
  Vec4 positionSize;  ///< world position and size
  Vec4 color;
};

struct ParticleBatch {
  const Texture* texture = nullptr;
  RenderMode blend = RenderMode::Transparent;
  uint32_t first = 0, count = 0;
};

/// Everything one camera draws, in order: the sky, opaque meshes, blob shadows, transparent
/// meshes back to front, trails, particles, world text.
struct CameraPass {
  Mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
  Vec3 position{0, 0, 0};
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  Color clearColor;
  bool clear = true;
  const RenderTexture* target = nullptr;  ///< drawn into this image, before the window's passes
  Color skyColor{0, 0, 0, 0};  ///< overhead colour of a sky gradient from clearColor; alpha 0: none
  Color fogColor;
  float fogStart = 0, fogEnd = 0;
  Vec3 lightDirection{0, -1, 0};  ///< the way light travels
  Color lightColor{1, 1, 1};
  Color ambientSky{0.5f, 0.5f, 0.5f}, ambientGround{0.3f, 0.3f, 0.3f};
  float shadowStrength = 0.35f;

  std::vector<MeshBatch> opaque;
  std::vector<MeshBatch> transparent;
  uint32_t blobFirst = 0, blobCount = 0;  ///< in FramePlan::blobs
  std::vector<SpriteBatch> trails;
  std::vector<ParticleBatch> particles;
  std::vector<SpriteBatch> text;
};

struct RenderStats {
  int drawCalls = 0;       ///< draw calls issued (with a window) or that would be (headless)
  int batches = 0;         ///< mesh batches
  int instances = 0;       ///< meshes drawn
  int culled = 0;          ///< meshes outside every camera's view
  int triangles = 0;
  int particles = 0;
  int cameras = 0;
};

struct FramePlan {
  int width = 1080, height = 1920;  ///< the viewport everything is drawn in, pixels
  /// Where the viewport sits in the framebuffer, and the framebuffer's size (0: the viewport's).
  /// A framebuffer larger than the viewport has the rest cleared to a darker shade of the first
  /// camera's background: a wide window shows the portrait game between bars.
  int x = 0, y = 0, framebufferWidth = 0, framebufferHeight = 0;
  std::vector<InstanceData> instances;
  std::vector<InstanceData> blobs;
  std::vector<ParticleInstance> particles;
  std::vector<SpriteVertex> sprites;      ///< trails and world text of every pass
  std::vector<CameraPass> passes;
  std::vector<SpriteVertex> overlayVertices;  ///< the 2D layer, pixels
  std::vector<SpriteBatch> overlayBatches;
  RenderStats stats;

  /// The draw calls the plan needs: one per batch, plus one for all blob shadows of a pass and
  /// one for its sky.
  int CountDrawCalls() const;
  void Clear();
};

}  // namespace engine
