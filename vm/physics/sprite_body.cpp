// Defaults of a sprite's physics record.
#include "vm/physics/sprite_body.h"

#include <cstring>

// The memset zeroes velocity, forces, friction, damping and the flags. bodySlot 0xFFFF means no
// body yet, and collideWith 0xFFFF matches every category.
void InitSpriteBody(SpriteBody* body, float x, float y) {
  std::memset(body, 0, sizeof *body);
  body->lastX = x;
  body->lastY = y;
  body->mass = 1.0f;
  body->invMass = 1.0f;
  body->elasticity = 0.5f;
  body->bodySlot = 0xFFFF;
  body->gravityScale = 1.0f;
  body->category = 1;
  body->collideWith = 0xFFFF;
}
