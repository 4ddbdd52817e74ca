/*
 * Binds the cloud object and its speed to text keys.
 */
#include "game/level/CloudsSet.h"

void CloudsSet::DeclareFields(engine::Fields<CloudsSet>& f) {
  f.Add("cloud", &CloudsSet::cloud);
  f.Add("speed", &CloudsSet::speed);
}
