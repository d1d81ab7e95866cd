// The physics record of a sprite: what scripts read and write through the
// Sprite module's physics properties and what the scene step synchronises into
// the sprite's body. Made by the first physics property write (the Sprite
// module allocates it through the VM's counted allocator).
#pragma once

#include <cstdint>

struct SpriteBody {
  float vx, vy;
  float forceX, forceY;  // accumulated by the script since the last step
  float lastX, lastY;    // the sprite position after the last physics step
  float mass;
  float invMass;
  float friction;    // 0..1
  float elasticity;  // 0..1, the restitution
  uint8_t onGround;
  uint16_t bodySlot;  // 0xFFFF: none
  uint32_t bodyGeneration;
  uint32_t worldId;
  float angularVel;  // radians per second, within +-4 pi
  uint8_t fixedRotation;
  uint8_t bullet;
  float angularDamping;
  float torque;  // accumulated by the script since the last step
  float gravityScale;
  float damping;
  uint16_t category;
  uint16_t collideWith;
};

// The defaults of a new record; `lastX`, `lastY` from the sprite's position.
void InitSpriteBody(SpriteBody* body, float x, float y);
