/*
 * Names the fields of Spy and registers the three test components.
 */
#include "SpyComponent.h"

void Spy::DeclareFields(engine::Fields<Spy>& f) {
  f.Add("value", &Spy::value);
  f.Add("target", &Spy::target);
}

HW_REGISTER_COMPONENT(Spy);
HW_REGISTER_COMPONENT(Quiet);
HW_REGISTER_COMPONENT(SpyChild);
