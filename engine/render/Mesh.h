#pragma once
// Mesh: triangles with normals, texture coordinates and vertex colours, shared by every
// renderer that names it.
//
// A vertex colour's alpha says how much the material colour tints it: 1 for parts that take
// the unit's team colour, 0 for parts that keep their own (a soldier's face, a cannon's wheels).
// Front faces wind counter-clockwise seen from outside. The world is left-handed, so the outward
// normal of a triangle (a, b, c) is cross(c - a, b - a).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0, 0};
  Vec4 color{1, 1, 1, 1};  ///< rgb, and a: how much the material colour tints it
};

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Mesh {
 public:
  static constexpr const char* kAssetKind = "mesh";

  Mesh();
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  ///< three per triangle

  /// Call after changing vertices or indices: recomputes the bounds, refreshes the GPU copy.
  void Changed();
  const Bounds& bounds() const { return bounds_; }
  size_t triangleCount() const { return indices.size() / 3; }
  /// Small number unique to this mesh, for sorting draws.
  uint32_t serial() const { return serial_; }
  uint64_t version() const { return version_; }

  /// A procedural mesh by name (see BuiltinMeshNames), or nullptr.
  static std::shared_ptr<Mesh> Builtin(const std::string& name);
  static const std::vector<std::string>& BuiltinMeshNames();

  mutable GpuHandle gpu;

 private:
  Bounds bounds_;
  uint32_t serial_;
  uint64_t version_ = 1;
};

/// Builds meshes out of primitive parts, each placed by a matrix and coloured.
class MeshBuilder {
 public:
  /// Vertex colour of the parts added next; alpha 1 takes the material colour.
  MeshBuilder& Color(const engine::Color& c, float tint = 1.0f) {
    color_ = {c.r, c.g, c.b, tint};
    return *this;
  }
  /// Placement of the parts added next, in the mesh's space.
  MeshBuilder& Place(const Mat4& m) {
    place_ = m;
    return *this;
  }
  MeshBuilder& Place(const Vec3& position, const Vec3& eulerDegrees = {0, 0, 0}, const Vec3& scale = {1, 1, 1});

  // Unit-sized parts, centred on the origin before placement.
  MeshBuilder& Box();                                 ///< 1 x 1 x 1
  MeshBuilder& Plane(int divisions = 1);              ///< 1 x 1 in XZ, facing up
  MeshBuilder& Quad();                                ///< 1 x 1 in XY, facing -z (toward a camera behind it)
  MeshBuilder& Cylinder(int sides = 16, bool caps = true);  ///< radius 0.5, height 1
  MeshBuilder& Cone(int sides = 16);                  ///< radius 0.5 at y -0.5, apex at y 0.5
  MeshBuilder& Sphere(int rings = 8, int sides = 16); ///< radius 0.5
  MeshBuilder& Capsule(int rings = 4, int sides = 16);  ///< radius 0.5, height 2
  /// Another mesh's triangles, placed and recoloured by the current settings (its vertex
  /// colours multiplied by the current colour).
  MeshBuilder& Append(const Mesh& mesh);

  /// Splits shared vertices so every triangle is lit as one flat facet (the low-poly look).
  MeshBuilder& Facet();

  std::shared_ptr<Mesh> Build(std::string name) const;
  size_t vertexCount() const { return vertices_.size(); }

 private:
  uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& uv);
  void Tri(uint32_t a, uint32_t b, uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }
  void Lathe(const std::vector<Vec2>& profile, int sides);

  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  Vec4 color_{1, 1, 1, 1};
  Mat4 place_{1.0f};
};

/// Reads a Wavefront OBJ file (v, vt, vn, f with polygons and negative indices; objects,
/// groups, materials and smoothing groups are ignored). Right-handed files are turned into this
/// world's left-handed axes by mirroring z. nullptr and `error` (with the line) on failure.
std::shared_ptr<Mesh> LoadObj(const std::string& file, std::string& error);
std::shared_ptr<Mesh> ParseObj(const std::string& text, const std::string& name, std::string& error);

}  // namespace engine
