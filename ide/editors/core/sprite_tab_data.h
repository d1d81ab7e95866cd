// The state of one sprite tab: the sprite's frames cut from a project image
// and its animation and view settings. Colours are held as TColor values
// (0x00BBGGRR); the sprite file stores them as 0xRRGGBB.
//
// Invariant: Frames and Regions have the same length, frame i is the picture
// of region i. A frame may be a small grey placeholder when its region lies
// outside the source image, there is none, or the region is larger than any
// frame the build exports.
#pragma once

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ide/shell/core/ide_utils.h"

class TProjectNode;

// How a click on the image selects a region (stored as 0 and 1).
enum TEditMode : int32_t { emGrid = 0, emAuto = 1 };

// The ranges of the window's controls; every value read from a file or a
// project node is brought into them.
namespace SpriteLimits {
inline constexpr int32_t kMinGrid = 2, kMaxGrid = 1024;
inline constexpr int32_t kMinPan = 0, kMaxPan = 4096;
inline constexpr int32_t kMinFps = 1, kMaxFps = 120;
inline constexpr int32_t kMinCell = 1, kMaxCell = 1024;
inline constexpr int32_t kMinAlignment = 0, kMaxAlignment = 2;
inline constexpr double kMinZoom = 0.1, kMaxZoom = 32.0;
// The largest frame the build exports, per side.
inline constexpr int32_t kMaxFrameSide = 4096;
// The most frames the program's Sprite.load accepts.
inline constexpr int kMaxLoadableFrames = 255;
}  // namespace SpriteLimits

inline int32_t ClampToRange(int64_t value, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}
// A zoom within the bounds; a NaN or infinite zoom becomes 1.
double ClampSpriteZoom(double zoom);

// Grey (200, 200, 200) frame of a region that has no picture.
inline constexpr QRgb kPlaceholderGrey = 0xFFC8C8C8;

class TSpriteEditorTabData {
 public:
  TProjectNode* Node = nullptr;  // not owned
  QString FilePath;
  QString NodeName;
  int32_t ImageNodeID = -1;
  QString ImageRelativePath;
  std::vector<QImage> Frames;
  std::vector<TSpriteRegion> Regions;
  int32_t Alignment = 0;  // 0 centre, 1 top, 2 bottom
  double Zoom = 1.0;
  uint32_t BackgroundColor = 0;  // TColor
  int32_t GridWidth = 16;
  int32_t GridHeight = 16;
  int32_t PanX = 0;
  int32_t PanY = 0;
  bool IsTransparent = false;
  int32_t FPS = 15;
  int32_t CellSize = 16;
  TEditMode EditMode = emGrid;
  bool AnimationStatic = true;
  int32_t AnimationPosition = 1;
  bool Modified = false;
  // The tab's file exists but could not be read: it is never written behind
  // the user's back (tab switch, save all), so the file stays as it was.
  bool ReadFailed = false;

  // Brings every setting into its control's range.
  void ClampSettings();
  // Preview interval in milliseconds: 1000 / FPS rounded.
  int AnimSpeed() const;
};
