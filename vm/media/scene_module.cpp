// The Scene module: a play area of sprites with an optional grid map, a
// camera that follows and keeps within bounds, and the settings of the
// scene's physics world. Argument failures raise; `update` steps the physics
// and moves the camera; Draw.scene draws the scene through its camera.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vm/media/draw_hooks.h"
#include "vm/media/engine/display.h"
#include "vm/media/engine/render.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_objects.h"
#include "vm/media/media_support.h"
#include "vm/media/physics_glue.h"
#include "vm/media/scene_physics.h"
#include "vm/memory.h"
#include "vm/native_args.h"
#include "vm/physics/scene_camera.h"
#include "vm/vm.h"

namespace {

// Sprite count and capacity are 16-bit fields, so a scene holds at most 65535 sprites.
constexpr uint16_t kMaxSceneSprites = 65535;
// Pixels by which a sprite may lie outside the view rectangle and still be drawn.
constexpr float kCullMargin = 16.0f;

bool IsScene(Value value) { return IsAbstractOf(value, ABSTRACT_SCENE); }
// No type check here; the payload is null once FreeScene has run.
SceneData* SceneOf(Value value) { return (SceneData*)AsAbstract(value)->payload; }
SceneData* Receiver(Value* args) { return SceneOf(args[0]); }

// The size of the view scripts draw into.
float ViewWidth() { return g_display.viewWidth ? g_display.viewWidth : g_display.displayWidth; }
// A view size of 0 counts as unset, and the display size is used instead.
float ViewHeight() { return g_display.viewHeight ? g_display.viewHeight : g_display.displayHeight; }

// Frees the physics world, the sprite array and the payload through the VM allocator; the sprites
// themselves are not freed. Nulling the payload makes a second call do nothing.
void FreeScene(ObjAbstract* object) {
  SceneData* scene = (SceneData*)object->payload;
  if (scene == nullptr) return;
  DiscardSceneWorld(scene);
  if (scene->sprites) ReallocAlloc(scene->sprites, scene->spriteCapacity * sizeof(ObjAbstract*), 0);
  ReallocAlloc(scene, sizeof(SceneData), 0);
  object->payload = nullptr;
}

// malloc'd, 8 bytes for the seven characters and the terminator; null when malloc fails.
char* DescribeScene(ObjAbstract*) {
  char* text = (char*)std::malloc(8);
  if (text) std::memcpy(text, "<scene>", 8);
  return text;
}

// The grid map, the followed sprite and the sprites stay alive with the scene.
void TraceScene(ObjAbstract* object) {
  SceneData* scene = (SceneData*)object->payload;
  if (scene == nullptr) return;
  if (scene->gridMap) MarkObject((Obj*)scene->gridMap);
  if (scene->followTarget) MarkObject((Obj*)scene->followTarget);
  // Only the first spriteCount slots are marked; slots past it can still hold pointers left by
  // swap-removal.
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    if (scene->sprites[i]) MarkObject((Obj*)scene->sprites[i]);
  }
}

// Copies the scene's camera fields into the camera library's struct; callers write the results
// back field by field.
SceneCamera CameraOf(const SceneData* s) {
  SceneCamera c;
  c.x = s->cameraX;
  c.y = s->cameraY;
  c.smoothFactor = s->smoothFactor;
  c.boundsMinX = s->boundsMinX;
  c.boundsMinY = s->boundsMinY;
  c.boundsMaxX = s->boundsMaxX;
  c.boundsMaxY = s->boundsMaxY;
  c.useBounds = s->useBounds;
  c.modeX = s->cameraModeX;
  c.modeY = s->cameraModeY;
  return c;
}

// Snapshots each sprite's position as prevX/prevY, which hitsGrid uses as the start of the motion.
void CopyPreviousPositions(SceneData* scene) {
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    SpriteData* sprite = SpriteDataOf(scene->sprites[i]);
    sprite->prevX = sprite->x;
    sprite->prevY = sprite->y;
  }
}

// One update, in this order: physics steps, then the camera follows and is bounded, then the view
// rectangle used for culling is stored.
void UpdateScene(SceneData* scene) {
  float frameTime = g_display.frameTime;
  // With sleeping on, a sleepAll request is dropped while the scene has no sprites.
  if (scene->sleeping && scene->sleepAllRequested && scene->spriteCount == 0) scene->sleepAllRequested = 0;
  if (scene->physics && scene->spriteCount > 0) {
    // PlanSceneSteps sets this frame's step count and length, updating the accumulator of seconds
    // not yet stepped.
    SceneStepPlan plan = PlanSceneSteps(scene->stepRate, scene->maxDelta, frameTime, &scene->accumulator);
    for (uint32_t i = 0; i < plan.steps; i++) {
      // Positions are copied before each step, so after several steps prevX/prevY hold the
      // position before the last step only.
      CopyPreviousPositions(scene);
      StepSceneWorld(scene, plan.stepLength);
    }
  } else {
    // Without physics or sprites, positions are still snapshotted, so a later sweep sees only the
    // motion the script makes after this update.
    CopyPreviousPositions(scene);
  }
  float viewWidth = ViewWidth(), viewHeight = ViewHeight();
  SceneCamera camera = CameraOf(scene);
  // The followed position goes through ApplyCameraBounds below, together with the rest of the
  // camera.
  if (scene->followTarget) {
    const SpriteData* target = SpriteDataOf(scene->followTarget);
    FollowTarget(&camera, target->x, target->y, viewWidth, viewHeight, frameTime);
  }
  ApplyCameraBounds(&camera);
  scene->cameraX = camera.x;
  scene->cameraY = camera.y;
  // Computed from the bounded camera, so Draw.scene culls against the position this update settled
  // on.
  ViewRect view = CameraViewRect(camera, viewWidth, viewHeight);
  scene->viewLeft = view.left;
  scene->viewTop = view.top;
  scene->viewRight = view.right;
  scene->viewBottom = view.bottom;
}

// ---- Module function

Value New(int argCount, Value*) {
  if (argCount != 0) return ArgCountError("Scene.new expects no arguments.");
  // The payload comes from the VM allocator and is zeroed, so camera, bounds, gravity, stepRate,
  // sprite array and world all start at 0 or null.
  SceneData* scene = (SceneData*)ReallocAlloc(nullptr, 0, sizeof(SceneData));
  std::memset(scene, 0, sizeof *scene);
  // Defaults: 3 solver iterations, physics on, and 0.05 s as the cap on one update.
  scene->iters = 3;
  scene->physics = 1;
  scene->maxDelta = 0.05f;
  return ObjValue(NewMediaObject(ABSTRACT_SCENE, scene, FreeScene, DescribeScene, vm.SceneMethods));
}

// ---- Methods

Value SetGridMap(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("setGridMap expects 1 argument.");
  // nil detaches the grid map.
  if (!IsNil(args[1]) && !IsGridMap(args[1])) return ArgTypeError("Argument must be a GridMap or nil.");
  Receiver(args)->gridMap = IsNil(args[1]) ? nullptr : AsAbstract(args[1]);
  return NIL_VAL;
}

Value GetGridMap(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("getGridMap expects no arguments.");
  ObjAbstract* grid = Receiver(args)->gridMap;
  return grid ? ObjValue(grid) : NIL_VAL;
}

Value AddSprite(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("addSprite expects 1 argument.");
  if (!IsSprite(args[1])) return ArgTypeError("Argument must be a Sprite.");
  SceneData* scene = Receiver(args);
  // Growth by half again: 0 → 4 → 6 → 9 → 13, capped at 65535. At the cap, grown equals capacity
  // and false is returned without adding.
  if (scene->spriteCount == scene->spriteCapacity) {
    uint32_t capacity = scene->spriteCapacity;
    uint32_t grown = capacity == 0 ? 4 : capacity + capacity / 2;
    if (grown > kMaxSceneSprites) grown = kMaxSceneSprites;
    if (grown <= capacity) return FALSE_VAL;
    // The allocation may collect: the scene is the receiver and the sprite an
    // argument, both on the stack.
    scene->sprites = (ObjAbstract**)ReallocAlloc(scene->sprites, capacity * sizeof(ObjAbstract*),
                                                 grown * sizeof(ObjAbstract*));
    scene->spriteCapacity = (uint16_t)grown;
  }
  // The same sprite may be added more than once; RemoveSprite takes out one occurrence per call.
  scene->sprites[scene->spriteCount++] = AsAbstract(args[1]);
  return TRUE_VAL;
}

Value RemoveSprite(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("removeSprite expects 1 argument.");
  if (!IsSprite(args[1])) return ArgTypeError("Argument must be a Sprite.");
  SceneData* scene = Receiver(args);
  ObjAbstract* sprite = AsAbstract(args[1]);
  int32_t at = -1;
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    if (scene->sprites[i] == sprite) {
      at = i;
      break;
    }
  }
  if (at < 0) return FALSE_VAL;
  // Swap-removal: the last sprite fills the gap, so insertion order is not kept past this point.
  scene->sprites[at] = scene->sprites[--scene->spriteCount];
  // Removing the last sprite discards the whole physics world.
  if (scene->spriteCount == 0) {
    DiscardSceneWorld(scene);
    return TRUE_VAL;
  }
  // A sprite added more than once keeps its body until its last occurrence is removed.
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    if (scene->sprites[i] == sprite) return TRUE_VAL;  // still in the scene: keeps its body
  }
  RemoveSceneSpriteBody(scene, sprite);
  return TRUE_VAL;
}

Value ClearSprites(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("clearSprites expects no arguments.");
  SceneData* scene = Receiver(args);
  // The world goes with the sprites; the array keeps its capacity.
  DiscardSceneWorld(scene);
  scene->sleepAllRequested = 0;
  scene->spriteCount = 0;
  return NIL_VAL;
}

Value SpriteCount(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("getSpriteCount expects no arguments.");
  return IntValue(Receiver(args)->spriteCount);
}

Value SetCamera(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("setCamera expects 2 arguments (x, y).");
  double x, y;
  if (!CheckNumber(args[1], &x)) return ArgTypeError("x must be a number.");
  if (!CheckNumber(args[2], &y)) return ArgTypeError("y must be a number.");
  SceneData* scene = Receiver(args);
  scene->cameraX = (float)x;
  scene->cameraY = (float)y;
  // Setting the camera directly stops following; otherwise the next update would move the camera
  // back to the target.
  scene->followTarget = nullptr;
  return NIL_VAL;
}

Value GetCamera(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("getCamera expects no arguments.");
  SceneData* scene = Receiver(args);
  ObjList* list = NewList();
  Push(ObjValue(list));  // reachable across the appends' allocations
  ListAppend(list, DoubleValue(scene->cameraX));
  ListAppend(list, DoubleValue(scene->cameraY));
  return Pop();
}

Value Follow(int argCount, Value* args) {
  if (argCount != 1 && argCount != 2) return ArgCountError("follow expects 1 or 2 arguments.");
  if (!IsSprite(args[1])) return ArgTypeError("First argument must be a Sprite.");
  double smoothing = 1.0;
  if (argCount == 2 && !CheckNumber(args[2], &smoothing)) return ArgTypeError("smoothFactor must be a number.");
  SceneData* scene = Receiver(args);
  scene->followTarget = AsAbstract(args[1]);
  // Clamped to 0..1: 1.5 becomes 1 and −0.2 becomes 0.
  scene->smoothFactor = smoothing < 0 ? 0.0f : (smoothing > 1 ? 1.0f : (float)smoothing);
  return NIL_VAL;
}

Value Unfollow(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("unfollow expects no arguments.");
  Receiver(args)->followTarget = nullptr;
  return NIL_VAL;
}

Value SetBounds(int argCount, Value* args) {
  if (argCount != 4) return ArgCountError("setBounds expects 4 arguments (minX, minY, maxX, maxY).");
  static const char* const kNames[4] = {"minX", "minY", "maxX", "maxY"};
  double values[4];
  for (int i = 0; i < 4; i++) {
    // The first non-number raises with its name, and nothing is written until all four are
    // numbers.
    if (!CheckNumber(args[i + 1], &values[i])) return ArgTypeError("%s must be a number.", kNames[i]);
  }
  SceneData* scene = Receiver(args);
  scene->boundsMinX = (float)values[0];
  scene->boundsMinY = (float)values[1];
  scene->boundsMaxX = (float)values[2];
  scene->boundsMaxY = (float)values[3];
  scene->useBounds = 1;
  return NIL_VAL;
}

Value SetBoundsFromGrid(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("setBoundsFromGrid expects no arguments.");
  SceneData* scene = Receiver(args);
  if (scene->gridMap == nullptr) return ArgValueError("No GridMap assigned to scene.");
  const GridMapData* grid = GridMapDataOf(scene->gridMap);
  SceneCamera camera = CameraOf(scene);
  // Bounds come from the map's pixel size: 40 tiles of 16 pixels give a width of 640.
  CameraBoundsForMap(&camera, grid->x, grid->y, (float)grid->width * grid->tileWidth,
                     (float)grid->height * grid->tileHeight, ViewWidth(), ViewHeight());
  scene->boundsMinX = camera.boundsMinX;
  scene->boundsMinY = camera.boundsMinY;
  scene->boundsMaxX = camera.boundsMaxX;
  scene->boundsMaxY = camera.boundsMaxY;
  scene->useBounds = 1;
  // A wrapping map needs no clamping on that axis.
  scene->cameraModeX = grid->wrapX ? SCENE_FREE : SCENE_CLAMP;
  scene->cameraModeY = grid->wrapY ? SCENE_FREE : SCENE_CLAMP;
  return NIL_VAL;
}

Value ClearBounds(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("clearBounds expects no arguments.");
  Receiver(args)->useBounds = 0;
  return NIL_VAL;
}

Value CameraMode(int argCount, Value* args) {
  // With no argument this reads both modes; with a two-element list it writes them.
  SceneData* scene = Receiver(args);
  if (argCount == 0) {
    const int32_t modes[2] = {scene->cameraModeX, scene->cameraModeY};
    // NewIntList needs one free stack slot.
    return NewIntList(modes, 2);
  }
  if (argCount != 1) return ArgCountError("Invalid number of arguments.");
  ObjList* list;
  if (!CheckList(args[1], &list)) return ArgTypeError("Argument must be a list [modeX, modeY].");
  if (list->count != 2) return ArgValueError("List must contain exactly 2 elements.");
  int32_t modeX, modeY;
  if (!CheckInt(list->items[0], &modeX)) return ArgTypeError("First element must be an integer (0-2).");
  // Each mode must be 0 (clamp), 1 (free) or 2 (wrap), and both are checked before either is
  // written.
  if (modeX < 0 || modeX > 2) return ArgValueError("ModeX must be 0 (CLAMP), 1 (FREE), or 2 (WRAP).");
  if (!CheckInt(list->items[1], &modeY)) return ArgTypeError("Second element must be an integer (0-2).");
  if (modeY < 0 || modeY > 2) return ArgValueError("ModeY must be 0 (CLAMP), 1 (FREE), or 2 (WRAP).");
  scene->cameraModeX = (uint8_t)modeX;
  scene->cameraModeY = (uint8_t)modeY;
  return TRUE_VAL;
}

Value SleepAll(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("sleepAll expects no arguments.");
  Receiver(args)->sleepAllRequested = 1;
  return NIL_VAL;
}

Value Update(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("update expects no arguments.");
  UpdateScene(Receiver(args));
  return NIL_VAL;
}

// ---- Properties: read with no argument, written with one

Value Physics(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  // Reads return a bool; writes return nil.
  if (argCount == 0) return BoolValue(scene->physics);
  bool on;
  if (!CheckBool(args[1], &on)) return ArgTypeError("physics must be a boolean.");
  scene->physics = on;
  return NIL_VAL;
}

Value Gravity(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  if (argCount == 0) return DoubleValue(scene->gravity);
  double gravity;
  if (!CheckNumber(args[1], &gravity)) return ArgTypeError("gravity must be a number.");
  float value = (float)gravity;
  // A changed gravity wakes every body and goes into an existing world at once, with the world's
  // sleeping flags reset from the scene's setting. Without a world, only the scene's value
  // changes.
  if (value != scene->gravity && scene->world) {
    WakeAllBodies(scene->world);
    scene->world->gravity = {0.0f, value};
    scene->world->sleeping = scene->world->sleepingBefore = scene->sleeping;
  }
  scene->gravity = value;
  return NIL_VAL;
}

Value Sleeping(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  if (argCount == 0) return BoolValue(scene->sleeping);
  bool on;
  if (!CheckBool(args[1], &on)) return ArgTypeError("sleeping must be a boolean.");
  // Turning sleeping off wakes every body and clears the world's sleeping flags; turning it on
  // only changes the scene's flag.
  if (scene->sleeping && !on && scene->world) {
    WakeAllBodies(scene->world);
    scene->world->gravity = {0.0f, scene->gravity};
    scene->world->sleeping = scene->world->sleepingBefore = 0;
  }
  scene->sleeping = on;
  return NIL_VAL;
}

Value Iters(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  if (argCount == 0) return IntValue(scene->iters);
  int32_t iters;
  if (!CheckInt(args[1], &iters)) return ArgTypeError("iters must be an integer.");
  // Clamped to 1..255: 0 or −5 become 1, and 300 becomes 255.
  scene->iters = (uint8_t)(iters <= 0 ? 1 : (iters >= 256 ? 255 : iters));
  return NIL_VAL;
}

Value StepRate(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  if (argCount == 0) return DoubleValue(scene->stepRate);
  double rate;
  if (!CheckNumber(args[1], &rate)) return ArgTypeError("stepRate must be a number.");
  // A negative rate becomes 0 (one variable step per update), and any change drops the seconds not
  // yet stepped.
  scene->stepRate = rate < 0 ? 0.0f : (float)rate;
  scene->accumulator = 0.0f;
  return NIL_VAL;
}

Value MaxDelta(int argCount, Value* args) {
  SceneData* scene = Receiver(args);
  if (argCount == 0) return DoubleValue(scene->maxDelta);
  double delta;
  if (!CheckNumber(args[1], &delta)) return ArgTypeError("maxDelta must be a number.");
  // A zero or negative value is ignored, keeping the old cap.
  if (delta > 0) scene->maxDelta = (float)delta;
  return NIL_VAL;
}

}  // namespace

// ---- Draw.scene

Value DrawSceneNative(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("draw.scene expects 1 argument: (scene)");
  if (!IsScene(args[1])) return ArgTypeError("Argument must be a Scene.");
  SceneData* scene = SceneOf(args[1]);
  // The camera position as integers, saturated at the int32 limits.
  int32_t cx = SaturateToInt32(scene->cameraX), cy = SaturateToInt32(scene->cameraY);
  if (scene->gridMap) {
    GridMapData* grid = GridMapDataOf(scene->gridMap);
    const ObjBitmap* tileset = GridMapObjectOf(scene->gridMap)->tileset;
    // A grid map without a tileset raises, even when there is no renderer.
    if (tileset == nullptr) return ArgValueError("Scene's GridMap has no tileset assigned.");
    // The tile map is drawn only with a non-zero tile size, a tileset at least one tile wide and a
    // renderer.
    if (grid->tileWidth != 0 && grid->tileHeight != 0 && tileset->width >= grid->tileWidth &&
        g_display.renderer != nullptr) {
      // The map's offset from the camera, clamped: either end may be at the integers' limit.
      int32_t ox = SaturateToInt32((double)SaturateToInt32(grid->x) - cx);
      int32_t oy = SaturateToInt32((double)SaturateToInt32(grid->y) - cy);
      DrawTileMap(grid, tileset->image, grid->emptyTile, ox, oy);
    }
  }
  // Without a renderer no sprites are drawn, but the tileset check above has already run.
  if (g_display.renderer == nullptr) return NIL_VAL;
  for (uint16_t i = 0; i < scene->spriteCount; i++) {
    SpriteData* sprite = SpriteDataOf(scene->sprites[i]);
    // The sprite's top-left from its pivot. It is skipped when it lies more than kCullMargin
    // pixels outside the view stored by the last update: a sprite ending at x 80 with viewLeft 100
    // is skipped, since 100 > 96.
    float left = sprite->x - sprite->pivotX, top = sprite->y - sprite->pivotY;
    if ((float)scene->viewLeft > left + sprite->width + kCullMargin || left - kCullMargin > (float)scene->viewRight ||
        (float)scene->viewTop > top + sprite->height + kCullMargin || top - kCullMargin > (float)scene->viewBottom) {
      continue;
    }
    // Drawn relative to the integer camera position.
    DrawSprite(sprite, cx, cy);
  }
  return NIL_VAL;
}

namespace {

// Plain methods, defined before the properties and the later methods in OpenSceneModule.
const NativeEntry kMethodsBeforeProperties[] = {
    {"setGridMap", SetGridMap}, {"getGridMap", GetGridMap},
    {"addSprite", AddSprite},   {"removeSprite", RemoveSprite},
    {"clearSprites", ClearSprites}, {"spriteCount", SpriteCount},
    {"setCamera", SetCamera},   {"getCamera", GetCamera},
    {"follow", Follow},         {"unfollow", Unfollow},
    {"setBounds", SetBounds},   {"setBoundsFromGrid", SetBoundsFromGrid},
    {"clearBounds", ClearBounds}, {"cameraMode", CameraMode},
};

}  // namespace

ObjModule* OpenSceneModule() {
  // Shared media hooks first, then the scene tracer, so scene payloads can be traced from the
  // first scene on.
  PrepareMediaRuntime();
  SetAbstractTracer(ABSTRACT_SCENE, TraceScene);
  RegisterScenePhysics();
  ObjModule* module = BeginModule("Scene");
  // Scenes share these entries, in the module's order.
  Table* methods = &vm.SceneMethods;
  DefineNatives(methods, kMethodsBeforeProperties);
  // Each property is a native that reads with no argument and writes with one.
  DefineNativeProperty(methods, "physics", Physics);
  DefineNativeProperty(methods, "gravity", Gravity);
  DefineNativeProperty(methods, "sleeping", Sleeping);
  DefineNative(methods, "sleepAll", SleepAll);
  DefineNative(methods, "update", Update);
  DefineNativeProperty(methods, "iters", Iters);
  DefineNativeProperty(methods, "stepRate", StepRate);
  DefineNativeProperty(methods, "maxDelta", MaxDelta);
  // Only new, and the mode constants, live on the module; the other entries are on the table that
  // every scene shares.
  DefineNative(&module->members, "new", New);
  DefineConstant(&module->members, "CLAMP", IntValue(SCENE_CLAMP));
  DefineConstant(&module->members, "FREE", IntValue(SCENE_FREE));
  DefineConstant(&module->members, "WRAP", IntValue(SCENE_WRAP));
  EndModule();
  return module;
}
