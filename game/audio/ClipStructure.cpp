/*
 * Registers the members of a clip entry with the engine's field system, each under its own name,
 * so a renamed member needs its string changed in step.
 */
#include "game/audio/ClipStructure.h"

void ClipStructure::DeclareFields(engine::Fields<ClipStructure>& f) {
  f.Add("clip", &ClipStructure::clip);
  f.Add("overrideSettings", &ClipStructure::overrideSettings);
  f.Add("loop", &ClipStructure::loop);
  f.Add("volume", &ClipStructure::volume);
  f.Add("pitch", &ClipStructure::pitch);
  f.Add("spatialBlend", &ClipStructure::spatialBlend);
  f.Add("spread", &ClipStructure::spread);
  f.Add("minDistance", &ClipStructure::minDistance);
  f.Add("maxDistance", &ClipStructure::maxDistance);
  f.Add("priority", &ClipStructure::priority);
}
