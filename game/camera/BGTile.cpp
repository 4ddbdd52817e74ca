/*
 * Registers a tile's template, draw chance and width as named fields.
 */
#include "game/camera/BGTile.h"

void BGTile::DeclareFields(engine::Fields<BGTile>& f) {
  f.Add("bgElement", &BGTile::bgElement);
  f.Add("chance", &BGTile::chance);
  f.Add("cellWidth", &BGTile::cellWidth);
}
