// The Sprite module: making sprites, the property table (read, write, wrong
// type, error text), the methods, exported sprites and drawing.
#include <chrono>
#include <thread>

#include "media_modules_fixture.h"
#include "vm/media/media_objects.h"
#include "vm/physics/sprite_body.h"

namespace {

// Fixture for the Sprite tests: on top of the media VM it opens Sprite and Bitmap, and adds
// helpers that make bitmaps and sprites and keep them held against collection.
class SpriteModuleTest : public MediaModulesTest {
 protected:
  // The base SetUp must run first: it calls InitVM, and Open needs the module openers that InitVM
  // installs.
  void SetUp() override {
    MediaModulesTest::SetUp();
    sprites = Open(NativeModuleIndexOf_Sprite);
    bitmaps = Open(NativeModuleIndexOf_Bitmap);
  }
  // Writes a uniform width x height BMP of one colour and loads it through Bitmap.load, holding
  // the result so later allocations cannot collect it.
  Value Bitmap(const char* name, int width, int height, int colour) {
    WriteBmp(name, width, height, std::vector<int>((size_t)(width * height), colour));
    return Hold(Call(bitmaps, "load", {name, 0xFF00FF}));
  }
  // Holds the new sprite (or the error value Sprite.new returns) for the rest of the test.
  Value NewSprite(std::vector<Arg> args) { return Hold(Call(sprites, "new", std::move(args))); }
  static SpriteData* Data(Value sprite) { return SpriteDataOf(AsAbstract(sprite)); }
  static SpriteObject* Object(Value sprite) { return SpriteObjectOf(AsAbstract(sprite)); }
  // Creates parent folders first so names like "Sprites/hero.json" work; the bytes are written as
  // given, with no newline added.
  void WriteText(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
    FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // CallCase rows name the receiver themselves, unlike Call, which inserts it; this is that
  // receiver.
  Arg Self() { return Arg::Of(ObjValue(sprites)); }
  ObjModule* sprites = nullptr;
  ObjModule* bitmaps = nullptr;
};

// The defaults come from the 7 x 5 image: the pivot is the integer half (7/2, 5/2) = (3, 2) and
// the collider covers the whole image.
TEST_F(SpriteModuleTest, NewFromABitmapOrAnotherSprite) {
  Value image = Bitmap("image.bmp", 7, 5, 0xFF0000);
  Value hero = NewSprite({Arg::Of(image)});
  EXPECT_EQ(InvokeShown(hero, "frames", {}), "1");
  EXPECT_EQ(InvokeShown(hero, "frameRate", {}), "25");
  EXPECT_EQ(InvokeShown(hero, "pivot", {}), "[3, 2]");
  EXPECT_EQ(InvokeShown(hero, "collider", {}), "[0, 0, 7, 5]");
  EXPECT_EQ(InvokeShown(hero, "x", {}), "0.0");
  // describe returns a heap string that the caller releases with std::free.
  char* name = AsAbstract(hero)->describe(AsAbstract(hero));
  EXPECT_STREQ(name, "sprite");
  std::free(name);

  // The wider second frame (10 x 4) is followed by settings that should carry over to a copy
  // (loop, yoyo, flipY, frameRate) and others that should not (frame, angle, spin, bodyType).
  Invoke(hero, "addImage", {Arg::Of(Bitmap("wide.bmp", 10, 4, 0x00FF00))});
  Invoke(hero, "loop", {false});
  Invoke(hero, "yoyo", {true});
  Invoke(hero, "flipY", {true});
  Invoke(hero, "frameRate", {40});
  Invoke(hero, "angle", {30});
  Invoke(hero, "spin", {10});
  Invoke(hero, "frame", {1});
  Invoke(hero, "bodyType", {1});
  // Three arguments mean x, y, source: the copy takes the source's frames and animation settings,
  // but its frame, angle, spin and bodyType start fresh, and its size, pivot (5, 2) and collider
  // follow the 10 x 4 frame.
  Value copy = NewSprite({10, 20.5, Arg::Of(hero)});
  SpriteData* from = Data(hero);
  SpriteData* made = Data(copy);
  EXPECT_NE(made->images, from->images);  // arrays of its own, the same bitmaps and images
  EXPECT_EQ(made->images[1], from->images[1]);
  EXPECT_NE(Object(copy)->bitmaps, Object(hero)->bitmaps);
  EXPECT_EQ(Object(copy)->bitmaps[1], Object(hero)->bitmaps[1]);
  EXPECT_EQ(made->images[1], Object(hero)->bitmaps[1]->image);
  EXPECT_EQ(InvokeShown(copy, "frames", {}), "2");
  EXPECT_EQ(InvokeShown(copy, "width", {}), "10");
  EXPECT_EQ(InvokeShown(copy, "pivot", {}), "[5, 2]");
  EXPECT_EQ(InvokeShown(copy, "frameRate", {}), "40");
  EXPECT_EQ(InvokeShown(copy, "loop", {}), "false");
  EXPECT_EQ(InvokeShown(copy, "yoyo", {}), "true");
  EXPECT_EQ(InvokeShown(copy, "flipY", {}), "true");
  EXPECT_EQ(InvokeShown(copy, "frame", {}), "0");
  EXPECT_EQ(InvokeShown(copy, "x", {}), "10.0");
  EXPECT_EQ(InvokeShown(copy, "y", {}), "20.5");
  EXPECT_EQ(InvokeShown(copy, "angle", {}), "0.0");
  EXPECT_EQ(InvokeShown(copy, "spin", {}), "0.0");
  EXPECT_EQ(InvokeShown(copy, "bodyType", {}), "0");
  EXPECT_EQ(InvokeShown(copy, "collider", {}), "[0, 0, 10, 4]");

  // Sprite.load("empty.spr") reads empty.json. With totalFrames 0 the sprite holds no frame
  // memory, which lets the case list reach the "no frames" refusal of Sprite.new.
  WriteText("empty.json", R"({"frameWidth": 8, "frameHeight": 8, "totalFrames": 0})");
  Value empty = Hold(Call(sprites, "load", {"empty.spr"}));
  EXPECT_EQ(InvokeShown(empty, "mem", {}), "0");
  // Sprite.new takes one or three arguments, so a two-argument call is refused by count before any
  // type is checked; the texts are compared word for word, the Spanish one included.
  const CallCase cases[] = {
      {"new", {Self()}, "ERR_INVALID_ARG_NUMBER: Se esperaban 1 o 3 argumentos: (bitmap|sprite) o (x, y, bitmap|sprite)."},
      {"new", {Self(), 1, Arg::Of(image)}, "ERR_INVALID_ARG_NUMBER: Se esperaban 1 o 3 argumentos: (bitmap|sprite) o (x, y, bitmap|sprite)."},
      {"new", {Self(), "1", 2, Arg::Of(image)}, "ERR_TYPE_MISMATCH: X coordinate must be a number."},
      {"new", {Self(), 1, Arg::Nil(), Arg::Of(image)}, "ERR_TYPE_MISMATCH: Y coordinate must be a number."},
      {"new", {Self(), 5}, "ERR_TYPE_MISMATCH: Argument must be a bitmap or a sprite."},
      {"new", {Self(), Arg::Of(empty)}, "ERR_INVALID_VALUE: Source sprite has no frames."},
      {"load", {Self()}, "ERR_INVALID_ARG_NUMBER: 'Sprite.load()' expects 1 string argument (path to .spr file)."},
      {"load", {Self(), 3}, "ERR_INVALID_ARG_NUMBER: 'Sprite.load()' expects 1 string argument (path to .spr file)."},
  };
  // Each case is called on the Sprite module's member table and its shown result compared with the
  // expected text.
  ExpectMethods(sprites->members, cases);
}

// One step of the property walk: an optional write, then a read whose text reflects every step so
// far.
struct PropertyRow {
  const char* name;
  std::vector<Arg> write;  // empty: only read
  const char* written;     // what the write returns
  const char* read;        // what a read gives afterwards
};

// Every row acts on the same two-frame sprite in order, so an expected read depends on the rows
// above it; a refused write must leave the previous value. Examples: frameRate 70000 reads 70000 -
// 65536 = 4464, dir 255 reads -1 and 257 reads 1 (a signed byte), frame 2 is refused because only
// frames 0 and 1 exist, friction 2 reads 1.0 and elasticity -1 reads 0.0 (clamped), and mass 0 or
// -3 keeps 1.0.
TEST_F(SpriteModuleTest, PropertyTable) {
  Value sprite = NewSprite({Arg::Of(Bitmap("square.bmp", 4, 4, 0xFF0000))});
  Invoke(sprite, "addImage", {Arg::Of(Bitmap("second.bmp", 4, 4, 0x00FF00))});
  const PropertyRow rows[] = {
      {"x", {12}, "nil", "12.0"},
      {"x", {"a"}, "Error(7)", "12.0"},
      {"y", {2.5}, "nil", "2.5"},
      {"y", {true}, "Error(7)", "2.5"},
      {"pos", {Arg::Of(List({3, 4.5}))}, "nil", "Error(9)"},
      {"pos", {Arg::Of(List({3}))}, "Error(8)", "Error(9)"},
      {"pos", {Arg::Of(List({3, "4"}))}, "Error(7)", "Error(9)"},
      {"pos", {"3,4"}, "Error(7)", "Error(9)"},
      {"angle", {45}, "nil", "45.0"},
      {"angle", {Arg::Nil()}, "Error(7)", "45.0"},
      {"spin", {-90.5}, "nil", "-90.5"},
      {"active", {0}, "nil", "false"},
      {"active", {0.5}, "nil", "true"},
      {"active", {"no"}, "Error(7)", "true"},
      {"width", {8}, "Error(9)", "4"},
      {"height", {}, "", "4"},
      {"frames", {1}, "Error(13)", "2"},
      {"frame", {1}, "nil", "1"},
      {"frame", {2}, "Error(11)", "1"},
      {"frame", {-1}, "Error(11)", "1"},
      {"frame", {0.0}, "Error(7)", "1"},
      {"frameRate", {70000}, "nil", "4464"},  // low 16 bits
      {"frameRate", {33.9}, "nil", "33"},
      {"frameRate", {"fast"}, "Error(7)", "33"},
      {"loop", {1}, "Error(7)", "true"},  // integers are refused
      {"loop", {0.0}, "nil", "false"},
      {"loop", {true}, "nil", "true"},
      {"dir", {255}, "nil", "-1"},
      {"dir", {257}, "nil", "1"},
      {"dir", {2}, "Error(8)", "1"},
      {"dir", {1.0}, "Error(7)", "1"},
      {"yoyo", {true}, "nil", "true"},
      {"yoyo", {1}, "Error(7)", "true"},
      {"flipX", {true}, "nil", "true"},
      {"flipY", {0}, "Error(7)", "false"},
      {"pivot", {Arg::Of(List({1.9, -2}))}, "nil", "[1, -2]"},
      {"pivot", {Arg::Of(List({1, 2, 3}))}, "Error(8)", "[1, -2]"},
      {"pivot", {Arg::Of(List({1, "2"}))}, "Error(7)", "[1, -2]"},
      {"collider", {Arg::Of(List({1, 2, 5}))}, "nil", "[1, 2, 5]"},
      {"colliderType", {}, "", "2"},
      {"collider", {Arg::Of(List({0, 0, 6.7, 8}))}, "nil", "[0, 0, 6, 8]"},
      {"colliderType", {1}, "Error(9)", "1"},
      {"collider", {Arg::Of(List({1, 2}))}, "Error(8)", "[0, 0, 6, 8]"},
      {"collider", {Arg::Of(List({1, 2, "3"}))}, "Error(7)", "[0, 0, 6, 8]"},
      {"bodyType", {4}, "Error(8)", "0"},
      {"bodyType", {"1"}, "Error(7)", "0"},
      // Physics properties: defaults without a body; writes make the body.
      {"velocity", {}, "", "[0.0, 0.0]"},
      {"friction", {}, "", "0.0"},
      {"elasticity", {}, "", "0.5"},
      {"mass", {}, "", "1.0"},
      {"gravityScale", {}, "", "1.0"},
      {"rotates", {}, "", "true"},
      {"bullet", {}, "", "false"},
      {"category", {}, "", "1"},
      {"collideWith", {}, "", "65535"},
      {"velocity", {Arg::Of(List({1, 2}))}, "nil", "[1.0, 2.0]"},
      {"velocity", {Arg::Of(List({1}))}, "Error(8)", "[1.0, 2.0]"},
      {"velocity", {Arg::Of(List({1, "2"}))}, "Error(8)", "[1.0, 2.0]"},
      {"velocity", {5}, "Error(7)", "[1.0, 2.0]"},
      {"vx", {-3}, "nil", "-3.0"},
      {"vy", {"3"}, "Error(7)", "2.0"},
      {"force", {Arg::Of(List({4, 5}))}, "nil", "[4.0, 5.0]"},
      {"acceleration", {}, "", "[4.0, 5.0]"},
      {"friction", {2}, "nil", "1.0"},
      {"friction", {"x"}, "Error(9)", "1.0"},
      {"elasticity", {-1}, "nil", "0.0"},
      {"mass", {0}, "nil", "1.0"},
      {"mass", {-3}, "nil", "1.0"},
      {"mass", {4}, "nil", "4.0"},
      {"mass", {true}, "Error(9)", "4.0"},
      {"gravityScale", {-2}, "nil", "-2.0"},
      {"damping", {-1}, "nil", "0.0"},
      {"angularDamping", {0.25}, "nil", "0.25"},
      {"rotates", {0}, "nil", "false"},
      {"rotates", {"x"}, "Error(9)", "false"},
      {"bullet", {1}, "nil", "true"},
      {"category", {65536}, "Error(8)", "1"},
      {"category", {2.0}, "Error(7)", "1"},
      {"collideWith", {5}, "nil", "5"},
  };
  // A Scope per row releases the row's temporaries; rows with no write only check the read, which
  // passes no argument.
  for (const PropertyRow& row : rows) {
    Scope scope;
    if (!row.write.empty()) {
      EXPECT_EQ(InvokeShown(sprite, row.name, row.write), row.written) << row.name << " written";
    }
    EXPECT_EQ(InvokeShown(sprite, row.name, {}), row.read) << row.name << " read";
  }
  // The last accepted mass was 4, so the body keeps 1 / 4 as its inverse mass.
  EXPECT_EQ(Data(sprite)->body->invMass, 0.25f);

  // Three writes print their line on the error stream.
  testing::internal::CaptureStderr();
  // Refused writes also print to stderr; the names printed for frameRate and loop are not the
  // script names.
  Invoke(sprite, "x", {"a"});
  Invoke(sprite, "frameRate", {"a"});
  Invoke(sprite, "loop", {1});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\n[ ERROR ] In 'x',\n[ ERROR ] In 'animation_speed',\n[ ERROR ] In 'anim_repeat',");
}

// Forces need a body: applyForce fails until a physics write (vx here) creates one, and the body
// type stays 0.
TEST_F(SpriteModuleTest, BodiesAndForces) {
  Value sprite = NewSprite({Arg::Of(Bitmap("box.bmp", 10, 10, 0xFF0000))});
  EXPECT_EQ(InvokeShown(sprite, "applyForce", {1, 2}), "Error(8)");  // no body yet
  EXPECT_EQ(InvokeShown(sprite, "onGround", {}), "false");
  EXPECT_EQ(InvokeShown(sprite, "vx", {0}), "nil");  // makes the body, still VISUAL
  EXPECT_EQ(InvokeShown(sprite, "bodyType", {}), "0");
  EXPECT_EQ(InvokeShown(sprite, "applyForce", {1, 2}), "nil");
  // Forces add up: (1, 2) + (0.5, 0) gives the [1.5, 2.0] read below.
  EXPECT_EQ(InvokeShown(sprite, "applyForce", {0.5, 0}), "nil");
  EXPECT_EQ(InvokeShown(sprite, "force", {}), "[1.5, 2.0]");
  EXPECT_EQ(InvokeShown(sprite, "applyForce", {1}), "Error(9)");
  EXPECT_EQ(InvokeShown(sprite, "applyForce", {1, "2"}), "Error(7)");
  Invoke(sprite, "mass", {2});
  // With mass 2 the impulse (4, -2) changes the velocity by impulse / mass = (2, -1).
  EXPECT_EQ(InvokeShown(sprite, "applyImpulse", {4, -2}), "nil");
  EXPECT_EQ(InvokeShown(sprite, "velocity", {}), "[2.0, -1.0]");
  // Torque is given in degrees and stored in radians: 180 becomes pi.
  EXPECT_EQ(InvokeShown(sprite, "applyTorque", {180}), "nil");
  EXPECT_NEAR(Data(sprite)->body->torque, 3.1415927f, 1e-5);
  // A force at a point off the centre (the sprite's pivot is its centre) turns it.
  Data(sprite)->body->torque = 0;
  // The stored torque of 30 equals 3 * 10 - 0 * 0, the cross product of the lever (3, 0) with the
  // force (0, 10).
  EXPECT_EQ(InvokeShown(sprite, "applyForceAt", {0, 10, 3, 0}), "nil");
  EXPECT_FLOAT_EQ(Data(sprite)->body->torque, 30);
  EXPECT_EQ(InvokeShown(sprite, "applyForceAt", {0, 10, 3}), "Error(9)");

  // The stored rate of 12.566371 is 4 * pi radians, read back as 720 degrees, so the written 1000
  // is held to 720.
  EXPECT_EQ(InvokeShown(sprite, "angularVel", {1000}), "nil");
  EXPECT_NEAR(Data(sprite)->body->angularVel, 12.566371f, 1e-5);
  EXPECT_NEAR(AsDouble(Invoke(sprite, "angularVel", {})), 720, 1e-3);
  Invoke(sprite, "bodyType", {1});
  Invoke(sprite, "bodyType", {2});  // STATIC stops the body
  EXPECT_EQ(InvokeShown(sprite, "velocity", {}), "[0.0, 0.0]");
  // Switching to type 0 must free the body, so the allocated byte count drops below this mark.
  uint32_t before = vm.bytesAllocated;
  Invoke(sprite, "bodyType", {0});  // VISUAL frees the body
  EXPECT_EQ(Data(sprite)->body, nullptr);
  EXPECT_LT(vm.bytesAllocated, before);
  // Without a body the physics reads go back to their defaults.
  EXPECT_EQ(InvokeShown(sprite, "mass", {}), "1.0");
  EXPECT_EQ(InvokeShown(sprite, "elasticity", {}), "0.5");
  // A non-visual type makes a body again.
  Invoke(sprite, "bodyType", {3});
  EXPECT_NE(Data(sprite)->body, nullptr);
  EXPECT_EQ(InvokeShown(sprite, "mem", {1}), "Error(9)");
  EXPECT_EQ(InvokeShown(sprite, "mem", {}), "200");  // 10 rows of 20 bytes
}

TEST_F(SpriteModuleTest, FramesCallbacksAndPhysicsTests) {
  // Adding a 6 x 4 frame to a 2 x 2 sprite makes the collider and pivot follow the larger frame:
  // pivot (6/2, 4/2) = (3, 2).
  Value sprite = NewSprite({Arg::Of(Bitmap("one.bmp", 2, 2, 0xFF0000))});
  Invoke(sprite, "addImage", {Arg::Of(Bitmap("two.bmp", 6, 4, 0x00FF00))});
  EXPECT_EQ(InvokeShown(sprite, "collider", {}), "[0, 0, 6, 4]");
  EXPECT_EQ(InvokeShown(sprite, "pivot", {}), "[3, 2]");
  // nextFrame steps forward and wraps from the last frame to frame 0.
  EXPECT_EQ(InvokeShown(sprite, "nextFrame", {}), "nil");
  EXPECT_EQ(InvokeShown(sprite, "frame", {}), "1");
  EXPECT_EQ(InvokeShown(sprite, "nextFrame", {}), "nil");  // at the last frame: back to 0
  EXPECT_EQ(InvokeShown(sprite, "frame", {}), "0");
  EXPECT_EQ(InvokeShown(sprite, "nextFrame", {1}), "Error(9)");
  EXPECT_EQ(InvokeShown(sprite, "addImage", {}), "Error(9)");
  EXPECT_EQ(InvokeShown(sprite, "addImage", {5}), "Error(7)");
  Value one = Bitmap("third.bmp", 1, 1, 0);
  // Adds 253 copies of one 1 x 1 bitmap (i from 2 to 254), bringing the sprite to the limit of 255
  // frames; each call gets its own Scope.
  for (int i = 2; i < 255; i++) {
    Scope scope;
    Invoke(sprite, "addImage", {Arg::Of(one)});
  }
  EXPECT_EQ(InvokeShown(sprite, "frames", {}), "255");
  EXPECT_EQ(InvokeShown(sprite, "addImage", {Arg::Of(one)}), "Error(8)");  // at most 255 frames
  EXPECT_EQ(InvokeShown(sprite, "frames", {}), "255");

  Value callback = Str("hit");
  // A string callback is accepted. A negative minImpulse of -2 is kept as 0, while 2.5 is kept as
  // given.
  EXPECT_EQ(InvokeShown(sprite, "onCollision", {Arg::Of(callback), -2}), "true");
  EXPECT_EQ(Object(sprite)->onCollision, callback);
  EXPECT_EQ(Data(sprite)->minImpulse, 0.0f);
  EXPECT_EQ(InvokeShown(sprite, "onCollision", {Arg::Of(callback), 2.5}), "true");
  EXPECT_EQ(Data(sprite)->minImpulse, 2.5f);
  // Passing nil clears the callback and puts minImpulse back to 0, even though 5 was given.
  EXPECT_EQ(InvokeShown(sprite, "onCollision", {Arg::Nil(), 5}), "true");
  EXPECT_EQ(Object(sprite)->onCollision, NIL_VAL);
  EXPECT_EQ(Data(sprite)->minImpulse, 0.0f);
  // A 2 x 2 GridMap with no tile size, so hitsGrid refuses it until tSize is set below.
  Value grid = Hold(Call(Open(NativeModuleIndexOf_GridMap), "new", {2, 2}));
  struct Row {
    const char* name;
    std::vector<Arg> args;
    const char* expected;
  };
  const Row rows[] = {
      {"onCollision", {}, "ERR_INVALID_ARG_NUMBER: onCollision() expects 1 or 2 arguments (callback [, minImpulse])."},
      {"onCollision", {5}, "ERR_TYPE_MISMATCH: Callback must be a function, method or string."},
      {"onCollision", {"f", "1"}, "ERR_TYPE_MISMATCH: minImpulse must be a number."},
      {"hits", {}, "ERR_INVALID_ARG_NUMBER: collidesWith expects 1 argument (sprite or list)."},
      {"hits", {5}, "ERR_TYPE_MISMATCH: collidesWith argument must be a sprite, list, or array."},
      {"hitsGrid", {}, "ERR_INVALID_ARG_NUMBER: hitsGrid expects 1 or 2 arguments: (gridmap) or (gridmap, tiles)."},
      {"hitsGrid", {5}, "ERR_TYPE_MISMATCH: First argument must be a GridMap."},
      {"hitsGrid", {Arg::Of(grid)}, "ERR_INVALID_VALUE: GridMap tileWidth/tileHeight not set."},
  };
  // Argument errors of the collision methods; the hits texts name collidesWith, so they are
  // matched word for word.
  for (const Row& row : rows) {
    Scope scope;
    EXPECT_EQ(InvokeShown(sprite, row.name, row.args), row.expected) << row.name;
  }
  Invoke(grid, "tSize", {8, 8});
  // Once the tile size is set, the second argument is checked: an integer outside 0..255 or a
  // string is refused.
  EXPECT_EQ(InvokeShown(sprite, "hitsGrid", {Arg::Of(grid), 300}), "ERR_INVALID_VALUE: Tile value must be between 0 and 255.");
  EXPECT_EQ(InvokeShown(sprite, "hitsGrid", {Arg::Of(grid), "1"}),
            "ERR_TYPE_MISMATCH: Second argument must be a tile value (integer) or a list of tile values.");
}

// The collector's hooks for sprites live in the VM state: a second VM in the
// same process traces a loaded sprite's frames as the first one did.
TEST_F(SpriteModuleTest, ASecondVmKeepsTheFramesOfItsSprites) {
  // Rebuilds the VM inside the test, so the fixture's TearDown frees this second VM; Sprite has to
  // be opened again because the module cache belongs to the VM, and Bitmap is not reopened since
  // the bitmaps here come from the .spr loader. "suffix": 1 makes the frame names again_0.bmp and
  // again_1.bmp.
  FreeVM();
  InitVM(kModuleOpeners.data());
  vm.gcEnabled = 1;
  sprites = Open(NativeModuleIndexOf_Sprite);
  WriteText("again.json", R"({"frameWidth": 4, "frameHeight": 2, "totalFrames": 2, "suffix": 1})");
  for (int i = 0; i < 2; i++) WriteBmp("again_" + std::to_string(i) + ".bmp", 4, 2, std::vector<int>(8, 0x00FF00));
  Value sprite = Hold(Call(sprites, "load", {"again.spr"}));
  ASSERT_TRUE(IsObjKind(OBJ_ABSTRACT, sprite)) << Show(sprite);
  // A collection between load and use: the expected mem of 32 (two frames of 2 rows of 8 bytes) is
  // only reached if this VM's collector still reaches the loaded frames.
  CollectGarbage();
  EXPECT_EQ(InvokeShown(sprite, "mem", {}), "32");
}

// "suffix": 3 pads the frame index to three digits (hero_000.bmp). The background colour 16711935
// is 0xFF00FF, the magenta placed in each frame's top-left pixel.
TEST_F(SpriteModuleTest, LoadsAnExportedSprite) {
  // Sprites/hero.json with four 4 x 2 frames hero_000.bmp .. hero_003.bmp.
  WriteText("Sprites/hero.json",
            R"({"frameWidth": 4, "frameHeight": 2, "totalFrames": 4, "fps": 12, "suffix": 3, "backgroundcolor": 16711935})");
  const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int i = 0; i < 4; i++) {
    WriteBmp("Sprites/hero_00" + std::to_string(i) + ".bmp", 4, 2, {0xFF00FF, colours[i], colours[i], colours[i], 0, 0, 0, 0});
  }
  Value hero = Hold(Call(sprites, "load", {"Sprites/hero.spr"}));
  ASSERT_TRUE(IsObjKind(OBJ_ABSTRACT, hero)) << Show(hero);
  EXPECT_EQ(InvokeShown(hero, "frames", {}), "4");
  // fps 12 gives a frameRate of 83, which is 1000 / 12 truncated.
  EXPECT_EQ(InvokeShown(hero, "frameRate", {}), "83");
  EXPECT_EQ(InvokeShown(hero, "width", {}), "4");
  EXPECT_EQ(InvokeShown(hero, "pivot", {}), "[2, 1]");
  EXPECT_EQ(InvokeShown(hero, "collider", {}), "[0, 0, 4, 2]");
  EXPECT_EQ(InvokeShown(hero, "mem", {}), "64");  // four frames of 2 rows of 8 bytes

  // my.dir/hero keeps its whole base: my.dir/hero.json, my.dir/hero_0.bmp (no key: black stays).
  WriteText("my.dir/hero.json", R"({"frameWidth": 4, "frameHeight": 2, "totalFrames": 1, "fps": 12.5, "suffix": 1})");
  WriteBmp("my.dir/hero_0.bmp", 4, 2, {0, 0x00FF00, 0, 0x00FF00, 0, 0, 0, 0});
  Value opaque = Hold(Call(sprites, "load", {"my.dir/hero"}));
  ASSERT_TRUE(IsObjKind(OBJ_ABSTRACT, opaque)) << Show(opaque);
  EXPECT_EQ(InvokeShown(opaque, "frameRate", {}), "0");  // 12.5 is no integer: ignored

  // Blue background. Each sprite is drawn from its position minus its pivot (2, 1): the hero from
  // (10, 10) and the other from (30, 10).
  OpenWindow();
  ObjModule* draw = Open(NativeModuleIndexOf_Draw);
  Call(draw, "cls", {0x0000FF});
  Invoke(hero, "frameRate", {0});  // frame 0 stays
  Invoke(hero, "pos", {Arg::Of(List({12, 11}))});  // pivot (2, 1): drawn from (10, 10)
  Invoke(opaque, "pos", {Arg::Of(List({32, 11}))});
  Call(draw, "sprite", {Arg::Of(List({Arg::Of(hero), Arg::Of(opaque), 7}))});
  // (10, 10) is the hero's magenta top-left pixel, so the background shows through; (11, 10) is
  // its first red pixel and (10, 11) lies on its black second row.
  EXPECT_EQ(Pixel(10, 10), "0,0,255");  // magenta keyed out
  EXPECT_EQ(Pixel(11, 10), "255,0,0");
  EXPECT_EQ(Pixel(10, 11), "0,0,0");  // black drawn: the key is magenta
  EXPECT_EQ(Pixel(30, 10), "0,0,0");  // no background colour: black is opaque
  EXPECT_EQ(Pixel(31, 10), "0,255,0");

  // The error for a missing description names the .json path that was looked for.
  const CallCase cases[] = {
      {"load", {Self(), "Sprites/none.spr"}, "ERR_FILE_NOT_FOUND: Cannot load or parse metadata file: Sprites/none.json"},
  };
  ExpectMethods(sprites->members, cases);
  // An unfinished JSON gives the same error as a missing file.
  WriteText("broken.json", "{\"frameWidth\": ");
  EXPECT_EQ(Shown(sprites, "load", {"broken.spr"}), "ERR_FILE_NOT_FOUND: Cannot load or parse metadata file: broken.json");
  WriteText("gap.json", R"({"frameWidth": 4, "frameHeight": 2, "totalFrames": 2, "suffix": 3})");
  WriteBmp("gap_000.bmp", 4, 2, std::vector<int>(8, 0));
  testing::internal::CaptureStdout();
  // Only gap_000.bmp exists for two frames, so the load fails, and the printed text names the
  // missing gap_001.bmp.
  EXPECT_EQ(Shown(sprites, "load", {"gap.spr"}), "Error(18)");  // the second frame is missing
  EXPECT_NE(testing::internal::GetCapturedStdout().find("gap_001.bmp"), std::string::npos);
  // No frame files exist for "many", yet the error is the frame-count message, so the count is
  // checked before any frame is read.
  WriteText("many.json", R"({"frameWidth": 4, "frameHeight": 2, "totalFrames": 300, "suffix": 3})");
  EXPECT_EQ(Shown(sprites, "load", {"many.spr"}),
            "ERR_INVALID_VALUE: Sprite 'many.spr' has 300 frames; at most 255 are supported.");
}

TEST_F(SpriteModuleTest, DrawingStepsTheAnimation) {
  // Four frames at 1000 frames a second: every draw after an update is due.
  WriteText("fast.json", R"({"frameWidth": 1, "frameHeight": 1, "totalFrames": 4, "fps": 1000, "suffix": 3})");
  // Frames are single pixels of distinct colours, so the pixel at (0, 0) tells which frame was
  // drawn; pivot (0, 0) puts the pixel there.
  const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int i = 0; i < 4; i++) WriteBmp("fast_00" + std::to_string(i) + ".bmp", 1, 1, {colours[i]});
  Value fast = Hold(Call(sprites, "load", {"fast.spr"}));
  ASSERT_TRUE(IsObjKind(OBJ_ABSTRACT, fast)) << Show(fast);
  Invoke(fast, "pivot", {Arg::Of(List({0, 0}))});
  Invoke(fast, "loop", {false});
  OpenWindow();
  ObjModule* displayModule = Open(NativeModuleIndexOf_Display);
  ObjModule* draw = Open(NativeModuleIndexOf_Draw);
  std::vector<std::string> seen;
  // Each pass sleeps past the frame time, updates the display, clears to black, draws and reads
  // the pixel; " off" marks a sprite no longer active.
  for (int i = 0; i < 5; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Call(displayModule, "update", {});
    Call(draw, "cls", {0});
    Call(draw, "sprite", {Arg::Of(fast)});
    seen.push_back(Pixel(0, 0) + (InvokeShown(fast, "active", {}) == "true" ? "" : " off"));
  }
  // One-shot: frames 1, 2, 3, then the end (inactive, not drawn).
  EXPECT_EQ(seen, (std::vector<std::string>{"0,255,0", "0,0,255", "255,255,255", "0,0,0 off", "0,0,0 off"}));
  // After the one-shot ends, the frame index stays on the last frame.
  EXPECT_EQ(InvokeShown(fast, "frame", {}), "3");
}

}  // namespace
