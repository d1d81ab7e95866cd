// The GridMap module: grid maps made empty, cloned or read from GMAP files;
// cells, settings, queries and searches (the engine is engine/grid_map.h).
// Every failure raises.
#include <cerrno>
#include <cstring>
#include <vector>

#include "vm/errors.h"
#include "vm/media/engine/images.h"
#include "vm/media/engine/media_files.h"
#include "vm/media/gridmap_hooks.h"
#include "vm/media/media_modules.h"
#include "vm/media/media_support.h"
#include "vm/media/physics_glue.h"
#include "vm/memory.h"
#include "vm/storage_paths.h"
#include "vm/vm.h"

namespace {

// Finalizer handed to NewMediaObject. The object is created with no payload and gets one only
// afterwards, so a null payload means there is nothing to release.
void FreeGridMap(ObjAbstract* object) {
  GridMapObject* payload = GridMapObjectOf(object);
  if (payload == nullptr) return;
  GridMapData* grid = &payload->grid;
  ReleaseTileCache(grid->tileCache);
  // The cell array is attached after the payload, so it can still be null here. FreeArray is given
  // cellCount, the same count AllocateArray was given in NewGridMapObject.
  if (grid->cells != nullptr) FreeArray<uint8_t>(grid->cells, grid->cellCount);
  // Shrinking to zero bytes mirrors the ReallocAlloc(nullptr, 0, sizeof(GridMapObject)) that
  // created the payload, with the same size.
  ReallocAlloc(payload, sizeof(GridMapObject), 0);
  // Clearing the pointer makes a second call return early at the null check.
  object->payload = nullptr;
}

// Every grid map describes itself with the same fixed name, whatever its size or contents. The
// caller gets its own copy.
char* DescribeGridMap(ObjAbstract*) { return CopyTypeName("<gridmap>"); }

// Methods receive the grid map itself in args[0] and their arguments from args[1].
GridMapData* Receiver(Value* args) { return GridMapOf(args[0]); }

}  // namespace

// The object is created, pushed, then given its payload and cells. The payload is attached before
// the cells are allocated, so FreeGridMap can run at any point and still release only what exists.
Value NewGridMapObject(uint32_t width, uint32_t height, GridMapData** made) {
  // Zero is rejected first, so the product check below never sees an empty grid.
  if (width == 0 || height == 0) return ArgValueError("Grid dimensions must be positive (got %u x %u).", width, height);
  // The 65535 bound keeps the (uint16_t) casts at InitGridMapData lossless. The product is taken
  // in 64 bits, so 65535 x 65535 cannot overflow before it meets kMaxGridCells. A negative size
  // cast to uint32 by New, such as -1 becoming 4294967295, is caught here as too large.
  if (width > 65535 || height > 65535 || (uint64_t)width * height > kMaxGridCells) {
    return ArgValueError("Grid dimensions too large: %u x %u.", width, height);
  }
  // Room for the Push below, which is balanced by the Pop at the end.
  if (!StackHasRoom(1)) return NativeStackOverflow();
  ObjAbstract* object = NewMediaObject(ABSTRACT_GRIDMAP, nullptr, FreeGridMap, DescribeGridMap, vm.GridMapMethods);
  Push(ObjValue(object));  // reachable across the payload's allocations
  GridMapObject* payload = (GridMapObject*)ReallocAlloc(nullptr, 0, sizeof(GridMapObject));
  GridMapData* grid = &payload->grid;
  InitGridMapData(grid, (uint16_t)width, (uint16_t)height, nullptr);
  // Tileset, solids and platforms start unset, so their property getters return nil until a script
  // assigns them.
  payload->tileset = nullptr;
  payload->solids = payload->platforms = nullptr;
  object->payload = payload;
  grid->cells = AllocateArray<uint8_t>(grid->cellCount);
  // Every cell starts at 0 whatever the allocator returned.
  std::memset(grid->cells, 0, grid->cellCount);
  *made = grid;
  // Pops the object pushed above, leaving the value stack as it was on entry.
  return Pop();
}

namespace {

// ---- Module functions

Value New(int argCount, Value* args) {
  if (argCount != 2) return ArgCountError("Function 'GridMap.new' expects 2 parameters (width:int, height:int).");
  int32_t width, height;
  // CheckInt yields int32. A negative width or height then wraps through the uint32 cast at the
  // call below and is reported as too large rather than as non-positive.
  if (!CheckInt(args[1], &width) || !CheckInt(args[2], &height)) {
    return ArgTypeError("Arguments for 'GridMap.new' must be integers (width, height).");
  }
  GridMapData* grid;
  // The grid pointer is not needed here; only the object is returned.
  return NewGridMapObject((uint32_t)width, (uint32_t)height, &grid);
}

Value Load(int argCount, Value* args) {
  if (argCount != 1) return ArgCountError("Function 'GridMap.load' expects 1 parameter (filename:string).");
  const char* name;
  if (!CheckString(args[1], &name)) return ArgTypeError("Argument for 'GridMap.load' must be a string (filename).");
  char path[kMediaPathBuffer];
  // A name that cannot be mapped into a storage path is reported as not found, showing the name
  // the script gave.
  if (!MapScriptPath(name, path)) return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot open file '%s'.", name);
  GmapFile gmap;
  // Each status other than Ok returns its own error, so reaching the code after the switch means
  // the header was accepted.
  switch (OpenGmap(path, &gmap)) {
    case GmapStatus::Ok: break;
    case GmapStatus::CannotOpen:
      // errno is still the one from the failed open inside OpenGmap. When MediaFileProblem has a
      // description for it, the message shows ShownPath's form of the path.
      if (const char* problem = MediaFileProblem(errno)) {
        return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot open file '%s': %s.", ShownPath(path).c_str(), problem);
      }
      return ThrowRuntimeError(ERR_FILE_NOT_FOUND, "Cannot open file '%s'.", path);
    case GmapStatus::HeaderTooShort:
      return ThrowRuntimeError(ERR_INVALID_FORMAT, "Invalid GMAP file: header too short.");
    case GmapStatus::BadSignature: return ThrowRuntimeError(ERR_INVALID_FORMAT, "Invalid GMAP file: bad signature.");
    case GmapStatus::BadVersion: return ThrowRuntimeError(ERR_INVALID_FORMAT, "Unsupported GMAP version %d.", gmap.version);
    case GmapStatus::ZeroDimensions:
      // Zero dimensions are raised as a value error, while the other header problems are raised as
      // format errors.
      return ArgValueError("Invalid GMAP: zero dimensions (%u x %u).", (unsigned)gmap.width, (unsigned)gmap.height);
    case GmapStatus::Truncated:
      // cellBytes is what the file holds, and the expected count is width x height from the
      // header.
      return ThrowRuntimeError(ERR_INVALID_FORMAT, "GMAP data truncated (read %zu, expected %u).", (size_t)gmap.cellBytes,
                               (unsigned)gmap.width * gmap.height);
  }
  GridMapData* grid;
  // The header's dimensions are checked again by NewGridMapObject, including the 65535 and
  // kMaxGridCells limits. Any failure there becomes the result.
  Value made = NewGridMapObject(gmap.width, gmap.height, &grid);
  // A non-object result is the raised error. The file is closed before it is passed on.
  if (!IsObj(made)) {
    CloseGmap(&gmap);
    return made;
  }
  // The tile size comes from the file header; all other settings keep the defaults of a new map.
  grid->tileWidth = gmap.tileWidth;
  grid->tileHeight = gmap.tileHeight;
  if (!ReadGmapCells(&gmap, grid->cells)) {  // the file shrank after it was measured
    return ThrowRuntimeError(ERR_INVALID_FORMAT, "GMAP data truncated (read %zu, expected %u).", (size_t)gmap.cellBytes,
                             (unsigned)grid->cellCount);
  }
  return made;
}

// ---- Cells

bool InRange(const GridMapData* grid, int32_t cx, int32_t cy) {
  // Negative coordinates fail the first two tests, so the comparisons with width and height only
  // see values from zero up.
  return cx >= 0 && cy >= 0 && cx < grid->width && cy < grid->height;
}

// Shared by get and set so both report out-of-range cells with the same message.
Value CellOutOfRange(const GridMapData* grid, int32_t cx, int32_t cy) {
  return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Cell coordinates (%d,%d) out of range for grid size %dx%d.", cx, cy,
                           grid->width, grid->height);
}

// setCell: checks the argument count and types, then the bounds, then writes one byte.
Value Set(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 3) return ArgCountError("Method 'setCell' expects 3 arguments (x, y, value).");
  int32_t cx, cy, value;
  if (!CheckInt(args[1], &cx) || !CheckInt(args[2], &cy) || !CheckInt(args[3], &value)) {
    return ArgTypeError("Arguments for 'setCell' must be (integer, integer, byte).");
  }
  if (!InRange(grid, cx, cy)) return CellOutOfRange(grid, cx, cy);
  // Cells are stored row by row. Cell (3, 2) in a 10-wide grid is index 2*10+3 = 23. The value
  // keeps only its low byte, so 300 is stored as 44.
  grid->cells[(size_t)cy * grid->width + cx] = (uint8_t)value;
  // Each change bumps the revision, so anything comparing revisions sees that the cells moved on.
  grid->revision++;
  return NIL_VAL;
}

Value Get(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 2) return ArgCountError("Method 'getCell' expects 2 arguments (x, y).");
  int32_t cx, cy;
  if (!CheckInt(args[1], &cx) || !CheckInt(args[2], &cy)) {
    return ArgTypeError("Arguments for 'getCell' must be (integer, integer).");
  }
  if (!InRange(grid, cx, cy)) return CellOutOfRange(grid, cx, cy);
  // Cells are bytes, so the result is always 0..255.
  return IntValue(grid->cells[(size_t)cy * grid->width + cx]);
}

Value Clear(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 1) return ArgCountError("Method 'clear' expects 1 parameter (value:integer 0..255).");
  int32_t value;
  if (!CheckInt(args[1], &value)) return ArgTypeError("Argument for 'clear' must be an integer (0..255).");
  // Fills every cell with the low byte of the value, so 256 clears to 0.
  std::memset(grid->cells, (uint8_t)value, grid->cellCount);
  grid->revision++;
  return NIL_VAL;
}

// The argument count is not checked. Only width, height and cells are copied; tile size, wrap,
// elasticity, tileset and the lists are those of a new map.
Value Clone(int, Value* args) {
  GridMapData* copy = nullptr;
  Value made = NewGridMapObject(Receiver(args)->width, Receiver(args)->height, &copy);
  // Receiver(args) is read again after the allocation, since args[0] is still on the value stack.
  // On failure the raised error is returned untouched.
  if (IsObj(made)) std::memcpy(copy->cells, Receiver(args)->cells, copy->cellCount);
  return made;
}

Value Width(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'getWidth' expects no arguments.");
  return IntValue(Receiver(args)->width);
}

Value Height(int argCount, Value* args) {
  if (argCount != 0) return ArgCountError("Method 'getHeight' expects no arguments.");
  return IntValue(Receiver(args)->height);
}

// With no arguments this returns [tileWidth, tileHeight] as a new list; with two it sets them.
Value TileSize(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 0 && argCount != 2) return ArgCountError("Method 'setTileSize' expects 0 or 2 arguments.");
  if (argCount == 0) {
    if (!StackHasRoom(1)) return NativeStackOverflow();
    const int32_t size[2] = {grid->tileWidth, grid->tileHeight};
    return NewIntList(size, 2);
  }
  int32_t width, height;
  if (!CheckInt(args[1], &width) || !CheckInt(args[2], &height)) {
    return ArgTypeError("Arguments for 'setTileSize' must be integers (width, height).");
  }
  // The range 1..255 matches the uint8_t fields written below.
  if (width < 1 || width > 255 || height < 1 || height > 255) {
    return ArgValueError("Tile size must be between 1 and 255 (got %d x %d).", width, height);
  }
  grid->tileWidth = (uint8_t)width;
  grid->tileHeight = (uint8_t)height;
  return NIL_VAL;
}

Value EmptyTile(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount > 1) return ArgCountError("In 'emptyTile', invalid number of arguments.");
  if (argCount == 0) return IntValue(grid->emptyTile);
  int32_t value;
  if (!CheckInt(args[1], &value)) return ArgTypeError("In 'emptyTile', argument must be an integer (0..255).");
  // Stores the low byte of the value. Setting returns true, not nil.
  grid->emptyTile = (uint8_t)value;
  return TRUE_VAL;
}

// count, find and has take one value.
Value OneValue(int argCount, Value* args, const char* method, uint8_t* value) {
  if (argCount != 1) return ArgCountError("Method '%s' expects 1 argument (value).", method);
  int32_t given;
  if (!CheckInt(args[1], &given)) return ArgTypeError("Argument for '%s' must be an integer (0..255).", method);
  *value = (uint8_t)given;
  return kArgsOk;
}

Value Count(int argCount, Value* args) {
  uint8_t value = 0;
  Value failure = OneValue(argCount, args, "count", &value);
  if (failure != kArgsOk) return failure;
  const GridMapData* grid = Receiver(args);
  int32_t count = 0;
  // Adds 1 for each match; a bool converts to 0 or 1.
  for (uint32_t i = 0; i < grid->cellCount; i++) count += grid->cells[i] == value;
  return IntValue(count);
}

Value Find(int argCount, Value* args) {
  uint8_t value = 0;
  // Error messages for this method use the name 'findAll'.
  Value failure = OneValue(argCount, args, "findAll", &value);
  if (failure != kArgsOk) return failure;
  if (!StackHasRoom(1)) return NativeStackOverflow();
  const GridMapData* grid = Receiver(args);
  std::vector<int32_t> found;
  // The result is a flat list of x, y pairs in cell order. Index 23 in a 10-wide grid gives x = 23
  // % 10 = 3 and y = 23 / 10 = 2.
  for (uint32_t i = 0; i < grid->cellCount; i++) {
    if (grid->cells[i] != value) continue;
    found.push_back((int32_t)(i % grid->width));
    found.push_back((int32_t)(i / grid->width));
  }
  return NewIntList(found.data(), found.size());
}

Value Has(int argCount, Value* args) {
  uint8_t value = 0;
  Value failure = OneValue(argCount, args, "contains", &value);
  if (failure != kArgsOk) return failure;
  const GridMapData* grid = Receiver(args);
  // memchr stops at the first matching byte, so the scan ends early on a hit.
  return BoolValue(std::memchr(grid->cells, value, grid->cellCount) != nullptr);
}


// ---- Searches

// An int (the set holds it when 0..255), or a list or array of them.
bool ParseCellValueSet(Value arg, CellValueSet* set) {
  *set = CellValueSet{};
  if (IsInt(arg)) {
    set->Add(AsInt(arg));
    return true;
  }
  const Value* items;
  int32_t count;
  if (!ListOrArrayItems(arg, &items, &count)) return false;
  for (int32_t i = 0; i < count; i++) {
    if (IsInt(items[i])) set->Add(AsInt(items[i]));
  }
  return true;
}

// By default every cell value is passable except those in the grid's solids list.
CellValueSet DefaultPassables(Value* args) { return BuildCellValueSet(GridMapObjectOf(args[0])->solids).Complement(); }
// A grid that wraps on either axis searches with wrapping on.
bool DefaultWrap(const GridMapData* grid) { return grid->wrapX || grid->wrapY; }
// An optional wrap switch where a wrong kind means off.
bool WrapOrOff(Value arg) {
  bool wrap = false;
  return CheckSwitch(arg, &wrap) && wrap;
}

Value DistanceMapMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount < 1 || argCount > 3) return ArgCountError("Method 'dMap' expects 1..3 args (targets [, passables, allowWrap]).");
  // Passables start at the default, and the second argument replaces it only when given.
  CellValueSet targets, passables = DefaultPassables(args);
  if (!ParseCellValueSet(args[1], &targets)) {
    return ArgTypeError("Argument 'targets' must be an int, list or array of cell values.");
  }
  if (argCount >= 2 && !ParseCellValueSet(args[2], &passables)) {
    return ArgTypeError("Argument 'passables' must be an int, list or array.");
  }
  // An explicit third argument overrides the grid's own wrap settings.
  bool wrap = argCount == 3 ? WrapOrOff(args[3]) : DefaultWrap(grid);
  GridMapData* distances;
  // The distance map is returned as a new grid map of the same size, its cells filled by
  // ComputeDistanceMap. If creation fails, the raised error is returned instead.
  Value made = NewGridMapObject(grid->width, grid->height, &distances);
  if (IsObj(made)) ComputeDistanceMap(GridView(*grid), targets, passables, wrap, distances->cells);
  return made;
}

// Unlike dMap and nearest, this takes no passables or wrap arguments and always uses the grid's
// defaults.
Value PathMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 4) return ArgCountError("Method 'path' expects 4 arguments (sx, sy, gx, gy).");
  int32_t sx, sy, gx, gy;
  if (!CheckInt(args[1], &sx) || !CheckInt(args[2], &sy) || !CheckInt(args[3], &gx) || !CheckInt(args[4], &gy)) {
    return ArgTypeError("Coordinates for 'path' must be integers (sx, sy, gx, gy).");
  }
  if (!InRange(grid, sx, sy) || !InRange(grid, gx, gy)) {
    return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Coordinates out of grid.");
  }
  if (!StackHasRoom(1)) return NativeStackOverflow();
  // The static vector keeps its capacity between calls. Its contents are copied into the new list
  // before the next call can reuse it.
  static std::vector<int32_t> path;
  // Returns nil when FindPath finds no route.
  if (!FindPath(GridView(*grid), sx, sy, gx, gy, DefaultPassables(args), DefaultWrap(grid), &path)) return NIL_VAL;
  return NewIntList(path.data(), path.size());
}

Value NearestMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount < 3 || argCount > 5) {
    return ArgCountError("Method expects 3 to 5 arguments (targets, sx, sy [, passables, allowWrap]).");
  }
  // Arguments are targets, sx, sy, then the optional passables and wrap switch. The start is
  // bounds-checked before passables are parsed.
  CellValueSet targets, passables = DefaultPassables(args);
  if (!ParseCellValueSet(args[1], &targets)) return ArgTypeError("Argument 'targets' must be an int, list or array.");
  int32_t sx, sy;
  if (!CheckInt(args[2], &sx) || !CheckInt(args[3], &sy)) return ArgTypeError("Coordinates sx, sy must be integers.");
  if (!InRange(grid, sx, sy)) return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Start (%d,%d) out of bounds.", sx, sy);
  if (argCount >= 4 && !ParseCellValueSet(args[4], &passables)) {
    return ArgTypeError("Argument 'passables' must be an int, list or array.");
  }
  bool wrap = argCount == 5 ? WrapOrOff(args[5]) : DefaultWrap(grid);
  if (!StackHasRoom(1)) return NativeStackOverflow();
  static std::vector<int32_t> path;
  // Returns nil when FindNearest reaches no target.
  if (!FindNearest(GridView(*grid), targets, sx, sy, passables, wrap, &path)) return NIL_VAL;
  return NewIntList(path.data(), path.size());
}

// around and dir: the cell, then the optional switches.
Value CellArguments(Value* args, const char* method, GridMapData* grid, int32_t* cx, int32_t* cy) {
  *cx = *cy = 0;
  if (!CheckInt(args[1], cx) || !CheckInt(args[2], cy)) {
    return ArgTypeError("Coordinates for '%s' must be integers (x, y).", method);
  }
  if (!InRange(grid, *cx, *cy)) {
    return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Coordinates (%d,%d) out of range for grid size %dx%d.", *cx, *cy,
                             grid->width, grid->height);
  }
  return kArgsOk;
}

Value AroundMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount < 2 || argCount > 4) {
    return ArgCountError("Method 'getNeighbors' expects 2..4 args (x, y [, use8Neighbors [, allowWrap]]).");
  }
  int32_t cx, cy;
  Value failure = CellArguments(args, "getNeighbors", grid, &cx, &cy);
  if (failure != kArgsOk) return failure;
  bool use8 = false, wrap = false;
  if (argCount >= 3 && !CheckSwitch(args[3], &use8)) return ArgTypeError("Third argument for 'getNeighbors' must be a boolean.");
  if (argCount == 4 && !CheckSwitch(args[4], &wrap)) return ArgTypeError("Fourth argument for 'getNeighbors' must be a boolean.");
  if (!StackHasRoom(1)) return NativeStackOverflow();
  uint8_t values[8];
  // NeighbourValues fills at most the eight slots given. The bytes are widened to int32 for
  // NewIntList.
  int count = NeighbourValues(GridView(*grid), cx, cy, use8, wrap, values);
  int32_t numbers[8];
  for (int i = 0; i < count; i++) numbers[i] = values[i];
  return NewIntList(numbers, (size_t)count);
}

Value DirectionMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount < 2 || argCount > 3) return ArgCountError("Method 'getDirection' expects 2..3 args (x, y [, use8Directions]).");
  int32_t cx, cy;
  Value failure = CellArguments(args, "getDirection", grid, &cx, &cy);
  if (failure != kArgsOk) return failure;
  bool use8 = false;
  if (argCount == 3 && !CheckSwitch(args[3], &use8)) return ArgTypeError("Third argument for 'getDirection' must be a boolean.");
  // Returns DownhillDirection's number directly as an integer.
  return IntValue(DownhillDirection(GridView(*grid), cx, cy, use8));
}

Value SeeMethod(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount != 5) return ArgCountError("Method 'canSee' expects 5 args (x1, y1, x2, y2, blocking).");
  int32_t x1, y1, x2, y2;
  if (!CheckInt(args[1], &x1) || !CheckInt(args[2], &y1) || !CheckInt(args[3], &x2) || !CheckInt(args[4], &y2)) {
    return ArgTypeError("Coordinates for 'canSee' must be integers (x1, y1, x2, y2).");
  }
  // Both endpoints are bounds-checked before the blocking set is parsed.
  if (!InRange(grid, x1, y1) || !InRange(grid, x2, y2)) {
    return ThrowRuntimeError(ERR_INDEX_OUT_OF_RANGE, "Coordinates out of range for grid size %dx%d.", grid->width,
                             grid->height);
  }
  CellValueSet blocking;
  if (!ParseCellValueSet(args[5], &blocking)) {
    return ArgTypeError("Argument 'blocking' must be an int, list or array of cell values.");
  }
  return BoolValue(LineOfSight(GridView(*grid), x1, y1, x2, y2, blocking));
}

// ---- Properties (read with no argument, written with one)

Value Coordinate(int argCount, Value* args, float* field, const char* name) {
  // The getter returns the float as a double. The setter narrows the number back to float.
  if (argCount == 0) return DoubleValue(*field);
  double value;
  if (!CheckNumber(args[1], &value)) return ArgValueError("In '%s', argument must be a number.", name);
  *field = (float)value;
  return NIL_VAL;
}
Value X(int argCount, Value* args) { return Coordinate(argCount, args, &Receiver(args)->x, "x"); }
Value Y(int argCount, Value* args) { return Coordinate(argCount, args, &Receiver(args)->y, "y"); }

Value Switch(int argCount, Value* args, uint8_t* field, const char* name) {
  // The flag is stored as 0 or 1 and read back as a boolean.
  if (argCount == 0) return BoolValue(*field != 0);
  bool on;
  if (!CheckSwitch(args[1], &on)) return ArgTypeError("In '%s', argument must be a boolean.", name);
  *field = on;
  return NIL_VAL;
}
Value Bouncy(int argCount, Value* args) { return Switch(argCount, args, &Receiver(args)->bouncy, "bouncy"); }
Value WrapX(int argCount, Value* args) { return Switch(argCount, args, &Receiver(args)->wrapX, "wrapX"); }
Value WrapY(int argCount, Value* args) { return Switch(argCount, args, &Receiver(args)->wrapY, "wrapY"); }

Value Elasticity(int argCount, Value* args) {
  GridMapData* grid = Receiver(args);
  if (argCount == 0) return DoubleValue(grid->elasticity);
  double value;
  if (!CheckNumber(args[1], &value)) return ArgTypeError("In 'elasticity', argument must be a number.");
  // The value is clamped to 0..1, so 1.5 is stored as 1 and -0.2 as 0.
  grid->elasticity = value < 0 ? 0.0f : value > 1 ? 1.0f : (float)value;
  return NIL_VAL;
}

Value Tileset(int argCount, Value* args) {
  GridMapObject* grid = GridMapObjectOf(args[0]);
  // The grid holds the Bitmap object itself; nil clears it.
  if (argCount == 0) return grid->tileset != nullptr ? ObjValue(grid->tileset) : NIL_VAL;
  if (!IsNil(args[1]) && !IsBitmap(args[1])) return ArgTypeError("In 'tileset', argument must be a Bitmap or nil.");
  grid->tileset = IsNil(args[1]) ? nullptr : AsBitmap(args[1]);
  return NIL_VAL;
}

Value ListProperty(int argCount, Value* args, ObjList** field, const char* name) {
  // The grid holds the list object itself, not a copy, so later changes to the list are seen
  // through this property.
  if (argCount == 0) return *field != nullptr ? ObjValue(*field) : NIL_VAL;
  if (!IsNil(args[1]) && !IsList(args[1])) return ArgTypeError("In '%s', argument must be a list or nil.", name);
  *field = IsNil(args[1]) ? nullptr : AsList(args[1]);
  return NIL_VAL;
}
Value Solids(int argCount, Value* args) { return ListProperty(argCount, args, &GridMapObjectOf(args[0])->solids, "solids"); }
Value Platforms(int argCount, Value* args) {
  return ListProperty(argCount, args, &GridMapObjectOf(args[0])->platforms, "platforms");
}

// These are the script-visible names, which are shorter than the names used in the error messages,
// such as 'set' for 'setCell'.
const NativeEntry kMethods[] = {
    {"set", Set},       {"get", Get},       {"clear", Clear},   {"clone", Clone},
    {"width", Width},   {"height", Height}, {"tSize", TileSize}, {"dMap", DistanceMapMethod},
    {"path", PathMethod}, {"nearest", NearestMethod}, {"around", AroundMethod}, {"count", Count},
    {"find", Find},     {"has", Has},       {"see", SeeMethod}, {"dir", DirectionMethod},
    {"hits", GridMapHits},
};
// Each entry is registered as a property: read with no argument, written with one.
const NativeEntry kProperties[] = {
    {"x", X}, {"y", Y}, {"bouncy", Bouncy}, {"elasticity", Elasticity}, {"wrapX", WrapX}, {"wrapY", WrapY},
    {"tileset", Tileset},
};

}  // namespace

// The media runtime is prepared before the module and its method table are built.
ObjModule* OpenGridMapModule() {
  PrepareMediaRuntime();
  ObjModule* module = BeginModule("GridMap");
  // Grid maps share these entries: the table is filled in place, never freed.
  Table* methods = &vm.GridMapMethods;
  DefineNatives(methods, kMethods);
  for (const NativeEntry& property : kProperties) DefineNativeProperty(methods, property.name, property.function);
  // The empty-tile value is registered as a method, while solids and platforms below are
  // registered as properties.
  DefineNative(methods, "tEmpty", EmptyTile);
  DefineNativeProperty(methods, "solids", Solids);
  DefineNativeProperty(methods, "platforms", Platforms);
  // new and load belong to the module itself; the other entries are reached through grid map
  // objects.
  DefineNative(&module->members, "new", New);
  DefineNative(&module->members, "load", Load);
  EndModule();
  return module;
}
