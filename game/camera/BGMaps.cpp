/*
 * Registers a theme's tile and item lists as named engine fields.
 */
#include "game/camera/BGMaps.h"

void BGMaps::DeclareFields(engine::Fields<BGMaps>& f) {
  f.Add("tiles", &BGMaps::tiles);
  f.Add("items", &BGMaps::items);
}
