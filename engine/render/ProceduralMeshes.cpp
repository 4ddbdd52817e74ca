// The built-in meshes templates can name. Composed shapes stand on the origin (y = 0 is the
// ground) and face +z; parts that take the material colour have tint 1, the rest keep their own.

#include <cmath>
#include <functional>
#include <map>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

// These colours go with tint 0 and keep their look whatever the material, except kWhite, which
// goes with tint 1 and leaves the part to the material colour.
const Color kSkin{1.0f, 0.80f, 0.62f};
const Color kZombieSkin{0.62f, 0.80f, 0.50f};
const Color kDark{0.16f, 0.17f, 0.20f};
const Color kMetal{0.30f, 0.32f, 0.36f};
const Color kWood{0.55f, 0.36f, 0.22f};
const Color kStone{0.80f, 0.78f, 0.74f};
const Color kWhite{1, 1, 1};

// Both figures share legs, body and head and differ in arms, skin and headgear. Colour and
// placement stay set in the builder until replaced, so a Place without a Color repeats the
// previous part's colour, and reordering parts can recolour them.
std::shared_ptr<Mesh> Figure(bool zombie) {
  MeshBuilder b;
  const Color skin = zombie ? kZombieSkin : kSkin;
  // Legs, slightly darker than the body.
  b.Color({0.62f, 0.62f, 0.66f}).Place({-0.06f, 0.12f, 0}, {}, {0.1f, 0.24f, 0.11f}).Box();
  b.Place({0.06f, 0.12f, 0}, {}, {0.1f, 0.24f, 0.11f}).Box();
  b.Color(kDark, 0).Place({-0.06f, 0.02f, 0.015f}, {}, {0.11f, 0.04f, 0.14f}).Box();
  b.Place({0.06f, 0.02f, 0.015f}, {}, {0.11f, 0.04f, 0.14f}).Box();
  // Body and belt.
  b.Color(kWhite).Place({0, 0.37f, 0}, {}, {0.28f, 0.26f, 0.17f}).Box();
  // The belt is 0.01 wider and deeper than the body, standing 0.005 proud on each side; equal
  // sizes would make the surfaces flicker.
  b.Color(kDark, 0).Place({0, 0.255f, 0}, {}, {0.29f, 0.04f, 0.18f}).Box();
  // Arms: hanging for soldiers, reaching forward for zombies.
  b.Color({0.85f, 0.85f, 0.88f});
  if (zombie) {
    // Turning by -85 degrees around x lays the 0.24 long box nearly along z, from about -0.02 to
    // 0.22, where the hand at 0.23 meets it.
    b.Place({-0.175f, 0.45f, 0.1f}, {-85, 0, 0}, {0.075f, 0.24f, 0.08f}).Box();
    b.Place({0.175f, 0.45f, 0.1f}, {-80, 0, 0}, {0.075f, 0.24f, 0.08f}).Box();
    b.Color(skin, 0).Place({-0.175f, 0.45f, 0.23f}, {}, {0.07f, 0.07f, 0.05f}).Box();
    b.Place({0.175f, 0.45f, 0.23f}, {}, {0.07f, 0.07f, 0.05f}).Box();
  } else {
    b.Place({-0.18f, 0.37f, 0}, {0, 0, -8}, {0.075f, 0.24f, 0.085f}).Box();
    b.Place({0.18f, 0.37f, 0}, {0, 0, 8}, {0.075f, 0.24f, 0.085f}).Box();
    b.Color(skin, 0).Place({-0.19f, 0.235f, 0}, {}, {0.07f, 0.05f, 0.07f}).Box();
    b.Place({0.19f, 0.235f, 0}, {}, {0.07f, 0.05f, 0.07f}).Box();
  }
  // Head, eyes and a helmet (soldiers) or messy hair (zombies).
  b.Color(skin, 0).Place({0, 0.6f, 0}, {}, {0.24f, 0.23f, 0.23f}).Sphere(5, 8);
  b.Color(kDark, 0).Place({-0.05f, 0.615f, 0.11f}, {}, {0.03f, 0.04f, 0.02f}).Box();
  b.Place({0.05f, 0.615f, 0.11f}, {}, {0.03f, 0.04f, 0.02f}).Box();
  if (zombie) {
    b.Color({0.35f, 0.28f, 0.2f}, 0).Place({0, 0.69f, -0.02f}, {10, 0, 0}, {0.22f, 0.08f, 0.2f}).Box();
  } else {
    b.Color({0.72f, 0.72f, 0.76f}).Place({0, 0.665f, -0.005f}, {}, {0.27f, 0.15f, 0.27f}).Sphere(4, 8);
    b.Place({0, 0.64f, 0.1f}, {-15, 0, 0}, {0.22f, 0.025f, 0.08f}).Box();
  }
  // Boxes are flat already and the round parts look better smooth; staying indexed keeps a
  // crowd of thousands light on the vertex stage.
  return b.Build(zombie ? "zombie" : "soldier");
}

std::shared_ptr<Mesh> Cannon() {
  MeshBuilder b;
  // Hull between the treads, a turret and a thick barrel pointing forward.
  b.Color(kWhite).Place({0, 0.32f, 0}, {}, {0.62f, 0.26f, 1.0f}).Box();
  b.Color({0.9f, 0.9f, 0.92f}).Place({0, 0.47f, -0.1f}, {}, {0.72f, 0.06f, 0.9f}).Box();
  b.Color(kWhite).Place({0, 0.62f, -0.05f}, {}, {0.62f, 0.26f, 0.62f}).Cylinder(12);
  b.Color({0.82f, 0.82f, 0.86f}).Place({0, 0.77f, -0.05f}, {}, {0.5f, 0.06f, 0.5f}).Cylinder(12);
  // Turned 90 degrees around x, a cylinder's height runs along z: 0.8 is the barrel's length, from
  // z 0.02 to 0.82, and the muzzle ring covers its end from 0.79 to 0.89.
  b.Color(kMetal, 0).Place({0, 0.64f, 0.42f}, {90, 0, 0}, {0.24f, 0.8f, 0.24f}).Cylinder(12);
  b.Color(kDark, 0).Place({0, 0.64f, 0.84f}, {90, 0, 0}, {0.3f, 0.1f, 0.3f}).Cylinder(12);
  b.Color(kMetal, 0).Place({0, 0.64f, 0.2f}, {90, 0, 0}, {0.32f, 0.12f, 0.32f}).Cylinder(12);
  return b.Facet().Build("cannon");
}

/// One track of a tracked vehicle; texture u runs along its length so scrolling x turns it.
std::shared_ptr<Mesh> Tread() {
  MeshBuilder b;
  b.Color(kWhite);
  const float len = 1.15f, h = 0.34f, w = 0.2f;
  // A stadium-shaped loop: straight top and bottom runs and half-round ends.
  const int endSteps = 5;
  std::vector<Vec2> loop;  // (z, y) around the track, clockwise seen from +x
  // The front half circle runs from the top (90 degrees) over the front to the bottom (-90) in 36
  // degree steps, centred on z = 0.575 - 0.17 = 0.405.
  for (int i = 0; i <= endSteps; ++i) {
    const float a = Mathf::PI / 2 - Mathf::PI * i / endSteps;
    loop.push_back({len / 2 - h / 2 + std::cos(a) * h / 2, h / 2 + std::sin(a) * h / 2});
  }
  // The rear half circle goes from bottom to top; the straight runs are simply the segments
  // joining the two arcs.
  for (int i = 0; i <= endSteps; ++i) {
    const float a = -Mathf::PI / 2 - Mathf::PI * i / endSteps;
    loop.push_back({-len / 2 + h / 2 + std::cos(a) * h / 2, h / 2 + std::sin(a) * h / 2});
  }
  // Closes the loop: 13 points for 12 segments, so later loops need no wrap-around.
  loop.push_back(loop.front());
  float total = 0;
  std::vector<float> along{0};
  for (size_t i = 1; i < loop.size(); ++i) along.push_back(total += glm::length(loop[i] - loop[i - 1]));
  auto mesh = std::make_shared<Mesh>();
  auto add = [&](Vec3 p, Vec3 n, Vec2 uv) {
    Vertex v;
    v.position = p;
    v.normal = n;
    v.uv = uv;
    mesh->vertices.push_back(v);
    return static_cast<uint32_t>(mesh->vertices.size() - 1);
  };
  const float plates = 6.0f;  // texture repeats along the loop
  for (size_t i = 0; i + 1 < loop.size(); ++i) {
    const Vec2 a = loop[i], c = loop[i + 1];
    // In (z, y) the top run has t = (1, 0), giving normal (0, 1, 0); the front, heading down with
    // t = (0, -1), gives (0, 0, 1).
    const Vec2 t = glm::normalize(c - a);
    const Vec3 n{0, t.x, -t.y};  // outward for a clockwise loop
    // u follows the distance covered, so plates keep one length on arcs and straights. A whole
    // number of repeats makes u 6 at the end meet u 0 at the start.
    const float u0 = along[i] / total * plates, u1 = along[i + 1] / total * plates;
    const uint32_t p0 = add({-w / 2, a.y, a.x}, n, {u0, 0}), p1 = add({w / 2, a.y, a.x}, n, {u0, 1});
    const uint32_t p2 = add({w / 2, c.y, c.x}, n, {u1, 1}), p3 = add({-w / 2, c.y, c.x}, n, {u1, 0});
    mesh->indices.insert(mesh->indices.end(), {p0, p1, p2, p0, p2, p3});
  }
  // Side walls, darker, as fans from the loop's centre.
  for (int side = 0; side < 2; ++side) {
    const float x = side ? w / 2 : -w / 2;
    const Vec3 n{side ? 1.0f : -1.0f, 0, 0};
    // A fan from the centre covers the whole wall because the outline is convex.
    const uint32_t centre = add({x, h / 2, 0}, n, {0, 0.5f});
    mesh->vertices[centre].color = {0.55f, 0.55f, 0.6f, 1};
    const uint32_t first = static_cast<uint32_t>(mesh->vertices.size());
    for (const Vec2& p : loop) {
      const uint32_t i = add({x, p.y, p.x}, n, {0, 0.5f});
      mesh->vertices[i].color = {0.55f, 0.55f, 0.6f, 1};
    }
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
      const uint32_t a = first + static_cast<uint32_t>(i), c = a + 1;
      // The loop is clockwise seen from +x, so that wall swaps the last two corners to face
      // outward.
      if (side) mesh->indices.insert(mesh->indices.end(), {centre, c, a});
      else mesh->indices.insert(mesh->indices.end(), {centre, a, c});
    }
  }
  mesh->name = "tread";
  // Filled by hand rather than through MeshBuilder, so the bounds must be computed here.
  mesh->Changed();
  return mesh;
}

std::shared_ptr<Mesh> Fortress() {
  MeshBuilder b;
  // Stone keep with crenellations, corner towers with roofs in the owner's colour, a door.
  b.Color(kStone, 0).Place({0, 0.65f, 0}, {}, {1.6f, 1.3f, 1.4f}).Box();
  // Merlons from x -0.64 to 0.64 in steps of 0.32 stand on the keep's top at 1.3 (1.38 - 0.08),
  // flush with its face at z 0.62 + 0.08 = 0.7.
  for (int i = 0; i < 5; ++i)
    for (int side = -1; side <= 1; side += 2) {
      b.Place({-0.64f + i * 0.32f, 1.38f, side * 0.62f}, {}, {0.18f, 0.16f, 0.16f}).Box();
    }
  for (int i = 0; i < 3; ++i)
    for (int side = -1; side <= 1; side += 2) b.Place({side * 0.72f, 1.38f, -0.32f + i * 0.32f}, {}, {0.16f, 0.16f, 0.18f}).Box();
  for (int x = -1; x <= 1; x += 2)
    for (int z = -1; z <= 1; z += 2) {
      // The roof leaves white as the current colour, so each tower sets stone again. Body, rim and
      // roof stack up: 0 to 1.8, 1.79 to 1.89, 1.89 to 2.51.
      b.Color(kStone, 0).Place({x * 0.8f, 0.9f, z * 0.7f}, {}, {0.5f, 1.8f, 0.5f}).Cylinder(10);
      b.Color({0.7f, 0.68f, 0.64f}, 0).Place({x * 0.8f, 1.84f, z * 0.7f}, {}, {0.58f, 0.1f, 0.58f}).Cylinder(10);
      b.Color(kWhite).Place({x * 0.8f, 2.2f, z * 0.7f}, {}, {0.62f, 0.62f, 0.62f}).Cone(10);
    }
  b.Color({0.42f, 0.28f, 0.18f}, 0).Place({0, 0.38f, 0.71f}, {}, {0.46f, 0.72f, 0.04f}).Box();
  // A flat disc as wide as the door, centred on its top edge at 0.74, so its upper half forms a
  // round arch.
  b.Place({0, 0.74f, 0.705f}, {90, 0, 0}, {0.46f, 0.03f, 0.46f}).Cylinder(10, true);
  // Flag on the keep.
  b.Color(kMetal, 0).Place({0, 1.8f, 0}, {}, {0.04f, 0.9f, 0.04f}).Cylinder(6);
  b.Color(kWhite).Place({0.2f, 2.1f, 0}, {}, {0.36f, 0.24f, 0.03f}).Box();
  return b.Facet().Build("fortress");
}

std::shared_ptr<Mesh> Tower() {
  MeshBuilder b;
  b.Color(kStone, 0).Place({0, 0.8f, 0}, {}, {0.7f, 1.6f, 0.7f}).Cylinder(10);
  b.Color({0.7f, 0.68f, 0.64f}, 0).Place({0, 1.65f, 0}, {}, {0.82f, 0.12f, 0.82f}).Cylinder(10);
  b.Color(kWhite).Place({0, 2.05f, 0}, {}, {0.86f, 0.7f, 0.86f}).Cone(10);
  b.Color(kDark, 0).Place({0, 1.1f, 0.34f}, {}, {0.14f, 0.26f, 0.04f}).Box();
  return b.Facet().Build("tower");
}

std::shared_ptr<Mesh> Gate() {
  MeshBuilder b;
  // Two posts and a lintel; the pane between them is a separate quad with its own material.
  b.Color(kWhite);
  for (int side = -1; side <= 1; side += 2) {
    b.Place({side * 1.05f, 0.8f, 0}, {}, {0.16f, 1.6f, 0.16f}).Box();
    b.Place({side * 1.05f, 0.04f, 0}, {}, {0.26f, 0.08f, 0.26f}).Box();
  }
  // The lintel spans 1.18 to each side, level with the outer edges of the feet, and overlaps the
  // post tops at 1.6 by 0.02.
  b.Place({0, 1.66f, 0}, {}, {2.36f, 0.16f, 0.2f}).Box();
  return b.Facet().Build("gate");
}

std::shared_ptr<Mesh> Coin() {
  MeshBuilder b;
  b.Color({0.85f, 0.85f, 0.85f}).Place({0, 0, 0}, {90, 0, 0}, {1, 0.12f, 1}).Cylinder(16);
  // The inner disc is 0.04 thicker, so it stands 0.02 out of both faces. The coin is centred on
  // the origin, not stood on the ground.
  b.Color(kWhite).Place({0, 0, 0}, {90, 0, 0}, {0.7f, 0.16f, 0.7f}).Cylinder(16);
  return b.Facet().Build("coin");
}

std::shared_ptr<Mesh> Tree() {
  MeshBuilder b;
  b.Color(kWood, 0).Place({0, 0.3f, 0}, {}, {0.16f, 0.6f, 0.16f}).Cylinder(6);
  b.Color(kWhite).Place({0, 0.85f, 0}, {0, 20, 0}, {0.8f, 0.7f, 0.8f}).Sphere(3, 6);
  b.Color({0.9f, 0.9f, 0.9f}).Place({0.18f, 1.15f, 0.05f}, {0, 50, 0}, {0.5f, 0.45f, 0.5f}).Sphere(3, 6);
  // Above 1, to come out brighter than the plain material colour; the different yaws keep the
  // facets of the clumps from lining up.
  b.Color({1.08f, 1.08f, 1.08f}).Place({-0.12f, 1.2f, -0.08f}, {0, 10, 0}, {0.45f, 0.42f, 0.45f}).Sphere(3, 6);
  return b.Facet().Build("tree");
}

std::shared_ptr<Mesh> Pine() {
  MeshBuilder b;
  b.Color(kWood, 0).Place({0, 0.2f, 0}, {}, {0.14f, 0.4f, 0.14f}).Cylinder(6);
  b.Color({0.85f, 0.85f, 0.85f}).Place({0, 0.65f, 0}, {}, {0.8f, 0.7f, 0.8f}).Cone(7);
  // A side of a seven-sided cone spans about 51 degrees, so 25 turns this tier by half a side.
  // Each tier starts below the tip of the one beneath.
  b.Color(kWhite).Place({0, 1.0f, 0}, {0, 25, 0}, {0.62f, 0.6f, 0.62f}).Cone(7);
  b.Color({1.1f, 1.1f, 1.1f}).Place({0, 1.32f, 0}, {0, 50, 0}, {0.42f, 0.48f, 0.42f}).Cone(7);
  return b.Facet().Build("pine");
}

std::shared_ptr<Mesh> Rock() {
  MeshBuilder b;
  b.Color(kWhite).Place({0, 0.2f, 0}, {}, {1.0f, 0.6f, 0.8f}).Sphere(4, 7);
  auto smooth = b.Build("rock-smooth");
  // Nudge each position by a repeatable amount so the facets catch the light unevenly.
  for (Vertex& v : smooth->vertices) {
    const float h = std::sin(v.position.x * 12.9898f + v.position.y * 78.233f + v.position.z * 37.719f) * 43758.5453f;
    // h - floor(h) is the fraction, also for negative h: -2.25 gives 0.75 and k = 1.075. k depends
    // on position alone, so vertices at one position move together.
    const float k = 0.85f + 0.3f * (h - std::floor(h));
    // The sphere reaches down to y -0.1; the clamp flattens what lies below ground.
    v.position = Vec3(v.position.x * k, std::max(0.0f, v.position.y * k), v.position.z * k);
  }
  MeshBuilder f;
  f.Append(*smooth);
  return f.Facet().Build("rock");
}

std::shared_ptr<Mesh> Ring() {
  // A flat torus lying on the ground, radius 0.5.
  std::vector<Vec2> profile;
  const int steps = 8;
  // Nine points, the last on the first, trace the tube. Its centre is 0.05 up with radius 0.05, so
  // the ring rests on the ground.
  for (int i = 0; i <= steps; ++i) {
    const float a = -Mathf::PI / 2 + 2 * Mathf::PI * i / steps;
    profile.push_back({0.5f + 0.05f * std::cos(a), 0.05f + 0.05f * std::sin(a)});
  }
  auto mesh = std::make_shared<Mesh>();
  const int sides = 32;
  for (size_t k = 0; k < profile.size(); ++k)
    for (int s = 0; s <= sides; ++s) {
      const float a = 2 * Mathf::PI * s / sides;
      const float pa = -Mathf::PI / 2 + 2 * Mathf::PI * k / steps;
      Vertex v;
      v.position = {profile[k].x * std::cos(a), profile[k].y, profile[k].x * std::sin(a)};
      v.normal = {std::cos(pa) * std::cos(a), std::sin(pa), std::cos(pa) * std::sin(a)};
      v.uv = {float(s) / sides, float(k) / steps};
      mesh->vertices.push_back(v);
    }
  const uint32_t ring = sides + 1;
  for (uint32_t k = 0; k + 1 < profile.size(); ++k)
    for (uint32_t s = 0; s < static_cast<uint32_t>(sides); ++s) {
      // Rows are 33 vertices apart: k 1, s 2 gives a0 35, a1 36, b0 68, b1 69. Both triangles wind
      // to face out of the tube.
      const uint32_t a0 = k * ring + s, a1 = a0 + 1, b0 = a0 + ring, b1 = b0 + 1;
      mesh->indices.insert(mesh->indices.end(), {a0, b1, b0, a0, a1, b1});
    }
  mesh->name = "ring";
  mesh->Changed();
  return mesh;
}

using Maker = std::function<std::shared_ptr<Mesh>()>;

const std::map<std::string, Maker>& Makers() {
  static const std::map<std::string, Maker> table = {
      {"box", [] { return MeshBuilder().Box().Build("box"); }},
      {"plane", [] { return MeshBuilder().Plane(1).Build("plane"); }},
      {"quad", [] { return MeshBuilder().Quad().Build("quad"); }},
      {"cylinder", [] { return MeshBuilder().Cylinder(20).Build("cylinder"); }},
      {"cone", [] { return MeshBuilder().Cone(20).Build("cone"); }},
      {"sphere", [] { return MeshBuilder().Sphere(10, 20).Build("sphere"); }},
      {"capsule", [] { return MeshBuilder().Capsule(5, 20).Build("capsule"); }},
      {"soldier", [] { return Figure(false); }},
      {"zombie", [] { return Figure(true); }},
      {"cannon", Cannon},
      {"tread", Tread},
      {"fortress", Fortress},
      {"tower", Tower},
      {"gate", Gate},
      {"coin", Coin},
      {"tree", Tree},
      {"pine", Pine},
      {"rock", Rock},
      {"ring", Ring},
  };
  return table;
}

}  // namespace

// Makes a new mesh on each call, with its own vertex data; to draw many objects from one mesh,
// keep and share the returned pointer.
std::shared_ptr<Mesh> Mesh::Builtin(const std::string& name) {
  auto it = Makers().find(name);
  return it == Makers().end() ? nullptr : it->second();
}

const std::vector<std::string>& Mesh::BuiltinMeshNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    // The map is sorted, so the names come in alphabetical order, box first and zombie last.
    for (const auto& [k, v] : Makers()) n.push_back(k);
    return n;
  }();
  return names;
}

}  // namespace engine
