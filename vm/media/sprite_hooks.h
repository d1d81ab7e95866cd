// What the Sprite module offers the other media modules (the physics glue).
#pragma once

#include "vm/media/engine/sprite_data.h"
#include "vm/object.h"
#include "vm/physics/sprite_body.h"

// The sprite's physics record, made with its defaults (through the VM's
// counted allocator) when it has none; null for no sprite.
SpriteBody* EnsureSpriteBody(SpriteData* sprite);
// Frees the record and forgets it.
void FreeSpriteBody(SpriteData* sprite);

// Installs the natives behind sprite.hits(...) and sprite.hitsGrid(...), which
// the physics glue provides (null: the ones that check their arguments and
// find nothing).
void SetSpriteHitsNatives(NativeFn hits, NativeFn hitsGrid);
