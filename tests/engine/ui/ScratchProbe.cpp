/*
 * Lays out a single letter at size 48 and prints its quad's left and right edges and the row of
 * atlas pixels through its middle, for reading by eye.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "engine/render/Font.h"
#include "engine/render/RenderAssets.h"
using namespace engine;
TEST(Probe, Atlas) {
  auto f = LoadAsset<Font>("DejaVuSans");
  TextLayout l;
  f->Layout("l", 48, TextAlignment::Left, l);
  const GlyphQuad& q = l.quads[0];
  const Texture& t = f->atlas();
  int x0 = int(q.uvMin.x * t.width()), x1 = int(q.uvMax.x * t.width());
  int y = int((q.uvMin.y + q.uvMax.y) / 2 * t.height());
  printf("quad %f..%f px wide; ", q.min.x, q.max.x);
  for (int x = x0; x < x1; ++x) printf("%d ", t.pixels()[y * t.width() + x]);
  printf("\n");
}
