/*
 * Keeps each pair table symmetric by writing a pair into both layers' rows, so a lookup may name
 * the two in either order.
 */
#include "engine/physics/LayerMatrix.h"

#include "engine/core/Layers.h"

namespace engine {

void LayerMatrix::Set(uint32_t* rows, int a, int b, bool on) {
  const uint32_t bitA = 1u << Index(a), bitB = 1u << Index(b);
  if (on) {
    rows[Index(a)] |= bitB;
    rows[Index(b)] |= bitA;
  } else {
    rows[Index(a)] &= ~bitB;
    rows[Index(b)] &= ~bitA;
  }
}

LayerMatrix LayerMatrix::AllOn() {
  LayerMatrix m;
  for (int i = 0; i < 32; ++i) m.contacts_[i] = m.triggers_[i] = 0xffffffffu;
  return m;
}

LayerMatrix LayerMatrix::Game() {
  LayerMatrix m = AllOn();
  const int units[] = {Layers::Allied, Layers::AlliedGiant, Layers::Enemies, Layers::EnemyGiant};
  // Both loops run over the same four layers, so each is also turned off against itself; triggers
  // between them stay on.
  for (int a : units)
    for (int b : units) m.SetContacts(a, b, false);
  for (int other = 0; other < Layers::kCount; ++other) {
    m.SetContacts(Layers::UI, other, false);
    m.SetTriggers(Layers::UI, other, false);
  }
  return m;
}

}  // namespace engine
