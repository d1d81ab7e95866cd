// Sprites: the engine's record, the collider geometry, the animation step and
// the exported-sprite description (<base>.json beside frames <base>_NNN.bmp).
// No SDL and no script values: frames are image handles (images.h), and the
// Sprite module keeps the bitmaps and the callback beside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/physics/physics_math.h"  // kDegreesToRadians, kRadiansToDegrees

using ImageId = uint64_t;  // images.h
struct SpriteBody;  // the physics record, defined with the physics engine

enum SpriteBodyType : uint32_t { SPRITE_VISUAL = 0, SPRITE_DYNAMIC = 1, SPRITE_STATIC = 2, SPRITE_KINEMATIC = 3 };
enum SpriteColliderType : int32_t { COLLIDER_RECTANGLE = 1, COLLIDER_CIRCLE = 2 };

// At most this many frames: frame numbers are bytes.
constexpr uint16_t kMaxSpriteFrames = 255;

struct SpriteData {
  float x;  // world position of the pivot
  float y;
  float prevX;  // position before the last physics step
  float prevY;
  float angle;  // degrees about the pivot
  float spin;   // degrees per second added by the animation step
  uint32_t lastFrameTime;  // clock reading of the last timed frame advance
  uint32_t revision;       // grows on every change of pose or shape
  int16_t pivotX;          // image pixels from the top-left corner
  int16_t pivotY;
  uint16_t width;  // size of the last image added
  uint16_t height;
  int16_t frameRate;   // milliseconds per frame; 0 = no timed advance
  uint8_t frameCount;  // = imageCount (at most kMaxSpriteFrames)
  uint8_t frame;       // < frameCount whenever an image is selected
  int8_t dir;          // +1 or -1
  uint32_t bodyType;   // SpriteBodyType
  uint8_t active;
  uint8_t collidable;
  uint8_t loop;
  uint8_t yoyo;
  uint8_t flipX;
  uint8_t flipY;
  SpriteBody* body;
  uint16_t imageCapacity;
  uint16_t imageCount;
  ImageId* images;  // owned (malloc); the images themselves are the bitmaps'
  int32_t colliderType;  // SpriteColliderType
  int32_t colliderX;     // rectangle: top-left; circle: centre; image pixels
  int32_t colliderY;
  float boundingRadius;
  int32_t colliderW;  // rectangle width, or circle radius
  int32_t colliderH;
  float cosCache;  // of angle, valid while cacheRevision == revision
  float sinCache;
  uint32_t cacheRevision;
  float minImpulse;
};

// The settings of a new sprite at (x, y): everything else zero, no images.
void InitSpriteData(SpriteData* sprite, float x, float y);

// Appends a frame (growing the image array to 4, then by half). Size and
// pivot follow the image. False at kMaxSpriteFrames, for an unknown image, or
// when memory is short.
bool AddSpriteImage(SpriteData* sprite, ImageId image);
// Gives the sprite a copy of another's frames (its own array); false when
// memory is short (the sprite then has none).
bool CopySpriteImages(SpriteData* sprite, const SpriteData* from);
// Releases the image array (not the images).
void FreeSpriteImages(SpriteData* sprite);

// A rectangle collider and its bounding radius, sqrt((w/2)^2 + (h/2)^2).
void SetRectangleCollider(SpriteData* sprite, int32_t x, int32_t y, int32_t w, int32_t h);
void SetCircleCollider(SpriteData* sprite, int32_t x, int32_t y, int32_t radius);

// Cosine and sine of the angle, recomputed when the revision moved on.
void RefreshAngleCache(SpriteData* sprite);
// The collider's centre in world coordinates.
void ColliderCentre(SpriteData* sprite, float* cx, float* cy);
// The collider's corner (or centre) from the pivot on one axis, in 64 bits:
// a collider may be placed anywhere an integer reaches.
inline float ColliderOffset(int32_t collider, int32_t pivot) { return (float)((int64_t)collider - pivot); }

// Spin, then one timed frame step (forward or backward) with loop, yoyo or the
// end of a one-shot animation; nothing while the sprite is inactive.
void StepSpriteAnimation(SpriteData* sprite, uint32_t clockNow, float frameTime);

// ---- Exported sprites

struct SpriteDescription {
  int64_t frameWidth = 0;
  int64_t frameHeight = 0;
  int64_t totalFrames = 0;
  int64_t fps = 0;
  int64_t suffix = 0;
  int64_t backgroundColour = 0;
  bool hasBackgroundColour = false;
};

// The path without its extension: cut at the last '.' that follows the last
// separator ('/' or '\'); at most 255 characters are taken.
std::string SpriteBasePath(const char* path);
// The top-level integer members of the description; false when the text is no JSON object.
bool ParseSpriteDescription(const char* text, size_t length, SpriteDescription* description);
// <base>_<index zero-padded to digits>.bmp
std::string SpriteFramePath(const std::string& base, int64_t index, int64_t digits);
