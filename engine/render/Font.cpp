/*
 * Draws characters as distance fields into one square atlas and lays out text as quads that point
 * into it. Layout decodes UTF-8 with NextCodepoint and asks GetGlyph for each character; the first
 * request for one rasterises it, later ones come from the cache. Glyphs are packed left to right
 * on shelves stacked upwards, and their space is not reclaimed. Metrics are stored at the raster
 * size and scaled only in Layout, so one atlas serves every text size.
 */
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool EnsureTtf(std::string& error) {
  if (TTF_WasInit() > 0) return true;
  if (TTF_Init() != 0) {
    error = std::string("cannot start the font library: ") + TTF_GetError();
    return false;
  }
  return true;
}
}  // namespace

uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = byte(i);
  // The lead byte tells how many bytes follow; -1 marks a stray continuation byte or an invalid
  // lead.
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
  if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
    // Bad or cut-off input consumes one byte and yields the replacement character, so decoding
    // always advances and picks up again at the next valid character. The caller must pass an `i`
    // inside the string.
    ++i;
    return 0xfffd;
  }
  // Keeps the payload bits of the lead byte. For the bytes C3 A9 that is 3, and the loop makes it
  // (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  i += extra + 1;
  return cp;
}

std::string Font::BuiltinFile(const std::string& name) {
  static const char* dir = "/usr/share/fonts/truetype/dejavu/";
  if (name == "DejaVuSans" || name == "DejaVuSans-Bold" || name == "DejaVuSansMono" || name == "DejaVuSansMono-Bold" ||
      name == "DejaVuSansCondensed-Bold")
    return std::string(dir) + name + ".ttf";
  // An unlisted name gives an empty string; whether a listed file exists is not checked here.
  return {};
}

std::shared_ptr<Font> Font::Open(const std::string& file, std::string& error, const FontRaster& raster) {
  if (raster.pixelSize < 1 || raster.atlasSize < 4 * kSpread) {
    error = "cannot open font '" + file + "': a raster of " + std::to_string(raster.pixelSize) + " pixels in an atlas of " +
            std::to_string(raster.atlasSize) + " holds no glyph";
    return nullptr;
  }
  if (!EnsureTtf(error)) return nullptr;
  TTF_Font* f = TTF_OpenFont(file.c_str(), raster.pixelSize);
  if (!f) {
    error = "cannot open font '" + file + "': " + TTF_GetError();
    return nullptr;
  }
  // From here on blended rendering puts the distance to the outline in the alpha channel, which is
  // the channel Rasterise copies.
  TTF_SetFontSDF(f, SDL_TRUE);
  std::shared_ptr<Font> font(new Font());
  font->font_ = f;
  font->file_ = file;
  font->raster_ = raster;
  font->atlas_ = std::make_unique<Texture>(raster.atlasSize, raster.atlasSize, TextureFormat::R8);
  std::fill(font->atlas_->pixels().begin(), font->atlas_->pixels().end(), 0);
  // Without this, sampling at the border could wrap round to glyphs on the opposite side.
  font->atlas_->repeat = false;
  font->lineHeight_ = static_cast<float>(TTF_FontLineSkip(f));
  font->ascent_ = static_cast<float>(TTF_FontAscent(f));
  return font;
}

Font::~Font() {
  // Closing a font after the library has shut down is not allowed, so a font that outlives it
  // skips the call.
  if (font_ && TTF_WasInit() > 0) TTF_CloseFont(font_);
}

bool Font::Rasterise(uint32_t cp, Glyph& g) {
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  // False is returned only here, and makes GetGlyph fall back to '?'. Later problems return true:
  // the glyph keeps its advance and just has no picture, so the text around it stays in place.
  if (TTF_GlyphMetrics32(font_, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
  g.advance = static_cast<float>(advance);
  g.ok = true;
  // Blanks need only their advance and take no atlas space.
  if (cp == ' ' || cp == '\t') return true;
  const int atlasSize = raster_.atlasSize;
  // The field spans the outline and a spread on each side. One larger than the atlas is refused
  // before it is rendered: a damaged font's glyph can claim any size, and rendering it would take
  // seconds and gigabytes for a glyph that could not be drawn anyway.
  const int64_t fieldW = int64_t(maxx) - minx + 2 * kSpread, fieldH = int64_t(maxy) - miny + 2 * kSpread;
  if (fieldW + 2 > atlasSize || fieldH + 2 > atlasSize) {
    Log::Warning("font '" + file_ + "': character " + std::to_string(cp) + " is larger than the font atlas; it is not drawn");
    return true;
  }
  // Nor is one that no longer fits the atlas: whatever the field's margins, it holds the glyph's
  // own outline (its metrics are rounded outwards, hence the pixel of slack on each side).
  const int64_t inkW = std::max<int64_t>(0, fieldW - 2 * kSpread - 2), inkH = std::max<int64_t>(0, fieldH - 2 * kSpread - 2);
  const bool fitsShelf = shelfX_ + inkW + 1 <= atlasSize && shelfY_ + inkH + 1 <= atlasSize;
  // A new shelf starts at column 1 and leaves a pixel after the glyph, hence the 2.
  const bool fitsNewShelf = inkW + 2 <= atlasSize && int64_t(shelfY_) + shelfHeight_ + 1 + inkH + 1 <= atlasSize;
  if (!fitsShelf && !fitsNewShelf) {
    WarnAtlasFull();
    return true;
  }
  SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, cp, SDL_Color{255, 255, 255, 255});
  if (!s) return true;  // nothing to draw, but it still advances
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return true;
  SDL_LockSurface(argb);
  auto alpha = [&](int x, int y) {
    return static_cast<uint8_t>(static_cast<const uint32_t*>(static_cast<const void*>(
                                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch))[x] >> 24);
  };
  // Trim the empty margin the renderer leaves around the field.
  int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
  for (int y = 0; y < argb->h; ++y)
    for (int x = 0; x < argb->w; ++x)
      if (alpha(x, y) > 0) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // No pixel had any alpha, so there is nothing to store.
  if (x1 < 0) {
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
  }
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  if (w + 2 > atlasSize || h + 2 > atlasSize) {
    // Only a broken font draws a glyph larger than the whole atlas at this size.
    Log::Warning("font '" + file_ + "': character " + std::to_string(cp) + " is larger than the font atlas; it is not drawn");
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
  }
  // The row is full, so a shelf is opened above the tallest glyph of this one, with a pixel
  // between them to keep neighbours out of filtered samples.
  if (shelfX_ + w + 1 > atlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > atlasSize) {
    WarnAtlasFull();
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
  }
  // Atlas rows run bottom-up; the surface's run top-down.
  std::vector<uint8_t>& px = atlas_->pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Flips the rows: in a glyph 3 high, surface row 0 goes to shelf row 2.
      const int ax = shelfX_ + x, ay = shelfY_ + (h - 1 - y);
      px[static_cast<size_t>(ay) * atlasSize + ax] = alpha(x0 + x, y0 + y);
    }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  // The rendered field sits kSpread pixels right of and above where the plain glyph would:
  // its left edge at min(0, minx), its top row on the ascent line.
  const float left = static_cast<float>(std::min(0, minx) - kSpread + x0);
  // Trimming removed y0 rows from the top, so the top edge drops by as many; x0 moves the left
  // edge in the same way. Without this a glyph would shift by the size of its margin.
  const float top = ascent_ + kSpread - static_cast<float>(y0);
  g.offset = {left, top - h};
  g.size = {static_cast<float>(w), static_cast<float>(h)};
  g.uvMin = {shelfX_ / float(atlasSize), shelfY_ / float(atlasSize)};
  g.uvMax = {(shelfX_ + w) / float(atlasSize), (shelfY_ + h) / float(atlasSize)};
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  atlas_->MarkDirty();
  return true;
}

void Font::WarnAtlasFull() {
  // Warns once per font, since each further character that does not fit would repeat it.
  if (!atlasFullWarned_) Log::Warning("font atlas of '" + file_ + "' is full; further characters are not drawn");
  atlasFullWarned_ = true;
}

const Font::Glyph& Font::GetGlyph(uint32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  if (!TTF_GlyphIsProvided32(font_, cp) || !Rasterise(cp, g)) {
    // The test stops the recursion when '?' itself is missing; that blank glyph is then cached.
    if (cp != '?') {
      const Glyph fallback = GetGlyph('?');
      // The fallback is stored under the missing character too, so the font is asked about it only
      // once.
      return glyphs_.emplace(cp, fallback).first->second;
    }
  }
  return glyphs_.emplace(cp, g).first->second;
}

void Font::Layout(std::string_view utf8, float pixelSize, TextAlignment align, TextLayout& out) {
  out.quads.clear();
  out.size = {0, 0};
  out.lines = 0;
  // Everything up to the final scaling is in raster pixels: text of 24 from a raster of 48 gives k
  // = 0.5.
  const float k = pixelSize / raster_.pixelSize;
  out.ascent = ascent_ * k;
  size_t i = 0;
  float baseline = 0;
  // The equals sign lets a last, empty line through: empty text counts as one line and "a\n" as
  // two.
  while (i <= utf8.size()) {
    const size_t lineStart = out.quads.size();
    float pen = 0;
    uint32_t prev = 0;
    while (i < utf8.size() && utf8[i] != '\n') {
      const uint32_t cp = NextCodepoint(utf8, i);
      // Skipped without touching `prev`, so Windows line ends neither draw nor disturb kerning.
      if (cp == '\r') continue;
      const Glyph& g = GetGlyph(cp);
      // Kerning needs a character before it on the same line, so `prev` starts at 0 for each line.
      if (prev) pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font_, prev, cp));
      if (g.size.x > 0) {
        GlyphQuad q;
        q.min = Vec2{pen + g.offset.x, baseline + g.offset.y} * k;
        q.max = q.min + g.size * k;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        out.quads.push_back(q);
      }
      pen += g.advance;
      prev = cp;
    }
    const float width = pen * k;
    const float shift = align == TextAlignment::Left ? 0.0f : align == TextAlignment::Center ? -width * 0.5f : -width;
    for (size_t q = lineStart; q < out.quads.size(); ++q) {
      out.quads[q].min.x += shift;
      out.quads[q].max.x += shift;
    }
    out.size.x = std::max(out.size.x, width);
    ++out.lines;
    // y points up, so later lines have negative baselines.
    baseline -= lineHeight_;
    if (i >= utf8.size()) break;
    ++i;  // the '\n'
  }
  // Height counts whole lines, including empty ones, not the extent of the quads.
  out.size.y = out.lines * lineHeight_ * k;
}

}  // namespace engine
