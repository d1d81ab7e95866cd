// The media library's side of physics: the per-VM physics record (collision
// event pool, world ids), sprites as the engine's records, one physics step of
// a scene, and the dispatch of collision events to sprite callbacks.
#pragma once

#include "vm/media/engine/sprite_data.h"
#include "vm/media/scene_data.h"
#include "vm/object.h"
#include "vm/physics/sprite_physics.h"

// This VM's physics record, made on first use.
PhysicsHost* ScenePhysicsHost();
// Makes the record and hooks it into this VM run (root marker, event handler,
// pool cleared when the VM stops); each VM that opens Scene calls it.
void RegisterScenePhysics();

// A sprite object as the engine sees it, and the engine's results written back.
SceneSprite SpriteRecord(ObjAbstract* object);
void WriteBackSpriteRecord(const SceneSprite& record, SpriteData* sprite);

// One physics step of the scene's world (its sprites' previous positions are
// the caller's business).
void StepSceneWorld(SceneData* scene, float dt);
// Discards the scene's world, if any.
void DiscardSceneWorld(SceneData* scene);
// Takes a sprite's bodies out of the scene's world.
void RemoveSceneSpriteBody(SceneData* scene, ObjAbstract* sprite);

// The handler of type-4 events: calls the sprite's collision callback with
// (sprite, other, impulse, normal x, normal y) and frees the event's slot.
bool DispatchCollisionEvent();
