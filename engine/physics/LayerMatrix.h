#pragma once
// Which pairs of layers interact. Two tables, because the game needs them to differ: solid
// contacts (bodies pushing each other) and trigger overlaps (enter/stay/exit events). A pair that
// is off never reaches Bullet's narrow phase: the broad phase drops it.
//
// The game's matrix (LayerMatrix::Game(), what every PhysicsWorld starts with):
//
//   contacts off   Allied, AlliedGiant, Enemies, EnemyGiant with each other, all pairs
//                  (units of either side never block each other; clones appear where their
//                  source stands; enemies walk out of their fortress; and every unit walks
//                  through gates, fortresses and enemies, which it meets through its rays)
//                  UI with everything
//   triggers off   UI with everything
//
// So units stand on "Default" and "Water" surfaces, are pushed by "Obstacles" and other layers,
// and every trigger volume still senses every unit: a demolition man's kill zone lies on
// "Enemies" and must see allied units.

#include <cstdint>

namespace engine {

class LayerMatrix {
 public:
  /// Every pair interacts.
  static LayerMatrix AllOn();
  /// The matrix described above.
  static LayerMatrix Game();

  void SetContacts(int a, int b, bool on) { Set(contacts_, a, b, on); }
  void SetTriggers(int a, int b, bool on) { Set(triggers_, a, b, on); }
  bool Contacts(int a, int b) const { return (contacts_[Index(a)] >> Index(b)) & 1u; }
  bool Triggers(int a, int b) const { return (triggers_[Index(a)] >> Index(b)) & 1u; }
  /// Layers that `layer` makes solid contact with, one bit each.
  uint32_t ContactMask(int layer) const { return contacts_[Index(layer)]; }
  uint32_t TriggerMask(int layer) const { return triggers_[Index(layer)]; }

  bool operator==(const LayerMatrix&) const = default;

 private:
  static int Index(int layer) { return layer & 31; }
  static void Set(uint32_t* rows, int a, int b, bool on);

  uint32_t contacts_[32] = {};
  uint32_t triggers_[32] = {};
};

}  // namespace engine
