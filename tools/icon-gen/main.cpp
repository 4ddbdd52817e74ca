// icon-gen: draws the game's desktop icon at the sizes a desktop asks for, in the colours of
// the game's own materials: a blue cannon at the near end of a grey road that runs up through
// the snow to a red fortress, with blue soldiers marching on it.
//
//   icon-gen DATA_DIR OUT_DIR SIZE...
//
// writes OUT_DIR/<size>x<size>/apps/hordeway.png for each size (the hicolor theme's layout).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/icon-gen/IconPainter.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icon-gen DATA_DIR OUT_DIR SIZE...\n");
    return 2;
  }
  std::string error;
  icongen::Palette palette;
  if (!icongen::LoadPalette(argv[1], palette, error)) {
    std::fprintf(stderr, "icon-gen: %s\n", error.c_str());
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (!end || *end || size < 16 || size > 1024) {
      std::fprintf(stderr, "icon-gen: '%s' is not an icon size (16 to 1024)\n", argv[i]);
      return 2;
    }
    const std::vector<uint8_t> pixels = icongen::PaintIcon(palette, static_cast<int>(size));
    const std::filesystem::path dir =
        std::filesystem::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!icongen::WritePng((dir / "hordeway.png").string(), static_cast<int>(size), pixels, error)) {
      std::fprintf(stderr, "icon-gen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
