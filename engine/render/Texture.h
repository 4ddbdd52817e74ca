#pragma once
// Texture: pixels on the CPU (kept, so headless runs and tests can read them) and, once a
// renderer has drawn with it, a copy on the GPU that follows every change.
//
// Rows run bottom-up, as OpenGL reads them: pixel (0, 0) is the bottom-left corner. PNG files
// are flipped on the way in and out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TextureFormat { RGBA8, R8 };

/// GL names of an asset, valid only for the context that made them.
struct GpuHandle {
  uint32_t id = 0;
  uint32_t buffer = 0;     ///< a second name where needed (a mesh's vertex buffer)
  uint32_t buffer2 = 0;    ///< a third (a mesh's index buffer)
  uint64_t context = 0;    ///< GL context generation the names belong to; 0: none yet
  uint64_t version = 0;    ///< asset version uploaded
};

class Texture {
 public:
  static constexpr const char* kAssetKind = "texture";

  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int channels() const { return format_ == TextureFormat::RGBA8 ? 4 : 1; }
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  void SetPixel(int x, int y, const Color& c);
  Color GetPixel(int x, int y) const;
  /// The texel under `uv` with the wrapping the GPU uses (repeat), nearest filtering.
  Color SampleRepeat(Vec2 uv) const;

  bool repeat = true;    ///< wrap (tiling) rather than clamp at the edges
  bool smooth = true;    ///< linear filtering with mipmaps; false: nearest texels
  /// Call after changing pixels, so the GPU copy is refreshed before the next draw.
  void MarkDirty() { ++version_; }
  uint64_t version() const { return version_; }

  /// A procedural texture by name ("white", "checker", "stripes", "tread", "road", "grass",
  /// "belt", "grid", "noise", "soft-circle"), or nullptr.
  static std::shared_ptr<Texture> Builtin(const std::string& name);
  static bool IsBuiltinName(const std::string& name);
  /// Reads a PNG (or any format SDL_image knows); nullptr and `error` on failure.
  static std::shared_ptr<Texture> LoadFile(const std::string& file, std::string& error);
  /// Writes RGBA pixels as a PNG with the top row first.
  static bool SavePng(const std::string& file, int width, int height, const uint8_t* rgbaBottomUp, std::string& error);
  bool SavePng(const std::string& file, std::string& error) const;

  mutable GpuHandle gpu;  ///< the renderer's copy

 private:
  int width_, height_;
  TextureFormat format_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

/// Releases GL names of assets whose context is still current (set by the GL renderer).
void ReleaseGpuHandle(GpuHandle& handle, int kind);

}  // namespace engine
