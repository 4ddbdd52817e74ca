/*
 * Checks mesh geometry from two sources, built-in shapes and OBJ text. Triangle direction is
 * tested with one cross product, taken in the same corner order for both, so built-in and loaded
 * meshes are held to the same winding. Failed loads must also explain themselves, with the known
 * names for a bad mesh name and the line for a bad OBJ statement.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetStore.h"
#include "engine/render/Mesh.h"

using namespace engine;

TEST(Mesh, PrimitivesFaceOutwardWithNormalsThatAgreeWithTheirWinding) {
  // A wrong winding shows as an inside-out object once back faces are culled.
  for (const char* name : {"box", "sphere", "cylinder", "cone", "capsule", "plane", "quad"}) {
    auto mesh = Mesh::Builtin(name);
    ASSERT_TRUE(mesh) << name;
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    const Vec3 centre = mesh->bounds().center();
    int checked = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
      const Vertex& a = mesh->vertices[mesh->indices[t]];
      const Vertex& b = mesh->vertices[mesh->indices[t + 1]];
      const Vertex& c = mesh->vertices[mesh->indices[t + 2]];
      // The third corner comes first in the product, and swapping the operands would flip the sign
      // of each check below. With a = (0,0,0), b = (0,1,0) and c = (1,0,0) the result is +z.
      const Vec3 n = glm::cross(c.position - a.position, b.position - a.position);
      if (glm::length(n) < 1e-7f) continue;  // a pole's sliver
      const Vec3 mid = (a.position + b.position + c.position) / 3.0f;
      EXPECT_GT(glm::dot(n, a.normal + b.normal + c.normal), 0.0f) << name << " triangle " << t / 3;
      // In a flat shape the triangle's middle and the centre lie in one plane, so the dot product
      // with the normal would be 0 and fail the strict test.
      if (std::string(name) != "plane" && std::string(name) != "quad") {
        EXPECT_GT(glm::dot(n, mid - centre), 0.0f) << name << " triangle " << t / 3 << " faces inward";
      }
      ++checked;
    }
    // Guards against a mesh whose triangles were all skipped as slivers.
    EXPECT_GT(checked, 0) << name;
  }
}

TEST(Mesh, EveryBuiltInNameBuildsAMeshStandingOnItsBase) {
  for (const std::string& name : Mesh::BuiltinMeshNames()) {
    std::string error;
    auto asset = AssetStore::Load("mesh", name, error);
    ASSERT_TRUE(asset) << name << ": " << error;
    const Mesh& mesh = *static_cast<Mesh*>(asset.get());
    EXPECT_GT(mesh.triangleCount(), 0u) << name;
    // An index must be below the vertex count. ASSERT stops at the first bad one instead of
    // reporting thousands.
    for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size()) << name;
  }
  // Composed shapes stand on the ground at y = 0 (the cannon's hull rides on its treads).
  for (const char* name : {"soldier", "zombie", "tread", "fortress", "tower", "gate", "tree", "pine", "rock"})
    EXPECT_NEAR(Mesh::Builtin(name)->bounds().min.y, 0.0f, 0.02f) << name;
  std::string error;
  EXPECT_FALSE(AssetStore::Load("mesh", "dodecahedron", error));
  EXPECT_NE(error.find("known: "), std::string::npos) << error;
}

TEST(ObjLoader, ReadsPolygonsIntoThisWorldsAxesAndWinding) {
  std::string error;
  auto mesh = ParseObj(R"(# a unit square facing -z in a right-handed file, so +z here
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
f 1/1/1 2/2/1 3/3/1 -1/4/1
)",
                       "square.obj", error);
  ASSERT_TRUE(mesh) << error;
  // Four corners split into 4 - 2 = 2 triangles. The face's last corner is written -1, which
  // counts back from the newest vertex and so means the fourth, (0,1,0).
  EXPECT_EQ(mesh->triangleCount(), 2u);
  EXPECT_EQ(mesh->vertices.size(), 4u) << "corners shared by both triangles are one vertex";
  EXPECT_FLOAT_EQ(mesh->vertices[0].normal.z, -1.0f) << "z is mirrored";
  for (size_t t = 0; t < mesh->indices.size(); t += 3) {
    const Vec3 a = mesh->vertices[mesh->indices[t]].position, b = mesh->vertices[mesh->indices[t + 1]].position,
               c = mesh->vertices[mesh->indices[t + 2]].position;
    // In file order the corners (0,0), (1,0), (1,1) give 1 * 0 - 1 * 1 = -1, the same sign as the
    // mirrored normal.
    EXPECT_LT(glm::cross(c - a, b - a).z, 0.0f) << "winding follows the mirrored normal";
  }
  auto shipped = AssetStore::Load("mesh", "meshes/flag.obj", error);
  EXPECT_TRUE(shipped) << error;
}

TEST(ObjLoader, RefusesBadFilesNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"v 0 0\n", "square.obj:1: 'v' needs three numbers"},
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "square.obj:3: index 3 is out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "square.obj:4: a face needs at least three corners"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 x 3\n", "square.obj:4: bad index 'x'"},
      {"v 0 0 0\n", "no faces"},
  };
  // Lines count from 1, so a face after two vertices is reported at 3. Having no faces at all
  // belongs to no single line, so that case expects only the words.
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseObj(text, "square.obj", error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(AssetStore::Load("mesh", "../outside.obj", error)) << "data names only data";
}
