/*
 * Turns OBJ text into one indexed Mesh. LoadObj reads the whole file and hands it to ParseObj,
 * which walks the lines in order, collects positions, uvs and normals, and resolves face corners
 * through ParseCorner against what has been read so far. Corners with equal index triples share a
 * vertex, and a malformed line ends the parse with a message.
 */
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

// strtof needs a terminated string, hence the copy. The whole token must be used up: "1.5" passes,
// "1.5x" and an empty token fail.
bool ParseFloat(std::string_view s, float& out) {
  const std::string text(s);
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end && *end == '\0' && !text.empty();
}

/// A face corner "v", "v/vt", "v//vn" or "v/vt/vn"; 1-based, negative counts from the end.
bool ParseCorner(std::string_view s, const int counts[3], int out[3], std::string& error) {
  // -1 marks a part the corner leaves out; "3//2" gives {2, -1, 1}.
  out[0] = out[1] = out[2] = -1;
  for (int part = 0; part < 3 && !s.empty(); ++part) {
    const size_t slash = s.find('/');
    const std::string_view item = s.substr(0, slash);
    if (!item.empty()) {
      int index = 0;
      auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
      if (ec != std::errc() || ptr != item.data() + item.size() || index == 0)
        return error = "bad index '" + std::string(item) + "'", false;
      // With 8 positions read, 1 becomes 0, -1 becomes 7 and -9 becomes -1, which the range check
      // rejects.
      const int resolved = index > 0 ? index - 1 : counts[part] + index;
      if (resolved < 0 || resolved >= counts[part])
        return error = "index " + std::to_string(index) + " is out of range", false;
      out[part] = resolved;
    } else if (part == 0) {
      return error = "a face corner needs a position", false;
    }
    if (slash == std::string_view::npos) break;
    s = s.substr(slash + 1);
  }
  return true;
}

}  // namespace

std::shared_ptr<Mesh> ParseObj(const std::string& text, const std::string& name, std::string& error) {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name;
  std::map<std::tuple<int, int, int>, uint32_t> corners;
  bool missingNormals = false;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = name + ":" + std::to_string(lineNo) + ": " + why;
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    // Splitting on whitespace also drops the carriage return that a binary read leaves at the end
    // of a line.
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    auto floats = [&](int n, float* out) {
      if (static_cast<int>(args.size()) < n) return false;
      for (int i = 0; i < n; ++i)
        if (!ParseFloat(args[i], out[i])) return false;
      return true;
    };
    if (kind == "v") {
      float p[3];
      if (!floats(3, p)) return fail("'v' needs three numbers");
      positions.push_back({p[0], p[1], -p[2]});
    } else if (kind == "vn") {
      float p[3];
      if (!floats(3, p)) return fail("'vn' needs three numbers");
      normals.push_back(SafeNormalize({p[0], p[1], -p[2]}));
    } else if (kind == "vt") {
      float p[2];
      if (!floats(2, p)) return fail("'vt' needs two numbers");
      uvs.push_back({p[0], p[1]});
    } else if (kind == "f") {
      if (args.size() < 3) return fail("a face needs at least three corners");
      // Counts are taken at this line, so negative indices count back from here and a face cannot
      // refer to elements declared further down.
      const int counts[3] = {static_cast<int>(positions.size()), static_cast<int>(uvs.size()), static_cast<int>(normals.size())};
      // A polygon is split into a fan from its first corner, so a quad 0 1 2 3 gives (0, 1, 2) and
      // (0, 2, 3).
      std::vector<uint32_t> face;
      for (const std::string& a : args) {
        int idx[3];
        std::string why;
        if (!ParseCorner(a, counts, idx, why)) return fail(why);
        // The key is the whole triple because a vertex holds a single uv and normal: 1/1/1 and
        // 1/1/2 share a position yet need two vertices.
        auto key = std::make_tuple(idx[0], idx[1], idx[2]);
        auto it = corners.find(key);
        if (it == corners.end()) {
          Vertex v;
          v.position = positions[idx[0]];
          if (idx[1] >= 0) v.uv = uvs[idx[1]];
          if (idx[2] >= 0) v.normal = normals[idx[2]];
          else missingNormals = true;
          mesh->vertices.push_back(v);
          it = corners.emplace(key, static_cast<uint32_t>(mesh->vertices.size() - 1)).first;
        }
        face.push_back(it->second);
      }
      // Counter-clockwise stays counter-clockwise: mirroring z turns the file's right-handed
      // view into the same picture in this left-handed world.
      for (size_t i = 1; i + 1 < face.size(); ++i) mesh->indices.insert(mesh->indices.end(), {face[0], face[i], face[i + 1]});
    }
    // o, g, s, usemtl, mtllib, l, p: not needed for drawing one mesh with one material.
  }
  if (mesh->indices.empty()) return fail("no faces");
  // A single corner without a normal sends the whole mesh through Facet, which gives it flat
  // facets throughout.
  if (missingNormals) {
    MeshBuilder b;
    b.Append(*mesh).Facet();
    auto flat = b.Build(name);
    flat->name = name;
    return flat;
  }
  mesh->Changed();
  return mesh;
}

std::shared_ptr<Mesh> LoadObj(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open '" + file + "'";
    return nullptr;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The path doubles as the mesh name and as the prefix of parse errors.
  return ParseObj(buffer.str(), file, error);
}

}  // namespace engine
