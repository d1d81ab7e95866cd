// Sprite records: the animation step, images, colliders and the exported-sprite description.
#include <cmath>
#include <cstring>

#include "media_fixture.h"
#include "vm/media/engine/sprite_data.h"

using namespace media_test;

namespace {

// One row of the animation table: a sprite of frames images that starts at startFrame and moves by
// dir, with its loop and yoyo flags. expected holds the frame seen after each step, and -1 once
// the sprite has gone inactive.
struct AnimationCase {
  const char* name;
  int frames;
  int8_t dir;
  uint8_t startFrame;
  bool loop;
  bool yoyo;
  std::vector<int> expected;  // frame after each due step; -1 marks inactive
};

// Each row runs on a fresh sprite. In the yoyo of 5 the frame climbs from 1 to 4, turns at the
// last frame and falls to 0, then turns again, so ten steps end on 2. The backward yoyo has loop
// off yet keeps turning. The one-shot rows stop and go inactive once they pass their end frame.
TEST(SpriteAnimation, StepsThroughTheCycles) {
  const AnimationCase cases[] = {
      {"loop", 3, 1, 0, true, false, {1, 2, 0, 1}},
      {"yoyo of 5 turns at both ends", 5, 1, 0, true, true, {1, 2, 3, 4, 3, 2, 1, 0, 1, 2}},
      {"one-shot ends on its last frame", 3, 1, 0, false, false, {1, 2, -1, -1}},
      {"backward loop wraps to the last frame", 3, -1, 0, true, false, {2, 1, 0, 2}},
      {"backward one-shot ends on frame 0", 3, -1, 2, false, false, {1, 0, -1}},
      {"backward yoyo turns forward", 3, -1, 1, false, true, {0, 1, 2, 1, 0}},
      {"single-frame yoyo stays on its frame", 1, 1, 0, true, true, {0, 0, 0}},
      {"single-frame loop", 1, 1, 0, true, false, {0, 0}},
  };
  for (const AnimationCase& c : cases) {
    SpriteData sprite;
    InitSpriteData(&sprite, 0, 0);
    sprite.frameCount = (uint8_t)c.frames;
    sprite.imageCount = (uint16_t)c.frames;
    sprite.frameRate = 10;
    sprite.dir = c.dir;
    sprite.frame = c.startFrame;
    sprite.loop = c.loop;
    sprite.yoyo = c.yoyo;
    std::vector<int> seen;
    for (size_t i = 0; i < c.expected.size(); i++) {
      // Time moves on by 10 per call and frameRate is 10, so each call is due exactly once and
      // advances one frame.
      StepSpriteAnimation(&sprite, (uint32_t)(10 * (i + 1)), 0.01f);
      // Even a stopped sprite must leave frame inside 0..frameCount-1.
      ASSERT_LT(sprite.frame, sprite.frameCount) << c.name;
      // Recording -1 for an inactive sprite shows where a one-shot stops, not just the frame it
      // rests on.
      seen.push_back(sprite.active ? sprite.frame : -1);
    }
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

// A frameRate of 100 makes a frame due 100 time units after the last one. 99 is too early, 100
// advances and records the time, and 150 is only 50 after that.
TEST(SpriteAnimation, TimingAndSpin) {
  SpriteData sprite;
  InitSpriteData(&sprite, 0, 0);
  sprite.frameCount = sprite.imageCount = 4;
  sprite.frameRate = 100;
  StepSpriteAnimation(&sprite, 99, 0);
  EXPECT_EQ(sprite.frame, 0);  // not due yet
  StepSpriteAnimation(&sprite, 100, 0);
  EXPECT_EQ(sprite.frame, 1);
  EXPECT_EQ(sprite.lastFrameTime, 100u);
  StepSpriteAnimation(&sprite, 150, 0);
  EXPECT_EQ(sprite.frame, 1);

  sprite.frameRate = -5;  // a negative rate never advances
  StepSpriteAnimation(&sprite, 100000, 0);
  EXPECT_EQ(sprite.frame, 1);
  sprite.frameRate = 0;  // no timed advance; an out-of-range frame is brought back
  sprite.frame = 6;
  StepSpriteAnimation(&sprite, 200000, 0);
  // Frame 6 of 4 frames comes back as 6 mod 4 = 2.
  EXPECT_EQ(sprite.frame, 2);

  sprite.spin = 90;
  uint32_t revision = sprite.revision;
  // Spin is scaled by the last argument, so 90 * 0.5 turns the angle by 45, and the turn bumps
  // revision once.
  StepSpriteAnimation(&sprite, 0, 0.5f);
  EXPECT_FLOAT_EQ(sprite.angle, 45.0f);
  EXPECT_EQ(sprite.revision, revision + 1);
  sprite.spin = -110;
  StepSpriteAnimation(&sprite, 0, 0.5f);
  // -110 * 0.5 = -55 takes 45 to -10, which wraps into 0..360 as 350.
  EXPECT_FLOAT_EQ(sprite.angle, 350.0f);
  sprite.active = 0;
  StepSpriteAnimation(&sprite, 0, 0.5f);
  EXPECT_FLOAT_EQ(sprite.angle, 350.0f);  // inactive: nothing moves
}

// Capacity starts at 4 and grows by half of itself, in integer halves, each time it fills: 4, 6,
// 9, 13, 19 ... 141, 211. Then 211 + 105 = 316 is capped at 255.
TEST(SpriteImages, GrowByHalfAndStopAt255) {
  SpriteData sprite;
  InitSpriteData(&sprite, 0, 0);
  const ImageId bitmap = AddImage(SDL_CreateRGBSurfaceWithFormat(0, 17, 9, 16, SDL_PIXELFORMAT_RGB565));
  std::vector<int> capacities;
  for (int i = 0; i < kMaxSpriteFrames; i++) {
    ASSERT_TRUE(AddSpriteImage(&sprite, bitmap));
    // Only changes of capacity are recorded, so each growth appears once.
    if (capacities.empty() || capacities.back() != sprite.imageCapacity) capacities.push_back(sprite.imageCapacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 6, 9, 13, 19, 28, 42, 63, 94, 141, 211, 255}));
  EXPECT_EQ(sprite.frameCount, 255);
  EXPECT_FALSE(AddSpriteImage(&sprite, bitmap));  // a 256th frame would need a ninth frame bit
  EXPECT_EQ(sprite.imageCount, 255);
  // The first image sets the size, and the default pivot sits at its integer centre: 17 / 2 = 8
  // and 9 / 2 = 4.
  EXPECT_EQ(sprite.width, 17);
  EXPECT_EQ(sprite.pivotX, 8);
  EXPECT_EQ(sprite.pivotY, 4);
  FreeSpriteImages(&sprite);
  // Freeing the images leaves the pointer null.
  EXPECT_EQ(sprite.images, nullptr);
  ReleaseImage(bitmap);
  EXPECT_FALSE(AddSpriteImage(&sprite, bitmap));  // a released image is no frame
  EXPECT_EQ(sprite.imageCount, 0);
}

// With the pivot at the centre of a 16 by 8 rectangle, the collider centre sits on the sprite
// position (100, 50). The bounding radius is the half diagonal, sqrt(8*8 + 4*4).
TEST(SpriteCollider, CentreFollowsPivotAndAngle) {
  SpriteData sprite;
  InitSpriteData(&sprite, 100, 50);
  sprite.pivotX = 8;
  sprite.pivotY = 4;
  SetRectangleCollider(&sprite, 0, 0, 16, 8);
  EXPECT_FLOAT_EQ(sprite.boundingRadius, std::sqrt(8.0f * 8 + 4 * 4));
  float cx, cy;
  ColliderCentre(&sprite, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, 100);
  EXPECT_FLOAT_EQ(cy, 50);
  sprite.pivotX = sprite.pivotY = 0;  // centre (8, 4) from the pivot, turned a quarter
  sprite.angle = 90;
  // Bumping revision marks the sprite as changed, so ColliderCentre recomputes instead of using
  // its cached centre, and afterwards cacheRevision matches again.
  sprite.revision++;
  ColliderCentre(&sprite, &cx, &cy);
  // The offset (8, 4) turned by 90 degrees becomes (-4, 8), so the centre is (100 - 4, 50 + 8).
  EXPECT_NEAR(cx, 96, 1e-4);
  EXPECT_NEAR(cy, 58, 1e-4);
  EXPECT_EQ(sprite.cacheRevision, sprite.revision);
  SetCircleCollider(&sprite, 3, 4, 5);
  sprite.angle = 0;
  ColliderCentre(&sprite, &cx, &cy);
  // A circle at (3, 4) with no pivot and no angle centres at (103, 54), and its radius of 5 is its
  // bounding radius.
  EXPECT_FLOAT_EQ(cx, 103);
  EXPECT_FLOAT_EQ(cy, 54);
  EXPECT_FLOAT_EQ(sprite.boundingRadius, 5);
}

// Only an extension after the last separator is cut. A dot inside a directory name stays, "a.b.c"
// loses only its final extension, a name that is all extension leaves nothing, and a long result
// is cut to 255 characters.
TEST(SpriteExport, BasePaths) {
  const std::pair<std::string, std::string> cases[] = {
      {"Sprites/hero.spr", "Sprites/hero"},
      {"hero", "hero"},
      {"my.dir/hero", "my.dir/hero"},
      {"my.dir\\hero.spr", "my.dir\\hero"},
      {"flash:/a.b.c", "flash:/a.b"},
      {".hidden", ""},
      {std::string(300, 'x') + ".spr", std::string(255, 'x')},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(SpriteBasePath(path.c_str()), base) << path;
  // The frame number is zero-padded to the given width. 1000 is wider than 3 and is printed whole,
  // and width 0 pads nothing.
  EXPECT_EQ(SpriteFramePath("Sprites/hero", 7, 3), "Sprites/hero_007.bmp");
  EXPECT_EQ(SpriteFramePath("hero", 1000, 3), "hero_1000.bmp");
  EXPECT_EQ(SpriteFramePath("hero", 2, 0), "hero_2.bmp");
}

// Only integers at the top level of the object count: the fps inside "extra" is ignored and the
// string "name" is skipped.
TEST(SpriteExport, DescriptionTakesTopLevelIntegersOnly) {
  const char* text =
      R"({"frameWidth": 16, "frameHeight": 8, "totalFrames": 4, "fps": 12, "suffix": 3, "name": "hero",)"
      R"( "frameWidth": 20, "extra": {"fps": 99}})";
  SpriteDescription d;
  ASSERT_TRUE(ParseSpriteDescription(text, std::strlen(text), &d));
  EXPECT_EQ(d.frameWidth, 20);  // a later duplicate replaces an earlier one
  EXPECT_EQ(d.frameHeight, 8);
  EXPECT_EQ(d.totalFrames, 4);
  EXPECT_EQ(d.fps, 12);
  EXPECT_EQ(d.suffix, 3);
  EXPECT_FALSE(d.hasBackgroundColour);

  // The same description is parsed again, and the fps of 12 from before becomes 0, so each parse
  // starts from cleared fields. A fraction or a quoted number counts as absent. The colour is read
  // under the all-lower-case key, and 16711935 is 0xFF00FF.
  const char* keyed = R"({"fps": 12.5, "frameHeight": "8", "backgroundcolor": 16711935})";
  ASSERT_TRUE(ParseSpriteDescription(keyed, std::strlen(keyed), &d));
  EXPECT_EQ(d.fps, 0);
  EXPECT_EQ(d.frameHeight, 0);
  EXPECT_TRUE(d.hasBackgroundColour);
  EXPECT_EQ(d.backgroundColour, 0xFF00FF);

  // An array, a truncated object, empty text and text that is not JSON all fail.
  for (const char* bad : {"[1, 2]", "{\"fps\": ", "", "nonsense"}) {
    EXPECT_FALSE(ParseSpriteDescription(bad, std::strlen(bad), &d)) << bad;
  }
}

}  // namespace
