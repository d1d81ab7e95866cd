// Physics of scenes inside the media library: records, steps and events.
#include "vm/media/scene_physics.h"

#include <new>
#include <vector>

#include "vm/calls.h"
#include "vm/events.h"
#include "vm/media/media_objects.h"
#include "vm/memory.h"
#include "vm/native_args.h"
#include "vm/vm.h"

namespace {

// World records are counted like every VM allocation.
void* AllocateWorld(size_t size) { return ReallocAlloc(nullptr, 0, size); }
void ReleaseWorld(void* world, size_t size) { ReallocAlloc(world, size, 0); }

SpriteObject* PayloadOf(void* sprite) { return sprite ? SpriteObjectOf((ObjAbstract*)sprite) : nullptr; }

bool WantsEvent(void*, void* owner, float impulse) {
  SpriteObject* sprite = PayloadOf(owner);
  return sprite != nullptr && IsScriptCallback(sprite->onCollision) && impulse >= sprite->sprite.minImpulse;
}

bool QueueEvent(void*, uint32_t slot) {
  PendingEvent event = {EVENT_COLLISION, 0, EventTimestampNow(), 0, slot};
  return PushEvent(event);
}

// The Scene module's state: the engine's host and the scratch records of a
// step. FreeVM deletes it after the scenes (and their worlds) are gone.
struct ScenePhysicsState : ModuleState {
  PhysicsHost host;
  std::vector<SceneSprite> records;

  ScenePhysicsState() {
    InitPhysicsHost(&host);
    host.allocateWorld = AllocateWorld;
    host.releaseWorld = ReleaseWorld;
    host.sink = {this, WantsEvent, QueueEvent};
  }
};

ScenePhysicsState* State() { return ExistingModuleState<ScenePhysicsState>(NativeModuleIndexOf_Scene); }

// A sprite waiting in the pool stays alive until its event is dispatched, even
// when nothing else holds it any more.
void MarkPendingCollisions() {
  ScenePhysicsState* state = State();
  if (state == nullptr) return;
  for (const CollisionSlot& slot : state->host.pool.slots) {
    if (!slot.inUse) continue;
    if (slot.sprite) MarkObject((Obj*)slot.sprite);
    if (slot.other) MarkObject((Obj*)slot.other);
  }
}

// The ring goes with the VM: its waiting events will never be dispatched.
void ForgetPendingCollisions() {
  if (State() != nullptr) ClearCollisionPool(&State()->host.pool);
}

}  // namespace

PhysicsHost* ScenePhysicsHost() { return &ModuleStateOf<ScenePhysicsState>(NativeModuleIndexOf_Scene).host; }

void RegisterScenePhysics() {
  ScenePhysicsHost();
  AddRootMarker(MarkPendingCollisions);
  AddEventProducerStop(ForgetPendingCollisions);
  SetEventHandler(EVENT_COLLISION, DispatchCollisionEvent);
}

SceneSprite SpriteRecord(ObjAbstract* object) {
  SpriteData* d = SpriteDataOf(object);
  SceneSprite r = {};
  r.sprite = object;
  r.body = d->body;
  r.x = d->x;
  r.y = d->y;
  r.prevX = d->prevX;
  r.prevY = d->prevY;
  r.angle = d->angle;
  r.collider = ColliderGeometry(d->colliderType, d->colliderX, d->colliderY, d->colliderW, d->colliderH, d->pivotX,
                                d->pivotY);
  r.bodyType = (uint8_t)(d->bodyType <= 3u ? d->bodyType : 0u);  // anything else takes no part
  r.active = d->active;
  r.collidable = d->collidable;
  return r;
}

void WriteBackSpriteRecord(const SceneSprite& r, SpriteData* d) {
  d->x = r.x;
  d->y = r.y;
  if (r.angleChanged) {
    d->angle = r.angle;
    d->revision++;
  }
}

void StepSceneWorld(SceneData* scene, float dt) {
  ScenePhysicsState& state = ModuleStateOf<ScenePhysicsState>(NativeModuleIndexOf_Scene);
  PhysicsHost* host = &state.host;
  std::vector<SceneSprite>& records = state.records;
  records.clear();
  for (uint16_t i = 0; i < scene->spriteCount; i++) records.push_back(SpriteRecord(scene->sprites[i]));
  ScenePhysicsSettings settings = {scene->gravity, scene->maxDelta, scene->iters, scene->sleeping};
  StepScenePhysics(host, &scene->world, records.data(), (uint32_t)records.size(), settings,
                   &scene->sleepAllRequested, dt);
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    WriteBackSpriteRecord(records[i], SpriteDataOf(scene->sprites[i]));
  }
}

void DiscardSceneWorld(SceneData* scene) {
  if (scene->world != nullptr) DiscardWorld(ScenePhysicsHost(), &scene->world);
}

void RemoveSceneSpriteBody(SceneData* scene, ObjAbstract* sprite) {
  if (scene->world == nullptr) return;
  RemoveSpriteBody(ScenePhysicsHost(), &scene->world, sprite, SpriteDataOf(sprite)->body);
}

bool DispatchCollisionEvent() {
  PendingEvent event;
  if (!TakePendingEvent(EVENT_COLLISION, &event)) return false;
  ScenePhysicsState* state = State();
  if (state == nullptr || event.b >= kCollisionSlotCount) return false;
  CollisionEventPool* pool = &state->host.pool;
  uint32_t index = (uint32_t)event.b;
  const CollisionSlot slot = pool->slots[index];
  bool called = false;
  SpriteObject* sprite = PayloadOf(slot.sprite);
  if (slot.inUse && slot.sprite && slot.other && sprite && sprite->sprite.active &&
      IsScriptCallback(sprite->onCollision)) {
    Value args[5] = {ObjValue(slot.sprite), ObjValue(slot.other), DoubleValue(slot.impulse),
                     DoubleValue(slot.normalX), DoubleValue(slot.normalY)};
    // The slot keeps both sprites alive until the call has them on the stack.
    called = CallScriptCallback(args, 5, sprite->onCollision);
  }
  ReleaseCollisionSlot(pool, index);
  return called;
}
