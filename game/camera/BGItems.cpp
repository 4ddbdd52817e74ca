/*
 * Registers the candidate's item and chance under their field names.
 */
#include "game/camera/BGItems.h"

void BGItems::DeclareFields(engine::Fields<BGItems>& f) {
  f.Add("item", &BGItems::item);
  f.Add("chance", &BGItems::chance);
}
