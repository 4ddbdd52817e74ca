/*
 * Builds meshes from simple shapes and keeps a mesh's bounds and version in step with its
 * vertices. A MeshBuilder gathers vertices and indices over chained calls: Place sets the
 * transform, shape methods send their points through Add, and Build copies the result into a Mesh.
 * Round shapes are profiles that Lathe turns about y. The shapes hand corners a, b, c to Tri so
 * that cross(c - a, b - a) points along the surface normal, and Facet relies on that order.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
std::atomic<uint32_t> nextMeshSerial{1};
}

Mesh::Mesh() : serial_(nextMeshSerial++) {}
Mesh::~Mesh() { ReleaseGpuHandle(gpu, 1); }

// Call after editing the vertices. Bounds are rebuilt from scratch, so they can shrink as well as
// grow, and an empty mesh gets default bounds.
void Mesh::Changed() {
  ++version_;
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
  // it.
  bounds_.min = bounds_.max = vertices[0].position;
  for (const Vertex& v : vertices) {
    bounds_.min = glm::min(bounds_.min, v.position);
    bounds_.max = glm::max(bounds_.max, v.position);
  }
}

// ---- MeshBuilder ------------------------------------------------------------------------------

MeshBuilder& MeshBuilder::Place(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
  // Scale applies first, then rotation, then position: unrotated, with scale 2 and position (1, 0,
  // 0), the point (0.5, 0, 0) lands at (2, 0, 0). Each call replaces the previous transform and
  // affects only vertices added afterwards.
  place_ = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(EulerToQuat(eulerDegrees)) * glm::scale(Mat4(1.0f), scale);
  return *this;
}

uint32_t MeshBuilder::Add(const Vec3& p, const Vec3& n, const Vec2& uv) {
  // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1), a
  // normal along (1, 1, 0) turns towards (0.5, 1, 0), not (2, 1, 0).
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(place_)));
  Vertex v;
  v.position = Vec3(place_ * Vec4(p, 1.0f));
  v.normal = SafeNormalize(normalMatrix * n);
  v.uv = uv;
  v.color = color_;
  vertices_.push_back(v);
  return static_cast<uint32_t>(vertices_.size() - 1);
}

namespace {
/// One rectangle: centre, and half axes u (right) and v (up) as seen from outside.
struct Face {
  Vec3 c, u, v;
};
}  // namespace

MeshBuilder& MeshBuilder::Box() {
  const Face faces[] = {
      {{0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}},    // +x
      {{-0.5f, 0, 0}, {0, 0, -0.5f}, {0, 0.5f, 0}},  // -x
      {{0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}},    // +y, forward is up
      {{0, -0.5f, 0}, {-0.5f, 0, 0}, {0, 0, 0.5f}},  // -y
      {{0, 0, 0.5f}, {-0.5f, 0, 0}, {0, 0.5f, 0}},   // +z
      {{0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}},   // -z
  };
  for (const Face& f : faces) {
    // v cross u, in this order, points outwards: for +x, (0, 0.5, 0) x (0, 0, 0.5) gives (0.25, 0,
    // 0). Swapping a face's axes would turn it inside out.
    const Vec3 n = glm::normalize(glm::cross(f.v, f.u));
    // Faces share no corners, since each needs its own flat normal and its own 0 to 1 texture
    // range.
    const uint32_t a = Add(f.c - f.u - f.v, n, {0, 0});
    const uint32_t b = Add(f.c + f.u - f.v, n, {1, 0});
    const uint32_t c = Add(f.c + f.u + f.v, n, {1, 1});
    const uint32_t d = Add(f.c - f.u + f.v, n, {0, 1});
    Tri(a, b, c);
    Tri(a, c, d);
  }
  return *this;
}

MeshBuilder& MeshBuilder::Plane(int divisions) {
  divisions = std::max(1, divisions);
  // Indices count from here because the builder may already hold other shapes.
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  for (int j = 0; j <= divisions; ++j)
    for (int i = 0; i <= divisions; ++i) {
      const float u = float(i) / divisions, v = float(j) / divisions;
      Add({u - 0.5f, 0, v - 0.5f}, {0, 1, 0}, {u, v});
    }
  const uint32_t row = divisions + 1;
  for (int j = 0; j < divisions; ++j)
    for (int i = 0; i < divisions; ++i) {
      // Corners of one cell, a row being divisions + 1 vertices long. With 2 divisions and base 0,
      // the first cell is a = 0, b = 1, c = 4, d = 3.
      const uint32_t a = base + j * row + i, b = a + 1, c = a + row + 1, d = a + row;
      Tri(a, b, c);
      Tri(a, c, d);
    }
  return *this;
}

MeshBuilder& MeshBuilder::Quad() {
  const Vec3 n{0, 0, -1};
  const uint32_t a = Add({-0.5f, -0.5f, 0}, n, {0, 0});
  const uint32_t b = Add({0.5f, -0.5f, 0}, n, {1, 0});
  const uint32_t c = Add({0.5f, 0.5f, 0}, n, {1, 1});
  const uint32_t d = Add({-0.5f, 0.5f, 0}, n, {0, 1});
  Tri(a, b, c);
  Tri(a, c, d);
  return *this;
}

// Profile points are (radius, height) from bottom to top; the surface turns about y.
void MeshBuilder::Lathe(const std::vector<Vec2>& profile, int sides) {
  sides = std::max(3, sides);
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  const size_t rows = profile.size();
  // Normals in the profile plane: (dy, -dr) of the neighbouring segments, averaged.
  std::vector<Vec2> pn(rows);
  for (size_t k = 0; k < rows; ++k) {
    // A profile end has one neighbouring segment and uses its normal alone. Repeated points add
    // nothing, and if no direction is left the normal falls back to straight up.
    Vec2 acc{0, 0};
    if (k > 0) {
      const Vec2 t = profile[k] - profile[k - 1];
      acc += glm::length(t) > 0 ? glm::normalize(Vec2{t.y, -t.x}) : Vec2{0, 0};
    }
    if (k + 1 < rows) {
      const Vec2 t = profile[k + 1] - profile[k];
      acc += glm::length(t) > 0 ? glm::normalize(Vec2{t.y, -t.x}) : Vec2{0, 0};
    }
    pn[k] = glm::length(acc) > 0 ? glm::normalize(acc) : Vec2{0, 1};
  }
  for (size_t k = 0; k < rows; ++k)
    for (int s = 0; s <= sides; ++s) {
      const float a = 2.0f * Mathf::PI * s / sides;
      const float ca = std::cos(a), sa = std::sin(a);
      Add({profile[k].x * ca, profile[k].y, profile[k].x * sa}, {pn[k].x * ca, pn[k].y, pn[k].x * sa},
          {float(s) / sides, rows > 1 ? float(k) / (rows - 1) : 0.0f});
    }
  const uint32_t ring = sides + 1;
  // Written as k + 1 < rows because rows - 1 would wrap around for an empty profile.
  for (size_t k = 0; k + 1 < rows; ++k)
    for (int s = 0; s < sides; ++s) {
      const uint32_t a0 = base + k * ring + s, a1 = a0 + 1, b0 = a0 + ring, b1 = b0 + 1;
      Tri(a0, b1, b0);
      Tri(a0, a1, b1);
    }
}

MeshBuilder& MeshBuilder::Cylinder(int sides, bool caps) {
  Lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, sides);
  if (caps) {
    // Caps get their own centre and rim vertices, so the edge to the wall stays sharp instead of
    // blending normals.
    for (int top = 0; top < 2; ++top) {
      const float y = top ? 0.5f : -0.5f;
      const Vec3 n{0, top ? 1.0f : -1.0f, 0};
      const uint32_t c = Add({0, y, 0}, n, {0.5f, 0.5f});
      const uint32_t first = static_cast<uint32_t>(vertices_.size());
      for (int s = 0; s <= sides; ++s) {
        const float a = 2.0f * Mathf::PI * s / sides;
        Add({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
      }
      // The two caps face opposite ways, so the bottom one reverses its corner order.
      for (int s = 0; s < sides; ++s) top ? Tri(c, first + s, first + s + 1) : Tri(c, first + s + 1, first + s);
    }
  }
  return *this;
}

MeshBuilder& MeshBuilder::Cone(int sides) {
  // The tip is a whole ring at radius 0, which lets each side keep its own slanted normal there.
  Lathe({{0.5f, -0.5f}, {0.0f, 0.5f}}, sides);
  const Vec3 n{0, -1, 0};
  const uint32_t c = Add({0, -0.5f, 0}, n, {0.5f, 0.5f});
  const uint32_t first = static_cast<uint32_t>(vertices_.size());
  for (int s = 0; s <= sides; ++s) {
    const float a = 2.0f * Mathf::PI * s / sides;
    Add({0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < sides; ++s) Tri(c, first + s + 1, first + s);
  return *this;
}

MeshBuilder& MeshBuilder::Sphere(int rings, int sides) {
  rings = std::max(2, rings);
  std::vector<Vec2> profile;
  for (int k = 0; k <= rings; ++k) {
    const float a = -Mathf::PI / 2 + Mathf::PI * k / rings;
    profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
  }
  // In float, the cosine at a quarter turn is not exactly 0; forcing the radius makes each pole a
  // single point.
  profile.front().x = profile.back().x = 0.0f;
  Lathe(profile, sides);
  return *this;
}

MeshBuilder& MeshBuilder::Capsule(int rings, int sides) {
  rings = std::max(2, rings);
  std::vector<Vec2> profile;
  // Lower half ball centred at y = -0.5; the next loop adds the upper one at 0.5. Lathe joins
  // their two equators into the straight wall, giving a total height of 2.
  for (int k = 0; k <= rings; ++k) {
    const float a = -Mathf::PI / 2 + (Mathf::PI / 2) * k / rings;
    profile.push_back({0.5f * std::cos(a), -0.5f + 0.5f * std::sin(a)});
  }
  for (int k = 0; k <= rings; ++k) {
    const float a = (Mathf::PI / 2) * k / rings;
    profile.push_back({0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  profile.front().x = profile.back().x = 0.0f;
  Lathe(profile, sides);
  return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& mesh) {
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  const Vec4 tint = color_;
  for (const Vertex& src : mesh.vertices) {
    const uint32_t i = Add(src.position, src.normal, src.uv);
    // Add stamped the builder's colour on the vertex; this multiplies it with the source's own
    // instead, alpha included, so alpha 0.8 under tint 0.5 gives 0.4.
    vertices_[i].color = Vec4(Vec3(src.color) * Vec3(tint), src.color.w * tint.w);
  }
  for (uint32_t i : mesh.indices) indices_.push_back(base + i);
  return *this;
}

// Gives each triangle three vertices of its own with the triangle's normal. It works on all shapes
// added so far, so anything meant to stay smooth must be added afterwards.
MeshBuilder& MeshBuilder::Facet() {
  std::vector<Vertex> flat;
  flat.reserve(indices_.size());
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    Vertex a = vertices_[indices_[t]], b = vertices_[indices_[t + 1]], c = vertices_[indices_[t + 2]];
    const Vec3 n = SafeNormalize(glm::cross(c.position - a.position, b.position - a.position));
    if (n == Vec3{0, 0, 0}) continue;  // a pole's degenerate sliver
    a.normal = b.normal = c.normal = n;
    flat.insert(flat.end(), {a, b, c});
  }
  // Vertices are now in triangle order, so the indices become simply 0, 1, 2 and so on.
  vertices_ = std::move(flat);
  indices_.resize(vertices_.size());
  for (size_t i = 0; i < indices_.size(); ++i) indices_[i] = static_cast<uint32_t>(i);
  return *this;
}

// Copies the arrays, so the builder can go on adding shapes without touching this mesh. Changed
// must run after the copy to get the right bounds.
std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) const {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(name);
  mesh->vertices = vertices_;
  mesh->indices = indices_;
  mesh->Changed();
  return mesh;
}

}  // namespace engine
