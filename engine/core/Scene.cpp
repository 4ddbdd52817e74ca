/*
 * Owns the scene's objects, wakes and starts their components, runs the frame and frees what was
 * destroyed. Register lists a new component by type and by hook, and AwakeAndEnable queues its
 * Start for RunStarts. Tick runs starts, fixed steps, updates, late updates and drawing in that
 * order, then calls Sweep. Destroy merely queues ids, so the raw pointers in the lists stay usable
 * until Sweep has run the closing hooks, emptied the lists and freed the objects. Copies are built
 * while a shared counter suspends waking, and wake once complete.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Log.h"

namespace engine {

Scene::Scene(SceneOptions options) : options_(options), random_(options.seed), sequences_(time_) {
  time_.fixedDeltaTime = options.fixedDeltaTime;
}

// Roots are queued directly rather than through Destroy, so persistent and hidden ones go too. A
// root that was already queued appears twice, and Sweep skips the second entry because the object
// is dying by then.
Scene::~Scene() {
  // Everything gets OnDisable and OnDestroy, as when a scene is unloaded; systems go after the
  // objects, since components unregister from them on the way out.
  for (auto& obj : objects_)
    if (!obj->transform().parent()) destroyQueue_.push_back(obj->id());
  // With all roots queued, pending delays have nothing left to destroy.
  timedDestroys_.clear();
  Sweep();
  systems_.clear();
  systemIndex_.clear();
}

// ---- creation ---------------------------------------------------------------------------------

SceneObject& Scene::CreateObject(std::string name, Transform* parent) { return NewObject(std::move(name), parent, 1); }

// The object is stored and named before it gets its parent. The returned reference stays valid
// when objects_ grows, since the vector holds pointers and the object itself does not move.
SceneObject& Scene::NewObject(std::string name, Transform* parent, size_t componentSlots) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(this, std::move(name), componentSlots));
  SceneObject& obj = *owned;
  obj.serial_ = ++creationSerial_;
  // Invariant: objects_[o.storeIndex_] is o. Sweep relies on it to free an object without a search
  // and restores it when it moves an entry.
  obj.storeIndex_ = objects_.size();
  // Kept apart from the creation serial because a rename hands out a new one, while Roots still
  // needs the original creation order.
  obj.nameSerial_ = ++nameSerial_;
  byName_[obj.name_].Add(&obj, obj.nameSerial_);
  objects_.push_back(std::move(owned));
  if (parent) obj.transform().SetParent(parent, false);
  return obj;
}

// Compact undoes these listings by the same type walk and hook tests. A list added here must be
// added there too, or it would keep a pointer to a freed component.
void Scene::Register(Component& c) {
  c.serial_ = ++registerSerial_;
  // Listed under its own type and each base below Component, so a search for a base type also
  // finds derived ones. A type C based on B, itself based on Component, lands in the lists of C
  // and B.
  for (const TypeInfo* t = &c.Type(); t && t != &Component::StaticType(); t = t->base) byType_[t].Add(&c, c.serial_);
  const uint32_t hooks = c.Type().hooks;
  if (hooks & kHookUpdate) updateList_.Add(&c, c.serial_);
  if (hooks & kHookLateUpdate) lateUpdateList_.Add(&c, c.serial_);
  if (hooks & kHookFixedUpdate) fixedUpdateList_.Add(&c, c.serial_);
  if (hooks & (kHookApplicationPause | kHookApplicationQuit)) appList_.Add(&c, c.serial_);
  // While a copy is being built its fields are not filled in yet, so waking is left to
  // ActivateTree.
  if (awakeSuspended_ == 0 && c.owner_->activeInHierarchy()) AwakeAndEnable(c);
}

// Can be called repeatedly on one component: each flag is set before its hook runs, so a hook that
// leads back here does not run twice. Awake comes even to a disabled component; OnEnable and Start
// wait until it is enabled.
void Scene::AwakeAndEnable(Component& c) {
  if (c.dying_) return;
  if (!c.awake_) {
    c.awake_ = true;
    c.Awake();
  }
  // Awake is free to deactivate the object, so its state is tested again before OnEnable.
  if (c.dying_ || !c.owner_->activeInHierarchy()) return;
  if (c.enabled_ && !c.enabledNotified_) {
    c.enabledNotified_ = true;
    c.OnEnable();
  }
  // OnEnable may have switched the component off again, hence the full test. startQueued_ keeps it
  // from being queued twice if it is toggled before the next RunStarts.
  if (!c.started_ && !c.startQueued_ && c.isActiveAndEnabled()) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
}

// OnDisable goes only to a component that was told OnEnable, which keeps the two in pairs.
// Sequences are stopped afterwards, so one begun inside OnDisable ends as well.
void Scene::DisableAndStop(Component& c) {
  if (c.enabledNotified_) {
    c.enabledNotified_ = false;
    c.OnDisable();
  }
  sequences_.StopAll(c);
}

namespace {
// Appends parents before their children. An object that fails a test cuts off its whole subtree,
// not just itself.
void CollectTree(SceneObject& root, std::vector<SceneObject*>& out, bool onlyActive, bool onlyActiveSelf) {
  if (onlyActive && !root.activeInHierarchy()) return;
  if (onlyActiveSelf && !root.activeSelf()) return;
  out.push_back(&root);
  for (Transform* child : root.transform().children()) CollectTree(child->gameObject(), out, onlyActive, onlyActiveSelf);
}
}  // namespace

// The tree is collected before any hook runs, because Awake or OnEnable may add, move or
// deactivate objects while the walk is under way. The inner loops start at 1, as component 0 is
// the Transform.
void Scene::ActivateTree(SceneObject& root) {
  const auto buffer = TreeBuffer();
  std::vector<SceneObject*>& tree = *buffer;
  tree.clear();
  CollectTree(root, tree, true, false);
  for (SceneObject* o : tree)
    for (size_t i = 1; i < o->components_.size(); ++i) AwakeAndEnable(*o->components_[i]);
}

// An object switched on below an inactive parent is still inactive in the hierarchy, so
// ActivateTree collects nothing and no hook runs.
void Scene::OnActiveChanged(SceneObject& root, bool wasActiveInHierarchy) {
  if (awakeSuspended_ > 0) return;  // a copy being built: ActivateTree runs when it is complete
  if (!wasActiveInHierarchy) {
    ActivateTree(root);
    return;
  }
  // Deactivated: everything below that was active (own flag set) stops being so.
  const auto buffer = TreeBuffer();
  std::vector<SceneObject*>& tree = *buffer;
  tree.clear();
  CollectTree(root, tree, false, false);
  std::erase_if(tree, [&](SceneObject* o) {
    // Root's own flag has just been cleared and must not count. With root over A (on), B (off)
    // below A and C (on) below B, root and A are kept; B and C were inactive already and are
    // dropped.
    for (const Transform* t = &o->transform(); t && t != root.transform().parent(); t = t->parent())
      if (!t->gameObject().activeSelf() && &t->gameObject() != &root) return true;
    return false;
  });
  for (SceneObject* o : tree)
    for (size_t i = 1; i < o->components_.size(); ++i) DisableAndStop(*o->components_[i]);
}

// Builds the structure, flags and source-to-copy map only. Field values wait for Instantiate,
// since a reference may point to an object that is copied later in the walk. The caller must have
// raised awakeSuspended_, or components would wake half built.
SceneObject& Scene::CopyTree(const SceneObject& source, Transform* parent, CopyContext::SortedMap& map,
                             std::vector<std::pair<const Component*, Component*>>& pairs) {
  // A copy's lists get their final size at once rather than growing a step per component or child.
  SceneObject& copy = NewObject(source.name_, nullptr, source.components_.size());
  copy.transform_->children_.reserve(source.transform_->children().size());
  copy.tag_ = source.tag_;
  copy.layer_ = source.layer_;
  copy.activeSelf_ = source.activeSelf_;
  // Provisional: it ignores the parents, and Instantiate recomputes it for the whole copy at the
  // end.
  copy.SetActiveInHierarchy(source.activeSelf_);
  map.emplace_back(&source, &copy);
  map.emplace_back(source.transform_, copy.transform_);
  pairs.emplace_back(source.transform_, copy.transform_);
  if (parent) copy.transform().SetParent(parent, false);
  for (size_t i = 1; i < source.components_.size(); ++i) {
    const Component& src = *source.components_[i];
    // A component destroyed on its own stays in components_ until the sweep compacts it, so it can
    // still be met here.
    if (src.dying_) continue;
    Component* dst = copy.AddComponent(src.Type());
    if (!dst) continue;
    dst->enabled_ = src.enabled_;
    map.emplace_back(&src, dst);
    pairs.emplace_back(&src, dst);
  }
  for (const Transform* child : source.transform_->children())
    if (!child->gameObject().dying_) CopyTree(child->gameObject(), copy.transform_, map, pairs);
  return copy;
}

// Works in phases: structure, sorted map, fields, OnCopied, parenting, activity, then waking. Each
// phase relies on the whole tree having finished the one before.
SceneObject& Scene::Instantiate(const SceneObject& source, Transform* parent) {
  // Hooks run by ActivateTree below may call Instantiate again while these buffers are still in
  // use, hence the depth counter.
  const Scratch<CopyBuffers> buffers(copies_, copyDepth_);
  CopyContext::SortedMap& map = (*buffers).map;
  std::vector<std::pair<const Component*, Component*>>& pairs = (*buffers).pairs;
  map.clear();
  pairs.clear();
  ++awakeSuspended_;
  SceneObject& root = CopyTree(source, nullptr, map, pairs);
  // Entries were added in tree order; the context expects them sorted by source pointer.
  std::sort(map.begin(), map.end());
  const CopyContext ctx(map);
  for (auto& [src, dst] : pairs)
    for (const FieldInfo& f : src->Type().Fields()) f.copy(static_cast<Object*>(dst), static_cast<const Object*>(src), ctx);
  // A separate pass, so that OnCopied sees filled fields in the whole copy and not just in its own
  // component.
  for (auto& [src, dst] : pairs) dst->OnCopied(*src, ctx);
  for (auto& [src, dst] : pairs) {
    if (&dst->Type() != &Transform::StaticType()) continue;
    // The generic field copy wrote into the Transforms without going through their setters.
    static_cast<Transform*>(dst)->Touch(true);
  }
  if (parent) root.transform().SetParent(parent, false);
  // Without a parent the copy counts as standing in an active hierarchy.
  root.RefreshActiveInHierarchy(parent ? parent->gameObject().activeInHierarchy() : true);
  --awakeSuspended_;
  // Above zero, an outer caller still has work to do on the copy and wakes it itself.
  if (awakeSuspended_ == 0) ActivateTree(root);
  return root;
}

SceneObject& Scene::Instantiate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                                Transform* parent) {
  // Placed before it wakes, so Awake and OnEnable see the final placement.
  ++awakeSuspended_;
  // The counter goes from 1 to 2 inside this call and back to 1, so the copy returns asleep; the
  // decrement below brings it to 0 and wakes it.
  SceneObject& root = Instantiate(source, parent);
  root.transform().SetPositionAndRotation(position, rotation);
  --awakeSuspended_;
  if (awakeSuspended_ == 0) ActivateTree(root);
  return root;
}

// Runs after name_ has changed, so the old name has to be passed in to find the list the object is
// leaving.
void Scene::OnRenamed(SceneObject& o, const std::string& oldName) {
  auto it = byName_.find(oldName);
  if (it != byName_.end()) {
    it->second.Remove(&o, o.nameSerial_);
    it->second.Close();
    if (it->second.empty()) byName_.erase(it);
  }
  // A new serial is higher than those already in the target list, so the list stays in ascending
  // order though the object is old.
  o.nameSerial_ = ++nameSerial_;
  byName_[o.name_].Add(&o, o.nameSerial_);
}

// ---- destruction ------------------------------------------------------------------------------

void Scene::Destroy(Object* object, float delaySeconds) {
  // Sweep passes null when the target of a delayed destroy is already gone.
  if (!object) return;
  if (&object->Type() == &SceneObject::StaticType()) {
    auto* o = static_cast<SceneObject*>(object);
    if (o->isPrototype()) {
      Log::Error("'" + o->name() + "' belongs to a template and cannot be destroyed");
      return;
    }
    if (delaySeconds > 0.0f) {
      // Holds an id, not a pointer, as the target may die first. The delay runs on scaled time: at
      // 10 s with a delay of 2.5 it falls due at 12.5, and a time scale of 0 holds it back.
      // destroyed_ stays unset, so an immediate Destroy still works meanwhile.
      timedDestroys_.push_back({time_.timeAsDouble + delaySeconds, o->id()});
      return;
    }
    if (o->destroyed_) return;
    // destroyed_ means queued and guards against duplicates; dying_ is set later, when the sweep
    // takes the object down.
    o->destroyed_ = true;
    destroyQueue_.push_back(o->id());
    return;
  }
  auto* c = static_cast<Component*>(object);
  if (&c->Type() == &Transform::StaticType()) {
    Log::Error("a Transform cannot be destroyed on its own; destroy '" + c->name() + "' instead");
    return;
  }
  if (!c->sceneOrNull()) {
    Log::Error(std::string("component ") + c->Type().name + " belongs to a template and cannot be destroyed");
    return;
  }
  if (delaySeconds > 0.0f) {
    timedDestroys_.push_back({time_.timeAsDouble + delaySeconds, c->id()});
    return;
  }
  if (c->destroyed_) return;
  c->destroyed_ = true;
  destroyQueue_.push_back(c->id());
}

void Scene::UnloadAll() {
  // Children go with their roots. Roots returns its own vector, and Destroy only queues, so
  // nothing shifts during the loop.
  for (SceneObject* root : Roots())
    if (!root->persistent_ && !root->hidden_) Destroy(root);
}

// Runs in separate passes over the tree, so each component has had its OnDisable before the first
// OnDestroy, and a hook can still reach its neighbours. Nothing is freed here.
void Scene::DestroyNow(SceneObject& root) {
  const auto buffer = TreeBuffer();
  std::vector<SceneObject*>& tree = *buffer;
  tree.clear();
  CollectTree(root, tree, false, false);
  // A child queued ahead of its parent has already been through this.
  std::erase_if(tree, [](SceneObject* o) { return o->dying_; });
  for (SceneObject* o : tree) {
    // Set before the hooks, so that name searches made by them no longer return these objects.
    o->dying_ = true;
    o->destroyed_ = true;
    dyingObjects_.push_back(o);
  }
  for (SceneObject* o : tree)
    for (size_t i = 1; i < o->components_.size(); ++i) DisableAndStop(*o->components_[i]);
  for (SceneObject* o : tree)
    for (size_t i = 1; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // Destroyed on its own earlier in this sweep, so it has had its OnDestroy.
      if (c.dying_) continue;
      if (c.awake_) c.OnDestroy();
      sequences_.StopAll(c);  // OnDestroy may have started one
    }
  // Starts from component 0, so Transforms are marked too. A zero serial means the component was
  // never registered and is in no list.
  for (SceneObject* o : tree)
    for (auto& c : o->components_) {
      c->dying_ = true;
      if (c->serial_) deadComponents_.push_back(c.get());
    }
  needsCompaction_ = true;
}

void Scene::DestroyComponentNow(Component& c) {
  // If the owner is dying, DestroyNow has dealt with its components.
  if (c.dying_ || c.owner_->dying_) return;
  DisableAndStop(c);
  if (c.awake_) c.OnDestroy();
  sequences_.StopAll(c);
  c.dying_ = true;
  if (c.serial_) deadComponents_.push_back(&c);
  // The owner's vector still holds the dead component; Sweep erases it from there. An owner listed
  // twice does no harm, as the second pass finds nothing.
  lostComponents_.push_back(c.owner_);
  needsCompaction_ = true;
}

// Removal leaves a hole, and the list is closed up later in Compact, so many deaths in one list do
// not shift it each time.
void Scene::Unlist(ComponentList& list, const Component& c) {
  if (list.Remove(&c, c.serial_)) listsWithHoles_.push_back(&list);
}

// Reads the type and serial of dead components, so it must run before Sweep frees them.
void Scene::Compact() {
  // Each dead component is looked up in the lists its type puts it in; only those lists are
  // closed up, and no living component is looked at.
  for (const Component* c : deadComponents_) {
    for (const TypeInfo* t = &c->Type(); t && t != &Component::StaticType(); t = t->base)
      if (auto it = byType_.find(t); it != byType_.end()) Unlist(it->second, *c);
    const uint32_t hooks = c->Type().hooks;
    if (hooks & kHookUpdate) Unlist(updateList_, *c);
    if (hooks & kHookLateUpdate) Unlist(lateUpdateList_, *c);
    if (hooks & kHookFixedUpdate) Unlist(fixedUpdateList_, *c);
    if (hooks & (kHookApplicationPause | kHookApplicationQuit)) Unlist(appList_, *c);
  }
  deadComponents_.clear();
  for (ComponentList* list : listsWithHoles_) list->Close();
  listsWithHoles_.clear();
  // Only components made since the last frame wait here: few, and just touched.
  std::erase_if(startQueue_, [](Component* c) { return c->dying_; });
}

// Must run outside any walk of the component lists or objects_, since it shrinks both.
void Scene::Sweep() {
  for (size_t i = 0; i < timedDestroys_.size();) {
    if (timedDestroys_[i].at <= time_.timeAsDouble + 1e-5) {
      Destroy(Object::Resolve(timedDestroys_[i].id));
      // Fills the gap with the last entry and leaves i alone, so the moved entry is examined next.
      // With three entries and the first one due, entry 2 moves to 0 and is tested there.
      timedDestroys_[i] = timedDestroys_.back();
      timedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
  if (destroyQueue_.empty()) return;

  // Hooks first (they may destroy more), then drop the dead from every list, then free.
  // The queue is swapped with a spare rather than moved out, so both keep their capacity.
  while (!destroyQueue_.empty()) {
    // Hooks may call Destroy while this batch runs. Those ids go to the other vector, so this loop
    // is undisturbed and the outer one picks them up in the same sweep.
    std::vector<ObjectId>& queue = destroying_;
    queue.clear();
    queue.swap(destroyQueue_);
    for (ObjectId id : queue) {
      Object* o = Object::Resolve(id);
      if (!o) continue;
      if (&o->Type() == &SceneObject::StaticType()) {
        auto* so = static_cast<SceneObject*>(o);
        // A child queued after its parent is still resolvable but was taken down with it.
        if (!so->dying_) DestroyNow(*so);
      } else {
        DestroyComponentNow(*static_cast<Component*>(o));
      }
    }
  }
  if (!needsCompaction_) return;
  needsCompaction_ = false;
  Compact();

  // Only what died is visited: the dying objects (in the order they are stored, as the store
  // is compacted by moving its last entries into the holes) and the owners of lost components.
  std::vector<SceneObject*>& doomed = dyingObjects_;
  std::sort(doomed.begin(), doomed.end(), [](SceneObject* a, SceneObject* b) { return a->storeIndex_ < b->storeIndex_; });
  for (SceneObject* o : lostComponents_)
    if (!o->dying_) std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->dying_; });
  lostComponents_.clear();
  // Each dead object leaves its name's list; each list is closed up once, however many died.
  nameLists_.clear();
  for (SceneObject* o : doomed)
    if (auto it = byName_.find(o->name_); it != byName_.end() && it->second.Remove(o, o->nameSerial_))
      nameLists_.push_back(&it->second);
  // Must come before the erase below, because nameLists_ points into the map's values. Two dead
  // objects can share a name, so that loop has to accept a name that is already gone.
  for (SerialList<SceneObject>* list : nameLists_) list->Close();
  for (SceneObject* o : doomed)
    if (auto it = byName_.find(o->name_); it != byName_.end() && it->second.empty()) byName_.erase(it);
  // Cut every link that touches a dying object, so no destructor follows a freed pointer.
  for (SceneObject* o : doomed) {
    Transform& t = o->transform();
    // A dying parent needs no search, as its whole child list is cleared anyway.
    if (t.parent_ && !t.parent_->gameObject().dying_) std::erase(t.parent_->children_, &t);
    t.parent_ = nullptr;
    t.children_.clear();
  }
  for (SceneObject* o : doomed) {
    const size_t index = o->storeIndex_;
    // Held until the end of the iteration, so the destructor runs when the store is consistent
    // again. With A, B, C, D stored and B and D dead, D moves to index 1, its new index is
    // recorded, then C replaces it, leaving A, C.
    std::unique_ptr<SceneObject> owned = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->storeIndex_ = index;
    }
    objects_.pop_back();
  }
  doomed.clear();
}

// ---- finding ----------------------------------------------------------------------------------

SceneObject* Scene::Find(std::string_view nameOrPath) const {
  // For "A/B/C" the first part is "A" and the rest "B/C". Without a slash the whole text is the
  // name, and it matches at any depth.
  const size_t slash = nameOrPath.find('/');
  const std::string first(nameOrPath.substr(0, slash));
  auto it = byName_.find(first);
  if (it == byName_.end()) return nullptr;
  for (SceneObject* o : it->second.items()) {
    if (o->dying_ || o->hidden_) continue;
    if (slash == std::string_view::npos) {
      if (o->activeInHierarchy()) return o;
      continue;
    }
    if (o->transform().parent()) continue;  // a path starts at a root
    // If this root lacks the path or its target is inactive, the next root of the same name is
    // tried.
    if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1)); t && t->gameObject().activeInHierarchy())
      return &t->gameObject();
  }
  return nullptr;
}

// Appends to out without clearing it and takes the name literally, slashes included. Unlike Find,
// it also returns hidden objects.
void Scene::FindAllByName(std::string_view name, std::vector<SceneObject*>& out, bool includeInactive) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return;
  for (SceneObject* o : it->second.items())
    if (!o->dying_ && (includeInactive || o->activeInHierarchy())) out.push_back(o);
}

Component* Scene::FindFirstOfType(const TypeInfo& type, bool includeInactive) const {
  const ComponentList* list = TypeList(type);
  if (!list) return nullptr;
  for (Component* c : list->items())
    if (IsFindable(*c, includeInactive)) return c;
  return nullptr;
}

void Scene::ForEachOfType(const TypeInfo& type, bool includeInactive, const std::function<void(Component&)>& fn) const {
  const ComponentList* list = TypeList(type);
  if (!list) return;
  const size_t n = list->size();  // components added by fn are not visited
  // Indexed access, since fn may add components and make the list reallocate.
  for (size_t i = 0; i < n; ++i)
    if (IsFindable(*(*list)[i], includeInactive)) fn(*(*list)[i]);
}

std::vector<SceneObject*> Scene::Roots() const {
  std::vector<SceneObject*> roots;
  for (const auto& o : objects_)
    if (!o->transform().parent() && !o->dying_) roots.push_back(o.get());
  // The sweep fills holes with the last entries, so storage order says nothing about age; the
  // serial brings back creation order.
  std::sort(roots.begin(), roots.end(), [](SceneObject* a, SceneObject* b) { return a->serial_ < b->serial_; });
  return roots;
}

// ---- the frame --------------------------------------------------------------------------------

void Scene::RunStarts() {
  // Starts queued by a Start wait for the next frame; swapping keeps both buffers' capacity.
  std::vector<Component*>& queue = starting_;
  queue.clear();
  queue.swap(startQueue_);
  for (Component* c : queue) {
    if (c->dying_) continue;
    // Cleared even when Start is put off, or AwakeAndEnable would take the component for queued
    // and never add it again.
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;  // re-queued when next enabled
    c->started_ = true;
    c->Start();
  }
}

template <void (Component::*Hook)()>
void Scene::Dispatch(const ComponentList& list) {
  // The list may grow while it runs (components added by a hook); those have not started and
  // are skipped. Nothing leaves it before the sweep.
  constexpr size_t kAhead = 4;
  // The size is read anew on each pass, as a hook can lengthen the list.
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + kAhead < list.size()) {
      // A crowd's components lie all over the heap: fetch the ones to come while this one runs
      // (its vtable pointer, and its flags just after the Object part, maybe on the next line).
      const char* next = reinterpret_cast<const char*>(list[i + kAhead]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 16);
    }
    Component* c = list[i];
    if (c->runsHooks()) (c->*Hook)();
  }
}

// deltaTime holds the fixed step here, so code reading it in FixedUpdate gets the right length;
// Tick puts the frame's value back after the last step. Systems step after the components and so
// work with what FixedUpdate left.
void Scene::RunFixedStep() {
  time_.inFixedStep = true;
  time_.deltaTime = time_.fixedDeltaTime;
  Dispatch<&Component::FixedUpdate>(fixedUpdateList_);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStep(time_.fixedDeltaTime);
  time_.inFixedStep = false;
}

void Scene::Tick(float dt) {
  if (inTick_) {
    Log::Error("Scene::Tick called from inside a frame; ignored");
    return;
  }
  inTick_ = true;
  ++time_.frameCount;
  // A negative dt counts as zero. Unscaled time takes the full dt, while scaled time is limited
  // first: dt 0.5 with a maximum of 0.1 and a time scale of 2 gives 0.5 unscaled and 0.2 scaled.
  const float unscaled = std::max(0.0f, dt);
  const float clamped = std::min(unscaled, time_.maximumDeltaTime);
  const float scaled = clamped * std::max(0.0f, time_.timeScale);
  time_.unscaledDeltaTime = unscaled;
  time_.unscaledTimeAsDouble += unscaled;
  time_.unscaledTime = static_cast<float>(time_.unscaledTimeAsDouble);
  time_.realtimeSinceStartup = time_.unscaledTime;
  // Summed in double and then narrowed, so small steps are not lost once the total is large.
  time_.timeAsDouble += scaled;
  time_.time = static_cast<float>(time_.timeAsDouble);

  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameStart();
  // Ahead of the updates, so a component queued since the last frame gets Start before its first
  // Update.
  RunStarts();

  fixedAccumulator_ += scaled;
  const double step = time_.fixedDeltaTime;
  // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The small
  // tolerance lets a step run when rounding leaves the sum a hair short; a step of zero would
  // never end the loop, so it runs none.
  while (step > 0 && fixedAccumulator_ + 1e-7 >= step) {
    fixedAccumulator_ -= step;
    time_.fixedTime += time_.fixedDeltaTime;
    RunFixedStep();
  }
  time_.deltaTime = scaled;

  Dispatch<&Component::Update>(updateList_);
  sequences_.ResumeFrame();
  Dispatch<&Component::LateUpdate>(lateUpdateList_);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnLateFrame();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnDraw();
  sequences_.ResumeEndOfFrame();
  // Comes after the last hooks and sequences of the frame, so an object destroyed earlier in the
  // frame stays in memory until here.
  Sweep();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameEnd();
  inTick_ = false;
}

void Scene::SendApplicationPause(bool paused) {
  for (size_t i = 0; i < appList_.size(); ++i) {
    Component* c = appList_[i];
    // Tests the active state rather than runsHooks, as Dispatch does, because the message is not
    // part of the frame.
    if (c->isActiveAndEnabled() && !c->dying_) c->OnApplicationPause(paused);
  }
}

// Only notifies; OnDisable and OnDestroy follow when the scene is torn down.
void Scene::SendApplicationQuit() {
  for (size_t i = 0; i < appList_.size(); ++i) {
    Component* c = appList_[i];
    if (c->isActiveAndEnabled() && !c->dying_) c->OnApplicationQuit();
  }
}

}  // namespace engine
