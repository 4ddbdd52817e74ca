#pragma once
// The icon's drawing, kept apart from the program so tests can look at the pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace icongen {

/// The colours the icon borrows from the game's materials.
struct Palette {
  engine::Color cannon, allied, enemy, fortress, snow, pine, stone;
  engine::Color road{0.23f, 0.25f, 0.28f};  ///< the road's asphalt (its texture is made in code)
};

/// Reads the materials under `dataDir`; false with `error` naming the file and field.
bool LoadPalette(const std::string& dataDir, Palette& palette, std::string& error);

/// RGBA, top row first, `size` x `size`; transparent outside the rounded square.
std::vector<uint8_t> PaintIcon(const Palette& palette, int size);

/// Writes top-row-first RGBA pixels as a PNG.
bool WritePng(const std::string& file, int size, const std::vector<uint8_t>& rgbaTopDown, std::string& error);

}  // namespace icongen
