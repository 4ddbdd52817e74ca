// The first byte says what the rest is, after two bytes naming a character (little-endian):
//   'R'  a whole font file;
//   'P'  patches on the game's built-in font (DejaVuSans): each a 4-byte little-endian offset
//        (wrapped to the file's size), a length byte and that many bytes. A real font damaged
//        here and there reaches much deeper into the font library than random bytes can.
// Either way the font is opened from a file, as the game does, and the named character followed
// by a text with accents, characters the font lacks, malformed UTF-8 and line breaks is laid out
// at two sizes. Every character's outline is loaded and measured, but the distance fields (by far
// the slowest part, and the font library's alone) are rendered into an atlas with room for a few
// small glyphs: the first characters get one, the rest meet a full atlas.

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

/// Room for about four glyphs of 12 pixels with their spread, two to a shelf.
constexpr FontRaster kRaster{12, 64};

std::string Utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | cp >> 12);
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return out;
}

constexpr std::string_view kText = "Level 12 \xc3\xa9t\xc3\xa9 x2 +1,000\n\xe4\xb8\xad\xf0\x9f\x99\x82 \xff\xc3(\t?\r\nAVAW";
}  // namespace

FuzzOutcome RunFontFuzzInput(const uint8_t* data, size_t size) {
  if (size < 3) return FuzzOutcome::Refused;
  const uint8_t mode = data[0];
  const std::string text = Utf8(data[1] | data[2] << 8) + std::string(kText);
  const uint8_t* rest = data + 3;
  const size_t restSize = size - 3;
  std::string file;
  if (mode == 'R') {
    file.assign(reinterpret_cast<const char*>(rest), restSize);
  } else if (mode == 'P') {
    file = BaseFont();
    if (file.empty()) FuzzBroken("font", "the built-in font is missing: " + Font::BuiltinFile("DejaVuSans"));
    for (size_t i = 0; i + 5 <= restSize;) {
      const uint32_t offset = rest[i] | rest[i + 1] << 8 | rest[i + 2] << 16 | static_cast<uint32_t>(rest[i + 3]) << 24;
      const size_t length = rest[i + 4];
      i += 5;
      for (size_t k = 0; k < length && i < restSize; ++k, ++i) file[(offset + k) % file.size()] = static_cast<char>(rest[i]);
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
  std::shared_ptr<Font> font = Font::Open(path, error, kRaster);
  if (!font) {
    if (error.find(path) == std::string::npos) FuzzBroken("font", "a refusal that does not name the file: " + error);
    return FuzzOutcome::Refused;
  }
  TextLayout layout;
  for (float pixels : {48.0f, 13.0f}) {
    font->Layout(text, pixels, TextAlignment::Center, layout);
    for (const GlyphQuad& q : layout.quads)
      if (q.uvMin.x < 0 || q.uvMin.y < 0 || q.uvMax.x > 1 || q.uvMax.y > 1)
        FuzzBroken("font", "a glyph placed outside the atlas");
  }
  return FuzzOutcome::Loaded;
}
