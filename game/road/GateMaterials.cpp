/*
 * Registers both gate materials by name for the enclosing gate's settings.
 */
#include "game/road/GateMaterials.h"

void GateMaterials::DeclareFields(engine::Fields<GateMaterials>& f) {
  f.Add("normalGate", &GateMaterials::normalGate);
  f.Add("killerGate", &GateMaterials::killerGate);
}
