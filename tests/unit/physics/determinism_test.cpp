// Determinism: the same world stepped the same way gives the same bits, in
// every build (debug, sanitized, optimised; gcc or clang). The pinned digest
// changes only when the engine's arithmetic changes on purpose.
#include <cinttypes>
#include <cstdio>

#include "tests/unit/physics/physics_fixture.h"

namespace {

// FNV-1a over the state the scripts can see (and what the next step reads).
uint64_t Digest(PhysicsWorld& world) {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&](const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (uint16_t i = 0; i < world.bodyCount; i++) {
    const PhysicsBody& b = world.bodies[i];
    mix(&b.position, sizeof b.position);
    mix(&b.velocity, sizeof b.velocity);
    mix(&b.angle, sizeof b.angle);
    mix(&b.angularVelocity, sizeof b.angularVelocity);
    mix(&b.flags, sizeof b.flags);
    mix(&b.sleepTimer, sizeof b.sleepTimer);
  }
  return hash;
}

// A tumbling pile: a pyramid of boxes, rotated boxes and circles dropped onto
// it, a bullet fired through, sleeping on so that islands settle.
void BuildPile(PhysicsWorld& world) {
  InitWorld(&world, 1);
  world.gravity = {0, 500};
  world.iterations = 8;
  world.sleeping = 1;
  EXPECT_NE(AddBody(&world, BoxDef(BODY_STATIC, 0, 200, 400, 10)).generation, 0u);
  EXPECT_NE(AddBody(&world, BoxDef(BODY_STATIC, -300, 100, 10, 120)).generation, 0u);
  for (int row = 0; row < 8; row++) {
    for (int column = 0; column <= row; column++) {
      BodyDef d = BoxDef(BODY_DYNAMIC, (float)(column * 21 - row * 10), 180.0f - (float)(8 - row) * 21.0f, 10, 10);
      d.friction = 0.4f;
      EXPECT_NE(AddBody(&world, d).generation, 0u);
    }
  }
  for (int i = 0; i < 12; i++) {
    BodyDef d = (i % 2) ? CircleDef(BODY_DYNAMIC, (float)(i * 13 - 80), -60.0f - (float)i * 25.0f, 6)
                        : BoxDef(BODY_DYNAMIC, (float)(i * 11 - 70), -40.0f - (float)i * 25.0f, 8, 5);
    d.angle = 0.3f * (float)i;
    d.angularVelocity = (float)(i % 3) - 1.0f;
    d.restitution = 0.3f;
    d.friction = 0.2f;
    EXPECT_NE(AddBody(&world, d).generation, 0u);
  }
  BodyDef bullet = CircleDef(BODY_DYNAMIC, -250, 120, 2);
  bullet.flags |= BODY_BULLET;
  bullet.velocity = {3000, -40};
  EXPECT_NE(AddBody(&world, bullet).generation, 0u);
}

TEST(PhysicsDeterminism, TwoRunsAgreeBitForBitAndMatchThePinnedDigest) {
  PhysicsWorld first, second;
  BuildPile(first);
  BuildPile(second);
  for (int step = 0; step < 600; step++) {
    StepWorld(&first, 1.0f / 60, false);
    StepWorld(&second, 1.0f / 60, false);
    ASSERT_EQ(Digest(first), Digest(second)) << "step " << step;
  }
  uint64_t digest = Digest(first);
  std::printf("digest after 600 steps: %016" PRIx64 "\n", digest);
  EXPECT_EQ(digest, UINT64_C(0xce49ff1898811041));
  FreeWorldArrays(&first);
  FreeWorldArrays(&second);
}

}  // namespace
