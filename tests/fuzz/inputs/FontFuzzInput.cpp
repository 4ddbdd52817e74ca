// The first byte says what the rest is:
//   'R'  a whole font file;
//   'P'  patches on the game's built-in font (DejaVuSans): each a 4-byte little-endian offset
//        (wrapped to the file's size), a length byte and that many bytes. A real font damaged
//        here and there reaches much deeper into the font library than random bytes can.
// Either way the font is opened from a file, as the game does, and a text with accents,
// characters the font lacks, malformed UTF-8 and line breaks is laid out at two sizes.

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/render/Font.h"
#include "fuzz/inputs/FuzzInputs.h"

using namespace engine;

namespace {
const std::string& BaseFont() {
  static const std::string bytes = [] {
    std::ifstream in(Font::BuiltinFile("DejaVuSans"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

constexpr std::string_view kText = "Level 12 \xc3\xa9t\xc3\xa9 x2 +1,000\n\xe4\xb8\xad\xf0\x9f\x99\x82 \xff\xc3(\t?\r\nAVAW";
}  // namespace

FuzzOutcome RunFontFuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return FuzzOutcome::Refused;
  std::string file;
  if (data[0] == 'R') {
    file.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else if (data[0] == 'P') {
    file = BaseFont();
    if (file.empty()) FuzzBroken("font", "the built-in font is missing: " + Font::BuiltinFile("DejaVuSans"));
    for (size_t i = 1; i + 5 <= size;) {
      const uint32_t offset = data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
      const size_t length = data[i + 4];
      i += 5;
      for (size_t k = 0; k < length && i < size; ++k, ++i) file[(offset + k) % file.size()] = static_cast<char>(data[i]);
    }
  } else {
    return FuzzOutcome::Refused;
  }
  const std::string path = FuzzScratchDir() + "/fuzz.ttf";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  std::string error;
  std::shared_ptr<Font> font = Font::Open(path, error);
  if (!font) {
    if (error.find(path) == std::string::npos) FuzzBroken("font", "a refusal that does not name the file: " + error);
    return FuzzOutcome::Refused;
  }
  TextLayout layout;
  for (float pixels : {48.0f, 13.0f}) {
    font->Layout(kText, pixels, TextAlignment::Center, layout);
    for (const GlyphQuad& q : layout.quads)
      if (q.uvMin.x < 0 || q.uvMin.y < 0 || q.uvMax.x > 1 || q.uvMax.y > 1)
        FuzzBroken("font", "a glyph placed outside the atlas");
  }
  return FuzzOutcome::Loaded;
}
