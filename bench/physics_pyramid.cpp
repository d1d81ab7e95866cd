// Milliseconds per step of a pyramid of boxes on a static ground, for our
// physics engine and for Box2D 2.4 in the same run. Not a test: the two
// engines differ (Box2D warm-starts its contacts and solves positions
// iteratively), so the table also shows how many contacts each one solves.
//
// Usage: physics_pyramid [steps [zorv|box2d]]   (default 300 steps of 1/60 s per
// size, both engines; naming one engine runs only it, for a profiler)
#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/physics/physics_world.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kIterations = 8;  // velocity iterations of both engines

struct Run {
  double msPerStep;
  double contactsPerStep;
  int toppled;  // boxes that ended more than a box size from where they started
};

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Our engine: pixels, y down; boxes of 20 px, gravity 500 px/s^2.
Run RunZorv(int base, int steps) {
  PhysicsWorld world;
  InitWorld(&world, 1);
  world.gravity = {0, 500};
  world.iterations = kIterations;
  world.maxCorrection = 1000000000.0f;
  world.hasBullets = 0;
  BodyDef d;
  std::memset(&d, 0, sizeof d);
  d.shape = SHAPE_RECTANGLE;
  d.flags = BODY_ACTIVE | BODY_COLLIDABLE;
  d.category = 1;
  d.mask = 0xFFFF;
  d.mass = 1;
  d.gravityScale = 1;
  d.friction = 0.6f;
  d.type = BODY_STATIC;
  d.position = {0, 10};
  d.halfWidth = 20.0f * (float)base;
  d.halfHeight = 10;
  d.radius = d.halfWidth;
  AddBody(&world, d);
  d.type = BODY_DYNAMIC;
  d.halfWidth = d.halfHeight = 10;
  d.radius = 14.142136f;
  int count = 0;
  for (int row = 0; row < base; row++) {
    for (int i = 0; i < base - row; i++) {
      d.position = {(float)(i * 2 - (base - row) + 1) * 10.0f, -10.0f - 20.0f * (float)row};
      AddBody(&world, d);
      count++;
    }
  }
  Vec2* start = new Vec2[world.bodyCount];
  for (int i = 0; i < world.bodyCount; i++) start[i] = world.bodies[i].position;
  double contacts = 0;
  double t0 = Now();
  for (int s = 0; s < steps; s++) {
    StepWorld(&world, kDt, false);
    contacts += world.contactCount;
  }
  double elapsed = Now() - t0;
  int toppled = 0;
  for (int i = 0; i < world.bodyCount; i++) {
    if (LengthSquared(world.bodies[i].position - start[i]) > 400.0f) toppled++;
  }
  delete[] start;
  FreeWorldArrays(&world);
  (void)count;
  return {elapsed / steps, contacts / steps, toppled};
}

// Box2D: metres, y up; boxes of 1 m, gravity 10 m/s^2, sleeping and
// continuous collision off (ours sweeps only bodies marked as bullets).
Run RunBox2D(int base, int steps) {
  b2World world(b2Vec2(0.0f, -10.0f));
  world.SetAllowSleeping(false);
  world.SetContinuousPhysics(false);  // ours sweeps bullets only
  b2BodyDef groundDef;
  groundDef.position.Set(0.0f, -0.5f);
  b2Body* ground = world.CreateBody(&groundDef);
  b2PolygonShape groundBox;
  groundBox.SetAsBox((float)base, 0.5f);
  ground->CreateFixture(&groundBox, 0.0f);
  b2PolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  b2FixtureDef fixture;
  fixture.shape = &box;
  fixture.density = 1.0f;
  fixture.friction = 0.6f;
  int n = base * (base + 1) / 2;
  b2Body** bodies = new b2Body*[n];
  b2Vec2* start = new b2Vec2[n];
  int k = 0;
  for (int row = 0; row < base; row++) {
    for (int i = 0; i < base - row; i++) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set((float)(i * 2 - (base - row) + 1) * 0.5f, 0.5f + (float)row);
      bodies[k] = world.CreateBody(&def);
      bodies[k]->CreateFixture(&fixture);
      start[k] = def.position;
      k++;
    }
  }
  double contacts = 0;
  double t0 = Now();
  for (int s = 0; s < steps; s++) {
    world.Step(kDt, kIterations, 3);
    contacts += world.GetContactCount();
  }
  double elapsed = Now() - t0;
  int toppled = 0;
  for (int i = 0; i < n; i++) {
    if ((bodies[i]->GetPosition() - start[i]).LengthSquared() > 1.0f) toppled++;
  }
  delete[] bodies;
  delete[] start;
  return {elapsed / steps, contacts / steps, toppled};
}

}  // namespace

int main(int argc, char** argv) {
  int steps = argc > 1 ? std::atoi(argv[1]) : 300;
  if (steps <= 0) steps = 300;
  const char* only = argc > 2 ? argv[2] : "";
  bool runZorv = std::strcmp(only, "box2d") != 0, runBox2D = std::strcmp(only, "zorv") != 0;
  const int bases[] = {14, 45, 100};  // 105, 1035 and 5050 boxes
  std::printf("Physics: pyramid of boxes, %d steps of 1/60 s, %d velocity iterations, sleeping off\n", steps,
              kIterations);
  std::printf("%8s %12s %12s %8s %14s %14s %10s %10s\n", "boxes", "zorv ms", "box2d ms", "ratio", "zorv contacts",
              "box2d contacts", "zorv moved", "box2d moved");
  for (int base : bases) {
    Run z = runZorv ? RunZorv(base, steps) : Run{0, 0, 0};
    Run b = runBox2D ? RunBox2D(base, steps) : Run{0, 0, 0};
    std::printf("%8d %12.3f %12.3f %8.2f %14.0f %14.0f %10d %10d\n", base * (base + 1) / 2, z.msPerStep,
                b.msPerStep, z.msPerStep / b.msPerStep, z.contactsPerStep, b.contactsPerStep, z.toppled, b.toppled);
  }
  std::printf("(ratio: zorv / box2d, lower is faster; moved: boxes more than one box size from their start)\n");
  return 0;
}
