#include "engine/core/Object.h"

#include <vector>

namespace engine {

// One table for the whole process rather than one per scene: a handle must still answer
// "gone" after the scene that held its object is itself gone, and templates live outside
// any scene. Everything that touches it runs on the main thread.
struct ObjectTable {
  using Entry = Object::Slot;
  std::vector<Entry> entries{Entry{}};  // slot 0 stays empty so that {0, 0} is null
  std::vector<uint32_t> freeSlots;
  size_t live = 0;

  ObjectId Add(Object* object) {
    uint32_t index;
    if (!freeSlots.empty()) {
      index = freeSlots.back();
      freeSlots.pop_back();
    } else {
      index = static_cast<uint32_t>(entries.size());
      entries.push_back({});
      Object::slots_ = entries.data();
      Object::slotCount_ = static_cast<uint32_t>(entries.size());
    }
    entries[index].object = object;
    ++live;
    return {index, entries[index].generation};
  }

  void Remove(ObjectId id) {
    Entry& e = entries[id.index];
    e.object = nullptr;
    if (++e.generation == 0) e.generation = 1;  // generation 0 is reserved for null ids
    freeSlots.push_back(id.index);
    --live;
  }
};

namespace {
ObjectTable& Table() {
  static ObjectTable table;
  return table;
}
}  // namespace

Object::Object() : id_(Table().Add(this)) {}

Object::~Object() { Table().Remove(id_); }

size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
