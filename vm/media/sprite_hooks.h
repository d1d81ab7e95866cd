// What the Sprite module offers the other media modules: the physics record.
#pragma once

#include "vm/media/engine/sprite_data.h"
#include "vm/object.h"
#include "vm/physics/sprite_body.h"

// The sprite's physics record, made with its defaults (through the VM's
// counted allocator) when it has none; null for no sprite.
SpriteBody* EnsureSpriteBody(SpriteData* sprite);
// Frees the record and forgets it.
void FreeSpriteBody(SpriteData* sprite);
