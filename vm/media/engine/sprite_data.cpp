/*
 * Keeps a sprite's data in order. It sets starting values, grows its list of image handles (the
 * latest image sets the size and centred pivot), and sets rectangle or circle colliders with a
 * bounding radius. It caches the cosine and sine of the angle by revision and steps frames
 * forward, back and forth, looping or once. It also helps load sprite sheets: a path without its
 * extension, a JSON description of integers, and numbered frame file names.
 */
#include "vm/media/engine/sprite_data.h"

#include <json-parser/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/media/engine/images.h"

void InitSpriteData(SpriteData* sprite, float x, float y) {
  *sprite = SpriteData{};
  sprite->x = sprite->prevX = x;
  sprite->y = sprite->prevY = y;
  // Compared with the clock's change between steps, so this is the least clock difference between
  // frames.
  sprite->frameRate = 25;
  sprite->active = sprite->collidable = sprite->loop = 1;
  sprite->dir = 1;
  sprite->revision = 1;
  sprite->colliderType = COLLIDER_RECTANGLE;
  sprite->cosCache = 1.0f;
}

bool AddSpriteImage(SpriteData* sprite, ImageId image) {
  const Image* found = FindImage(image);
  // Unknown handles and full sprites are refused, and the sprite is left unchanged.
  if (sprite->imageCount >= kMaxSpriteFrames || found == nullptr) return false;
  if (sprite->imageCount == sprite->imageCapacity) {
    // Capacity grows 4, 6, 9, 13 and so on, capped at kMaxSpriteFrames.
    uint16_t grown = sprite->imageCapacity == 0 ? 4 : (uint16_t)(sprite->imageCapacity * 3 / 2);
    if (grown > kMaxSpriteFrames) grown = kMaxSpriteFrames;
    void* images = std::realloc(sprite->images, grown * sizeof(ImageId));
    if (images == nullptr) return false;
    sprite->images = (ImageId*)images;
    sprite->imageCapacity = grown;
  }
  sprite->images[sprite->imageCount++] = image;
  sprite->frameCount = (uint8_t)sprite->imageCount;
  // Each added image overwrites the size and pivot, so the last one added wins.
  sprite->width = found->width;
  sprite->height = found->height;
  sprite->pivotX = (int16_t)(sprite->width / 2);
  sprite->pivotY = (int16_t)(sprite->height / 2);
  return true;
}

bool CopySpriteImages(SpriteData* sprite, const SpriteData* from) {
  // Handles are copied, not images: both sprites then name the same images. Size and pivot are not
  // touched.
  FreeSpriteImages(sprite);
  if (from->imageCount == 0) return true;
  sprite->images = (ImageId*)std::malloc(from->imageCount * sizeof(ImageId));
  if (sprite->images == nullptr) return false;
  std::memcpy(sprite->images, from->images, from->imageCount * sizeof(ImageId));
  sprite->imageCapacity = sprite->imageCount = from->imageCount;
  sprite->frameCount = (uint8_t)from->imageCount;
  return true;
}

void FreeSpriteImages(SpriteData* sprite) {
  std::free(sprite->images);
  sprite->images = nullptr;
  sprite->imageCapacity = sprite->imageCount = 0;
  sprite->frameCount = 0;
}

void SetRectangleCollider(SpriteData* sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
  sprite->colliderType = COLLIDER_RECTANGLE;
  sprite->colliderX = x;
  sprite->colliderY = y;
  sprite->colliderW = w;
  sprite->colliderH = h;
  // The bounding radius is half the diagonal: 30 by 40 gives sqrt(15² + 20²) = 25.
  float halfW = (float)w / 2.0f, halfH = (float)h / 2.0f;
  sprite->boundingRadius = std::sqrt(halfW * halfW + halfH * halfH);
}

void SetCircleCollider(SpriteData* sprite, int32_t x, int32_t y, int32_t radius) {
  sprite->colliderType = COLLIDER_CIRCLE;
  sprite->colliderX = x;
  sprite->colliderY = y;
  // For a circle, colliderW holds the radius.
  sprite->colliderW = radius;
  sprite->colliderH = 0;
  sprite->boundingRadius = (float)radius;
}

void RefreshAngleCache(SpriteData* sprite) {
  // Recomputed only after a change to revision, which spinning bumps.
  if (sprite->cacheRevision == sprite->revision) return;
  float radians = sprite->angle * kDegreesToRadians;
  sprite->cosCache = std::cos(radians);
  sprite->sinCache = std::sin(radians);
  sprite->cacheRevision = sprite->revision;
}

void ColliderCentre(SpriteData* sprite, float* cx, float* cy) {
  float lx = ColliderOffset(sprite->colliderX, sprite->pivotX), ly = ColliderOffset(sprite->colliderY, sprite->pivotY);
  if (sprite->colliderType == COLLIDER_RECTANGLE) {
    // A rectangle's centre lies half its size past its corner; a circle's offset is already its
    // centre.
    lx += (float)sprite->colliderW * 0.5f;
    ly += (float)sprite->colliderH * 0.5f;
  }
  if (sprite->angle == 0) {
    *cx = sprite->x + lx;
    *cy = sprite->y + ly;
    return;
  }
  RefreshAngleCache(sprite);
  float c = sprite->cosCache, s = sprite->sinCache;
  *cx = sprite->x + c * lx - s * ly;
  *cy = sprite->y + s * lx + c * ly;
}

void StepSpriteAnimation(SpriteData* sprite, uint32_t clockNow, float frameTime) {
  if (!sprite->active) return;
  if (sprite->spin != 0) {
    // fmod leaves (-360, 360), and a negative result is moved up, so the angle stays in [0, 360).
    // For example, 350 plus 20 gives 10.
    float angle = std::fmod(sprite->spin * frameTime + sprite->angle, 360.0f);
    sprite->angle = angle < 0 ? angle + 360.0f : angle;
    sprite->revision++;
  }
  uint8_t count = sprite->frameCount;
  if (count == 0) return;
  if (sprite->frameRate == 0) {
    // A rate of 0 freezes the animation, only bringing the frame back into range.
    if (sprite->frame >= count) sprite->frame = (uint8_t)(sprite->frame % count);
    return;
  }
  // A negative rate, taken as unsigned, is never reached: such a sprite stands still.
  if (clockNow - sprite->lastFrameTime < (uint32_t)(int32_t)sprite->frameRate) return;
  sprite->lastFrameTime = clockNow;
  if (sprite->dir >= 0) {
    if (sprite->frame + 1 < count) {
      sprite->frame++;
    } else if (sprite->yoyo) {  // turn back from the last frame
      sprite->dir = -1;
      // Turning at the end: with 4 frames, frame 3 turns to frame 2. A single frame stays at 0.
      sprite->frame = count >= 2 ? (uint8_t)(count - 2) : 0;
    } else if (sprite->loop) {
      sprite->frame = 0;
    } else {  // a one-shot animation ends on its last frame
      sprite->frame = (uint8_t)(count - 1);
      sprite->active = 0;
    }
  } else {
    if (sprite->frame > 0) {
      sprite->frame--;
    } else if (sprite->yoyo) {  // turn forward again from the first frame
      sprite->dir = 1;
      sprite->frame = count >= 2 ? 1 : 0;
    } else if (sprite->loop) {
      sprite->frame = (uint8_t)(count - 1);
    } else {
      sprite->frame = 0;
      sprite->active = 0;
    }
  }
}

std::string SpriteBasePath(const char* path) {
  // Reads at most 255 characters.
  std::string base(path, strnlen(path, 255));
  size_t separator = base.find_last_of("/\\");
  size_t dot = base.find_last_of('.');
  // A dot counts only after the last separator: "sprites/hero.png" becomes "sprites/hero", while
  // "a.dir/file" is kept whole.
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) base.erase(dot);
  return base;
}

bool ParseSpriteDescription(const char* text, size_t length, SpriteDescription* description) {
  *description = SpriteDescription{};
  json_value* root = json_parse(text, length);
  if (root == nullptr) return false;
  bool isObject = root->type == json_object;
  if (isObject) {
    for (unsigned i = 0; i < root->u.object.length; i++) {
      const json_object_entry& entry = root->u.object.values[i];
      // Only integer members are read; other types and unknown names are ignored.
      if (entry.value->type != json_integer) continue;
      int64_t value = entry.value->u.integer;
      const char* name = entry.name;
      if (std::strcmp(name, "frameWidth") == 0) description->frameWidth = value;
      else if (std::strcmp(name, "frameHeight") == 0) description->frameHeight = value;
      else if (std::strcmp(name, "totalFrames") == 0) description->totalFrames = value;
      else if (std::strcmp(name, "fps") == 0) description->fps = value;
      else if (std::strcmp(name, "suffix") == 0) description->suffix = value;
      else if (std::strcmp(name, "backgroundcolor") == 0) {
        description->backgroundColour = value;
        description->hasBackgroundColour = true;
      }
    }
  }
  json_value_free(root);
  // False for text that does not parse or a root that is not an object.
  return isObject;
}

std::string SpriteFramePath(const std::string& base, int64_t index, int64_t digits) {
  char number[32];
  // Zero padding is clamped to 0 through 20 digits: base "hero", index 3, digits 2 gives
  // "hero_03.bmp".
  int width = digits < 0 ? 0 : digits > 20 ? 20 : (int)digits;
  std::snprintf(number, sizeof number, "_%0*lld.bmp", width, (long long)index);
  return base + number;
}
