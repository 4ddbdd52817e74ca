/*
 * Parses the bytes as OBJ text and checks that an accepted mesh has whole triangles whose indices
 * all point at existing vertices.
 */
#include <cmath>

#include "engine/render/Mesh.h"
#include "fuzz/inputs/FuzzInputs.h"

using namespace engine;

FuzzOutcome RunObjFuzzInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::shared_ptr<Mesh> mesh = ParseObj(text, "fuzz.obj", error);
  if (!mesh) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (error.rfind("fuzz.obj", 0) != 0) FuzzBroken("obj", "a refusal that does not name the file: " + error);
    return FuzzOutcome::Refused;
  }
  if (mesh->indices.size() % 3 != 0) FuzzBroken("obj", "a mesh with a partial triangle");
  for (uint32_t index : mesh->indices)
    if (index >= mesh->vertices.size()) FuzzBroken("obj", "an index past the last vertex");
  return FuzzOutcome::Loaded;
}
