/*
 * Reads and writes the sprite's .spr file and copies a sprite tab's settings into its project
 * node. LoadSpriteFile checks the file, reads it with a size cap and hands the bytes to
 * ReadSpriteText. ReadSpriteText parses and checks the JSON, then ReadSpriteJson fills a copy of
 * the tab, which replaces the tab only if no exception was thrown. FrameCutter cuts each region's
 * frame from the source image found through the image node id, under a pixel budget per file.
 * Writing goes the other way: SpriteJson builds the object, SpriteFileBytes serialises it and
 * SaveSpriteFile writes it staged.
 */
#include "ide/editors/core/sprite_file.h"

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "ide/editors/core/image_size.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/project/project_node.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Frames read from one file share this many pixels; regions past it get the
// small placeholder, so a hostile file cannot exhaust memory.
constexpr int64_t kMaxFramePixelsPerFile = int64_t{1} << 27;
// Side of the grey frame given to regions that are too large or past the budget; these frames are
// neither cached nor counted against the budget.
constexpr int kSmallPlaceholderSide = 16;

void LogReadProblem(const QString& text) { LogOutput(text, LogColors::LightRed); }

// A JSON number as a 64-bit integer (fractions rounded, out-of-range values
// saturated); nothing for any other type.
std::optional<int64_t> NumberOf(const OrderedJson& value) {
  // Unsigned values are checked first because they may not fit get<int64_t>; for example 2^63
  // saturates to the int64 maximum.
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isnan(number)) return std::nullopt;
    // The bounds sit just inside the int64 range, so llround only gets values it can represent;
    // infinities also land in these two branches.
    if (number >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (number <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return std::llround(number);
  }
  return std::nullopt;
}

// A missing key and a value of another JSON type both give the fallback, so "fps": "30" reads as
// the default 15.
int64_t NumberMember(const OrderedJson& object, const char* key, int64_t fallback) {
  auto found = object.find(key);
  return found == object.end() ? fallback : NumberOf(*found).value_or(fallback);
}

// Only a JSON boolean counts; "isTransparent": 1 takes the fallback.
bool BooleanMember(const OrderedJson& object, const char* key, bool fallback) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

int32_t ToInt32(int64_t value) { return ClampToRange(value, INT32_MIN, INT32_MAX); }

// The source image, or a null image when it is missing or cannot be decoded.
QImage LoadSourceImage(const QString& path) {
  // A missing path or one that is not a regular file gives a null image without a message; only a
  // failed decode is logged.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  ImageFileReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    LogReadProblem(QStringLiteral("Error al cargar sprite: ") + path + QStringLiteral(": ") + reader.errorString());
    return {};
  }
  // Every frame is cut from an image in this one 32-bit format.
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Makes the frames of the regions: copies of the image, or grey placeholders.
// Equal rectangles and equal placeholder sizes share one picture.
class FrameCutter {
 public:
  explicit FrameCutter(QImage image) : image_(std::move(image)) {}

  // The checks run in a set order: the side limit comes first, before the cache and the budget,
  // then the cache lookup, then the budget. A cached frame is returned before the budget is
  // checked, so each distinct key is counted once.
  QImage frameOf(const TSpriteRegion& region) {
    const int64_t right = int64_t{region.X} + region.Width;
    const int64_t bottom = int64_t{region.Y} + region.Height;
    if (region.Width > SpriteLimits::kMaxFrameSide || region.Height > SpriteLimits::kMaxFrameSide) {
      LogReadProblem(QStringLiteral("Warning: region %1, %2 of %3 x %4 pixels is larger than %5 x %5; it is shown grey.")
                         .arg(region.X)
                         .arg(region.Y)
                         .arg(region.Width)
                         .arg(region.Height)
                         .arg(SpriteLimits::kMaxFrameSide));
      return grey(kSmallPlaceholderSide, kSmallPlaceholderSide);
    }
    const bool inside =
        !image_.isNull() && region.X >= 0 && region.Y >= 0 && right <= image_.width() && bottom <= image_.height();
    // Regions not wholly inside the image are keyed at (-1, -1), so all outside regions of one
    // size share a single grey frame. Inside regions are keyed by position and size, so two
    // regions at (0, 0, 16, 16) return the same QImage.
    const auto key = std::make_pair(std::make_pair(inside ? region.X : -1, inside ? region.Y : -1),
                                    std::make_pair(region.Width, region.Height));
    auto known = frames_.find(key);
    if (known != frames_.end()) return known->second;
    const int64_t pixels = int64_t{region.Width} * region.Height;
    // Pixels are counted in 64 bits. Grey frames for outside regions also use the budget, since
    // they are real images of the region's size.
    if (pixelsUsed_ + pixels > kMaxFramePixelsPerFile) {
      // The warning is logged at most once per file, however many regions run past the budget.
      if (!budgetWarned_) {
        LogReadProblem(QStringLiteral("Warning: the sprite's frames are too large to show; the rest are shown grey."));
        budgetWarned_ = true;
      }
      return grey(kSmallPlaceholderSide, kSmallPlaceholderSide);
    }
    pixelsUsed_ += pixels;
    // The copy never needs clipping because inside was checked with 64-bit right and bottom edges.
    QImage frame = inside ? image_.copy(region.X, region.Y, region.Width, region.Height) : grey(region.Width, region.Height);
    frames_.emplace(key, frame);
    return frame;
  }

 private:
  QImage grey(int width, int height) {
    QImage frame(width, height, QImage::Format_ARGB32);
    frame.fill(kPlaceholderGrey);
    return frame;
  }

  QImage image_;
  std::map<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>, QImage> frames_;
  int64_t pixelsUsed_ = 0;
  bool budgetWarned_ = false;
};

OrderedJson SpriteJson(const TSpriteEditorTabData& tab) {
  // Members are assigned in the order the file lists them, and OrderedJson keeps that order when
  // the object is written.
  OrderedJson root = OrderedJson::object();
  root["version"] = 1;
  root["imageNodeID"] = tab.ImageNodeID;
  root["imageRelativePath"] = tab.ImageRelativePath.toStdString();
  OrderedJson animation = OrderedJson::object();
  animation["fps"] = tab.FPS;
  animation["alignment"] = tab.Alignment;
  animation["isTransparent"] = tab.IsTransparent;
  animation["backgroundColor"] = BGRToRGB(tab.BackgroundColor);
  animation["gridWidth"] = tab.GridWidth;
  animation["gridHeight"] = tab.GridHeight;
  root["animation"] = std::move(animation);
  OrderedJson regions = OrderedJson::array();
  for (const TSpriteRegion& region : tab.Regions) {
    OrderedJson item = OrderedJson::object();
    item["x"] = region.X;
    item["y"] = region.Y;
    item["width"] = region.Width;
    item["height"] = region.Height;
    regions.push_back(std::move(item));
  }
  root["regions"] = std::move(regions);
  return root;
}

// Reads the parsed document into tab (a fresh copy the caller swaps in).
void ReadSpriteJson(const OrderedJson& root, TSpriteEditorTabData& tab, const TProjectManager& project) {
  const int64_t imageId = NumberMember(root, "imageNodeID", -1);
  // An id outside int32 becomes -1 rather than being clamped, so a huge id cannot turn into the id
  // of a real node.
  tab.ImageNodeID = imageId >= INT32_MIN && imageId <= INT32_MAX ? static_cast<int32_t>(imageId) : -1;
  tab.ImageRelativePath.clear();
  const TProjectNode* imageNode = nullptr;
  // Only positive ids are looked up. The node must exist and be an image; otherwise the id is
  // reset to -1 and the sprite opens with no source image. The file's "imageRelativePath" is never
  // read: the path always comes from the node.
  if (tab.ImageNodeID > 0) {
    imageNode = project.FindNodeById(tab.ImageNodeID);
    if (imageNode != nullptr && imageNode->NodeType == pnImage) {
      tab.ImageRelativePath = imageNode->RelativePath;
    } else {
      imageNode = nullptr;
      LogReadProblem(QStringLiteral("Warning: The image associated with the sprite was removed from the project."));
      tab.ImageNodeID = -1;
    }
  }

  auto animation = root.find("animation");
  // When "animation" is missing or not an object, the settings keep the tab's current values,
  // because tab is a copy of the caller's tab.
  if (animation != root.end() && animation->is_object()) {
    tab.FPS = ClampToRange(NumberMember(*animation, "fps", 15), SpriteLimits::kMinFps, SpriteLimits::kMaxFps);
    tab.Alignment =
        ClampToRange(NumberMember(*animation, "alignment", 0), SpriteLimits::kMinAlignment, SpriteLimits::kMaxAlignment);
    tab.IsTransparent = BooleanMember(*animation, "isTransparent", false);
    tab.BackgroundColor = RGBToBGR(static_cast<uint32_t>(NumberMember(*animation, "backgroundColor", 0)));
    tab.GridWidth = ClampToRange(NumberMember(*animation, "gridWidth", 16), SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid);
    tab.GridHeight = ClampToRange(NumberMember(*animation, "gridHeight", 16), SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid);
  }

  // Frames and regions are always cleared, so a file with no "regions" array opens with no
  // regions.
  tab.Frames.clear();
  tab.Regions.clear();
  FrameCutter cutter(imageNode != nullptr ? LoadSourceImage(imageNode->FullPath) : QImage());
  auto regions = root.find("regions");
  if (regions == root.end() || !regions->is_array()) return;
  for (const OrderedJson& item : *regions) {
    if (!item.is_object()) continue;
    const TSpriteRegion region(ToInt32(NumberMember(item, "x", 0)), ToInt32(NumberMember(item, "y", 0)),
                               ToInt32(NumberMember(item, "width", 0)), ToInt32(NumberMember(item, "height", 0)));
    // Regions with a zero or negative side are dropped together with their frame, which keeps
    // Frames[i] the frame of Regions[i].
    if (region.Width <= 0 || region.Height <= 0) continue;
    tab.Frames.push_back(cutter.frameOf(region));
    tab.Regions.push_back(region);
  }
}

}  // namespace

double ClampSpriteZoom(double zoom) {
  // NaN and infinities fall back to a zoom of 1.0; clamp alone would not handle them.
  if (!std::isfinite(zoom)) return 1.0;
  return std::clamp(zoom, SpriteLimits::kMinZoom, SpriteLimits::kMaxZoom);
}

void TSpriteEditorTabData::ClampSettings() {
  using namespace SpriteLimits;
  Alignment = std::clamp(Alignment, kMinAlignment, kMaxAlignment);
  Zoom = ClampSpriteZoom(Zoom);
  GridWidth = std::clamp(GridWidth, kMinGrid, kMaxGrid);
  GridHeight = std::clamp(GridHeight, kMinGrid, kMaxGrid);
  PanX = std::clamp(PanX, kMinPan, kMaxPan);
  PanY = std::clamp(PanY, kMinPan, kMaxPan);
  FPS = std::clamp(FPS, kMinFps, kMaxFps);
  CellSize = std::clamp(CellSize, kMinCell, kMaxCell);
  // Any edit mode other than grid or auto becomes grid.
  if (EditMode != emGrid && EditMode != emAuto) EditMode = emGrid;
}

int TSpriteEditorTabData::AnimSpeed() const {
  // Milliseconds per frame, e.g. FPS 15 gives round(1000 / 15) = 67. The clamp is repeated so a
  // tab whose settings were never clamped cannot divide by zero.
  return static_cast<int>(std::lround(1000.0 / std::clamp(FPS, SpriteLimits::kMinFps, SpriteLimits::kMaxFps)));
}

std::string SpriteFileText(const TSpriteEditorTabData& tab) { return JsonToText(SpriteJson(tab)); }

QByteArray SpriteFileBytes(const QString& fileName, const TSpriteEditorTabData& tab) {
  // Too many frames only logs a warning; every region is still written.
  if (tab.Regions.size() > static_cast<size_t>(SpriteLimits::kMaxLoadableFrames)) {
    LogOutput(QStringLiteral("Warning: the sprite %1 has %2 frames; a program can load at most %3.")
                  .arg(QFileInfo(fileName).fileName())
                  .arg(tab.Regions.size())
                  .arg(SpriteLimits::kMaxLoadableFrames),
              LogColors::Orange);
  }
  return QByteArray::fromStdString(SpriteFileText(tab));
}

bool SaveSpriteFile(const QString& fileName, const TSpriteEditorTabData& tab, QString* error) {
  return WriteFileStaged(fileName, SpriteFileBytes(fileName, tab), error);
}

void LogSpriteReadFailure(const QString& fileName, const QString& problem) {
  LogReadProblem(QStringLiteral("Error al cargar sprite: ") + fileName + QStringLiteral(": ") + problem);
}

bool LoadSpriteFile(const QString& fileName, TSpriteEditorTabData& tab, const TProjectManager& project) {
  const QFileInfo info(fileName);
  // A missing path, or a regular file of zero bytes, is logged and fails before any read is
  // attempted.
  if (!info.exists() || (info.isFile() && info.size() == 0)) {
    LogReadProblem(QStringLiteral("Sprite file not found or empty: ") + fileName);
    return false;
  }
  QByteArray bytes;
  QString error;
  // ReadRegularFile is capped at kMaxSpriteFileBytes; any status other than Ok is logged with the
  // reader's error text.
  if (ReadRegularFile(fileName, kMaxSpriteFileBytes, &bytes, &error) != ReadStatus::Ok) {
    LogSpriteReadFailure(fileName, error);
    return false;
  }
  return ReadSpriteText(bytes, fileName, tab, project);
}

bool ReadSpriteText(const QByteArray& bytes, const QString& fileName, TSpriteEditorTabData& tab,
                    const TProjectManager& project) {
  QString error;
  // Empty bytes are checked here as well, because callers can pass bytes they read themselves.
  if (bytes.isEmpty()) {
    LogReadProblem(QStringLiteral("Empty sprite file: ") + fileName);
    return false;
  }
  OrderedJson root;
  if (!ReadJsonBytes(bytes, root, &error)) {
    LogReadProblem(QStringLiteral("Error parsing JSON:") + error);
    return false;
  }
  if (!root.is_object()) {
    LogReadProblem(QStringLiteral("The file does not contain a valid JSON object: ") + fileName);
    return false;
  }
  // The JSON is read into a copy that replaces tab only when no exception is thrown. A throw
  // partway through therefore leaves the caller's tab exactly as it was.
  try {
    TSpriteEditorTabData fresh = tab;
    ReadSpriteJson(root, fresh, project);
    tab = std::move(fresh);
  } catch (const std::exception& readError) {
    LogReadProblem(QStringLiteral("Error al cargar sprite: ") + QString::fromUtf8(readError.what()));
    return false;
  }
  return true;
}

void CopyTabToNode(const TSpriteEditorTabData& tab, const TProjectManager& project) {
  // The node is fetched from the project by the tab node's id, and nothing is written unless the
  // project returns a sprite node.
  if (tab.Node == nullptr) return;
  TProjectNode* node = project.FindNodeById(tab.Node->Id);
  if (node == nullptr || node->NodeType != pnSprite) return;
  node->IsTransparent = tab.IsTransparent;
  node->SpriteAlignment = tab.Alignment;
  node->ZoomFactor = tab.Zoom;
  node->BackgroundColor = static_cast<int32_t>(tab.BackgroundColor);
  node->GridWidth = tab.GridWidth;
  node->GridHeight = tab.GridHeight;
  node->PanX = tab.PanX;
  node->PanY = tab.PanY;
  node->FPS = tab.FPS;
  node->CellSize = tab.CellSize;
  // Stored as 1 for auto mode and 0 for every other mode.
  node->EditMode = tab.EditMode == emAuto ? 1 : 0;
  node->AnimationStatic = tab.AnimationStatic;
  node->AnimationPosition = tab.AnimationPosition;
  // The image id is set through SetImageNodeId rather than written as a field.
  node->SetImageNodeId(tab.ImageNodeID);
  node->Regions = tab.Regions;
}
