#pragma once
// Font: a TrueType face rasterised once, at one size, as signed distance fields into a shared
// atlas texture, so one atlas draws crisp text at any size in the world and on screen.
// Glyphs are added to the atlas the first time they are laid out.
//
// Layout works in pixels at the requested size with y up: the pen starts at (0, 0) on the
// first line's baseline. World text and the screen-space interface both lay text out here and
// draw the quads with the atlas.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Enum.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

HW_ENUM(TextAlignment, Left, Center, Right)

struct GlyphQuad {
  Vec2 min, max;      ///< corners in pixels, y up
  Vec2 uvMin, uvMax;  ///< in the atlas
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  Vec2 size{0, 0};     ///< width of the widest line, height of all lines
  float ascent = 0;    ///< first baseline down from the top of the block
  int lines = 0;
};

/// How a font is rasterised into its atlas.
struct FontRaster {
  int pixelSize = 48;   ///< the size glyphs are rasterised at; every size is drawn from it
  int atlasSize = 1024; ///< the atlas is this many pixels square
};

class Font {
 public:
  static constexpr const char* kAssetKind = "font";
  /// Pixel size the game's fonts are rasterised at.
  static constexpr int kAtlasPixelSize = FontRaster{}.pixelSize;
  /// Distance-field spread in atlas pixels, whatever the size.
  static constexpr int kSpread = 8;

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Opens a .ttf/.otf file; nullptr and `error` on failure. A glyph whose field would not fit
  /// the atlas is never rasterised (a damaged font can claim glyphs of any size), and draws as
  /// nothing.
  static std::shared_ptr<Font> Open(const std::string& file, std::string& error, const FontRaster& raster = {});
  /// The file of a built-in font name ("DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono"), or "".
  static std::string BuiltinFile(const std::string& name);

  /// Lays out UTF-8 text (with '\n' line breaks) at `pixelSize`, each line aligned within the
  /// block. Characters the font lacks draw as '?'.
  void Layout(std::string_view utf8, float pixelSize, TextAlignment align, TextLayout& out);
  /// Line height and ascent at a pixel size.
  float LineHeight(float pixelSize) const { return lineHeight_ * pixelSize / raster_.pixelSize; }
  float Ascent(float pixelSize) const { return ascent_ * pixelSize / raster_.pixelSize; }
  const FontRaster& raster() const { return raster_; }

  /// One channel: distance outside the glyph, about 0.94 on its edge and 1 inside, 0 a spread away.
  const Texture& atlas() const { return *atlas_; }
  const std::string& file() const { return file_; }

 private:
  Font() = default;
  struct Glyph {
    Vec2 offset{0, 0};  ///< bottom-left of the bitmap from the pen, atlas pixels, y up
    Vec2 size{0, 0};
    Vec2 uvMin{0, 0}, uvMax{0, 0};
    float advance = 0;
    bool ok = false;
  };
  const Glyph& GetGlyph(uint32_t codepoint);
  bool Rasterise(uint32_t codepoint, Glyph& g);
  void WarnAtlasFull();

  TTF_Font* font_ = nullptr;
  std::string file_;
  FontRaster raster_;
  std::unique_ptr<Texture> atlas_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;  ///< atlas packing cursor
  bool atlasFullWarned_ = false;
  float lineHeight_ = 0, ascent_ = 0;
};

/// Decodes one UTF-8 character at `i`, advancing it; malformed bytes decode as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine
