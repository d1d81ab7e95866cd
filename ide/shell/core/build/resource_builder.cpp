/*
 * Exports a project's assets into its flash build folder and writes a coloured report of each step
 * through LogOutput. BuildAll refuses a linked Build, flash or sd folder and creates the flash and
 * sd folders. It then runs the image, sprite, tile-map and music sections in that order, stopping
 * at the first that returns false. Each section empties its own subfolder of flash_, walks the
 * project tree for nodes of one kind through NodesOfKind, and writes each output at a path from
 * OutputPath, which is empty for a path that would leave the flash folder. ImportImageAsBmp stands
 * apart: it turns a chosen picture into a BMP image node of the project.
 */
#include "ide/shell/core/build/resource_builder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <unordered_set>

#include "ide/shell/core/build/asset_formats.h"
#include "ide/shell/core/build/color_quantizer.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/json_text.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_paths.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"

namespace {

// Colours for each kind of report line, handed through Log to LogOutput; error and banner lines
// use LogColors instead.
constexpr LogColor kTitle = 0xFFFF80;
constexpr LogColor kPhase = 0xA6CAF0;
constexpr LogColor kSection = 0x4B91D7;
constexpr LogColor kItem = 0x50C8B0;
constexpr LogColor kExported = 0xFFB114;
constexpr LogColor kDeleting = 0xFFFF64;
constexpr LogColor kWarning = 0xFFAF22;
constexpr LogColor kSkipped = 0x808080;

// A tile map larger than this is refused rather than held in memory.
constexpr int64_t kMaxMapCells = 4096 * 4096;

// A function-local static, created on first use, so SetMusicSourceCompiler can install a compiler
// at any time; a builder takes a copy of it when constructed, so a later install does not reach a
// builder that already exists.
MusicSourceCompiler& InstalledMusicCompiler() {
  static MusicSourceCompiler compiler;
  return compiler;
}

// Every report line goes to LogOutput with true as its third argument; the sections call it with
// an empty text between phases.
void Log(const QString& text, LogColor colour) { LogOutput(text, colour, true); }

// Read through the bounded reader: a FIFO or device in a picture's place is
// refused instead of blocking the build.
std::optional<QImage> LoadPicture(const QString& path, QString* error) {
  ImageFileReader reader(path);
  QImage image = reader.read();
  if (image.isNull()) {
    *error = reader.errorString();
    return std::nullopt;
  }
  // Every picture is turned into 32-bit ARGB so the quantizers and the scanline copy in
  // ExportSprite can treat each pixel as one QRgb.
  return image.convertToFormat(QImage::Format_ARGB32);
}

// The file's JSON object; nothing, with the reason and the path logged
// after `failure` (the line the user knows), when it is not one.
std::optional<OrderedJson> ReadJsonObject(const QString& path, const QString& failure) {
  OrderedJson json;
  QString reason;
  // A file that reads but holds an array or a scalar falls through with its own reason, so both
  // kinds of failure log the same two lines.
  if (ReadJsonFromFile(path, json, &reason) == JsonFileStatus::Ok) {
    if (json.is_object()) return json;
    reason = QStringLiteral("the top level is not an object");
  }
  Log(failure, LogColors::Red);
  Log(QStringLiteral("        %1: %2").arg(path, reason), LogColors::Red);
  return std::nullopt;
}

// A JSON number as a whole number (a fraction is cut off), or nothing.
std::optional<int64_t> WholeNumber(const OrderedJson& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  // A float is cut toward zero by the cast, e.g. 12.9 gives 12 and -3.7 gives -3; the bound keeps
  // the cast inside int64_t's range, and a huge value, NaN or infinity fails both comparisons and
  // gives nothing.
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (number > -9.2e18 && number < 9.2e18) return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

// A missing member and one that is not a usable number both give fallback, e.g. "fps": "10" yields
// 15 in ExportSprite.
int64_t IntegerMember(const OrderedJson& object, const char* key, int64_t fallback) {
  auto found = object.find(key);
  if (found == object.end()) return fallback;
  return WholeNumber(*found).value_or(fallback);
}

// Only a JSON boolean counts: 0, 1 or the string "true" all give fallback.
bool BooleanMember(const OrderedJson& object, const char* key, bool fallback) {
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// The name without its extension (from the last dot).
QString WithoutExtension(const QString& fileName) {
  // E.g. "hero.walk.png" gives "hero.walk"; a name with no dot comes back whole, and ".hidden"
  // becomes empty.
  qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

}  // namespace

// Replaces the process-wide compiler; builders constructed later get a copy of it through the
// constructor's default argument.
void SetMusicSourceCompiler(MusicSourceCompiler compiler) { InstalledMusicCompiler() = std::move(compiler); }
const MusicSourceCompiler& GetMusicSourceCompiler() { return InstalledMusicCompiler(); }

// ResolveUnderFolder receives the absolute project folder, so a relative projectDir is taken from
// the current directory.
QString BuildFlashFolder(const QString& projectDir) {
  return ResolveUnderFolder(QDir(projectDir).absolutePath(), QStringLiteral("Build\\Flash"));
}

QString BuildSdFolder(const QString& projectDir) {
  return ResolveUnderFolder(QDir(projectDir).absolutePath(), QStringLiteral("Build\\sd"));
}

// flash_ is fixed here from ProjectDir; every later path check and output in this builder is
// measured against it.
TResourceBuilder::TResourceBuilder(TProjectManager& project, MusicSourceCompiler musicCompiler)
    : project_(project), musicCompiler_(std::move(musicCompiler)), flash_(BuildFlashFolder(project.ProjectDir)) {}

// Lets the event loop run between steps so the report shows while the export runs; without a
// QCoreApplication instance it does nothing, so the builder also runs where no application object
// exists.
void TResourceBuilder::ProcessMessages() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

// Depth-first, pre-order walk over every root: a node is listed before its children, so the
// sections export in tree order. The std::function lets the lambda call itself.
std::vector<const TProjectNode*> TResourceBuilder::NodesOfKind(int32_t kind) const {
  std::vector<const TProjectNode*> nodes;
  std::function<void(const TProjectNode&)> walk = [&](const TProjectNode& node) {
    if (node.NodeType == kind) nodes.push_back(&node);
    for (const auto& child : node.Children) walk(*child);
  };
  for (const auto& root : project_.Roots) walk(*root);
  return nodes;
}

// Two checks: the lexical IsInsideFolder on the path as written, then the same containment on
// canonical paths, so a link inside the flash folder that resolves elsewhere fails.
bool TResourceBuilder::InsideFlash(const QString& path) const {
  if (!IsInsideFolder(path, flash_)) return false;
  // Through links too: the nearest existing folder on the way must resolve
  // into the flash folder.
  const QString canonicalFlash = QFileInfo(flash_).canonicalFilePath();
  // Climbs to the nearest ancestor that exists, since canonicalFilePath is empty for a path not
  // yet on disk; e.g. flash/Images/a.bmp before it is written is judged by flash/Images, or by
  // flash when Images is absent too.
  QString existing = path;
  while (!PathTaken(existing)) existing = QFileInfo(existing).absolutePath();
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  // A missing flash folder gives an empty canonicalFlash and refuses everything; the appended '/'
  // keeps a sibling such as Flash2 from passing as inside Flash.
  return !canonicalFlash.isEmpty() &&
         (canonical == canonicalFlash || canonical.startsWith(canonicalFlash + QLatin1Char('/')));
}

// Mirrors the node's project-relative path under flash_ with its extension replaced, e.g.
// Images/hero.png with ".bmp" gives flash_/Images/hero.bmp.
QString TResourceBuilder::OutputPath(const TProjectNode& node, const QString& newExtension) const {
  QString relative = RelativeToHost(node.RelativePath);
  qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
  qsizetype dot = relative.lastIndexOf(QLatin1Char('.'));
  // A dot counts only after the last slash: for Art.v2/hero the dot sits before the slash, nothing
  // is cut, and the result is Art.v2/hero.bmp.
  if (dot > slash) relative.truncate(dot);
  const QString path = QDir::cleanPath(flash_ + QLatin1Char('/') + relative + newExtension);
  // cleanPath folds any ".." first, so Images/../../x resolves above flash_ and is refused; an
  // absolute RelativePath is refused outright.
  if (IsAbsoluteRelativePath(node.RelativePath) || !InsideFlash(path)) return QString();
  return path;
}

// The path relative to flash_, converted back from host separators and prefixed with \flash\, is
// for the report only; the file itself is at outputPath.
QString TResourceBuilder::ReportPath(const QString& outputPath) const {
  return QStringLiteral("\\flash\\") + HostToRelative(QDir(flash_).relativeFilePath(outputPath));
}

// Refuses a folder outside the flash folder before removing anything. Hidden and system entries
// are listed too so the folder ends empty; a link to a folder is removed as a file, not recursed
// into, so its target's contents stay.
bool TResourceBuilder::EmptyFlashSubfolder(const QString& folder) {
  if (!InsideFlash(folder)) return false;
  bool ok = true;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir() && !entry.isSymLink()) {
      // ok is ANDed after the call so each remaining entry is still tried after one fails.
      ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
    } else {
      ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
  }
  return ok;
}

bool TResourceBuilder::BuildAll() {
  const QString doubleLine(60, QLatin1Char('='));
  const QString closingLine(59, QLatin1Char('='));
  Log(doubleLine, LogColors::Blue);
  Log(QStringLiteral("Resource Builder Report - [") +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(']'),
      kTitle);
  Log(doubleLine, LogColors::Blue);
  ProcessMessages();
  // Build, Build/Flash and Build/sd are the project's own: through a link the
  // export would empty and fill another folder.
  if (!project_.ProjectDir.isEmpty()) {
    // Build is resolved the same way as Flash and sd, so the link check looks at the folder
    // actually used.
    const QString build = ResolveUnderFolder(QDir(project_.ProjectDir).absolutePath(), QStringLiteral("Build"));
    for (const QString& folder : {build, flash_, BuildSdFolder(project_.ProjectDir)}) {
      // isSymLink looks at the folder entry itself; an ordinary folder passes, and a link stops
      // the export before any section has emptied anything.
      if (!QFileInfo(folder).isSymLink()) continue;
      Log(QStringLiteral("ERROR: ") + folder + QStringLiteral(" is a symbolic link (refused)"), LogColors::Red);
      return false;
    }
  }
  // mkpath also succeeds for an existing folder; an empty ProjectDir is refused before it is
  // tried.
  if (project_.ProjectDir.isEmpty() || !QDir().mkpath(flash_)) {
    Log(QStringLiteral("ERROR: Could not create base flash directory."), LogColors::Red);
    return false;
  }
  if (!QDir().mkpath(BuildSdFolder(project_.ProjectDir))) {
    Log(QStringLiteral("ERROR: Could not create base sd directory."), LogColors::Red);
    return false;
  }
  // Images first, then sprites, tile maps and music; the && chain stops at the first section
  // returning false, so a later section neither empties nor writes its folder.
  bool ok = ExportImages();
  if (ok) {
    Log(QString(), 0);
    ok = ExportSprites() && ExportTileMaps() && ExportMusic();
  }
  if (ok) {
    Log(QString(), 0);
    Log(closingLine, LogColors::Blue);
    Log(QStringLiteral("Resource Builder Completion: Success"), kTitle);
    Log(closingLine, LogColors::Blue);
    ProcessMessages();
    return true;
  }
  Log(closingLine, LogColors::Blue);
  Log(QStringLiteral("Resource Builder Completion: FAILED"), LogColors::Red);
  Log(closingLine, LogColors::Blue);
  return false;
}

// --- images ----------------------------------------------------------------------

bool TResourceBuilder::ExportImages() {
  // Three phases: empty flash/Images, build one shared palette from every option-3 picture, then
  // write each SaveToData picture as a 24-bit BMP. At export, PaletteOption 2 quantizes a picture
  // on its own and 3 maps it to the shared palette; 1 and any other value write it unchanged.
  Log(QStringLiteral("[1] Preparation:"), kPhase);
  Log(QStringLiteral("    - Initialization of image export..."), 0xFFFF00);
  const QString imagesFolder = ResolveUnderFolder(flash_, QStringLiteral("Images"));
  if (QFileInfo(imagesFolder).isDir()) {
    Log(QStringLiteral("    - Deleting existing images directory: ") + imagesFolder, kDeleting);
    // A failure to empty the images folder stops the build, where the later sections only log it
    // and go on.
    if (!EmptyFlashSubfolder(imagesFolder)) {
      Log(QStringLiteral("    - ERROR: Could not delete the directory. Check file permissions."), LogColors::Red);
      return false;
    }
  }

  Log(QString(), kPhase);
  Log(QStringLiteral("[2] Palette Extraction and Processing:"), kPhase);
  ProcessMessages();
  // Both phases use this list, so the shared palette takes in every option-3 picture, including
  // those with SaveToData false.
  const std::vector<const TProjectNode*> images = NodesOfKind(pnImage);
  std::vector<RgbColor> shared;
  std::unordered_set<RgbColor> sharedSeen;
  for (const TProjectNode* node : images) {
    switch (node->PaletteOption) {
      case 1:
        Log(QStringLiteral("    - Keeping original palette for: ") + node->FileName, 0x90EE90);
        break;
      case 2:
        Log(QStringLiteral("    - Extracting unique 256-color palette from: ") + node->FileName, kTitle);
        break;
      case 3: {
        QString error;
        std::optional<QImage> image = LoadPicture(node->FullPath, &error);
        if (!image) {
          Log(QStringLiteral("    - ERROR: Could not load image %1: %2").arg(node->FullPath, error), LogColors::Red);
          return false;
        }
        // Each option-3 picture is first reduced by a quantizer built from itself, then its
        // distinct colours are added; sharedSeen keeps each colour once while shared keeps
        // first-seen order.
        ColorQuantizer::FromImage(*image).apply(*image);
        for (RgbColor color : DistinctColors(*image)) {
          if (sharedSeen.insert(color).second) shared.push_back(color);
        }
        Log(QStringLiteral("    - Extracting color palette for unification from: ") + node->FileName, 0xFFFF00);
        break;
      }
      default:
        break;
    }
    ProcessMessages();
  }
  // Every colour gets weight 1, so the 256-colour shared palette weighs each distinct colour
  // equally however many pixels use it; the quantizer built from that palette is applied in phase
  // 3.
  std::vector<std::pair<RgbColor, uint64_t>> sharedCounts;
  for (RgbColor color : shared) sharedCounts.emplace_back(color, 1);
  ColorQuantizer sharedQuantizer(ColorQuantizer(sharedCounts, 256).palette());
  Log(QStringLiteral("    - Unified color palette to 256 colors successfully."), 0xFFFF00);
  ProcessMessages();
  Log(QString(), 0);

  Log(QStringLiteral("[3] Image Export:"), kPhase);
  for (const TProjectNode* node : images) {
    if (!node->SaveToData) {
      Log(QStringLiteral("    - Skipping image (SaveToData is false): ") + node->FileName, kSkipped);
      continue;
    }
    QString error;
    // The picture is read again rather than reused from phase 2, so an option-3 picture here gets
    // only the shared quantizer, on its original pixels.
    std::optional<QImage> image = LoadPicture(node->FullPath, &error);
    if (!image) {
      Log(QStringLiteral("    - ERROR: Could not load image %1: %2").arg(node->FullPath, error), LogColors::Red);
      return false;
    }
    if (node->PaletteOption == 2) ColorQuantizer::FromImage(*image).apply(*image);
    if (node->PaletteOption == 3) sharedQuantizer.apply(*image);
    // An output path outside flash_ stops the whole build, not just this picture.
    const QString output = OutputPath(*node, QStringLiteral(".bmp"));
    if (output.isEmpty()) {
      Log(QStringLiteral("    - ERROR: The export of %1 would leave the build folder.").arg(ShownRelativePath(node->RelativePath)), LogColors::Red);
      return false;
    }
    // A 24-bit BMP has no alpha channel, so transparency in the source is not carried into the
    // file.
    if (!WriteBmp24File(project_.ProjectDir, output, *image, &error)) {
      Log(QStringLiteral("    - ERROR: Could not write %1: %2").arg(output, error), LogColors::Red);
      return false;
    }
    Log(QStringLiteral("    - Exported image to ") + ReportPath(output), kExported);
    ProcessMessages();
  }
  return true;
}

// --- sprites ---------------------------------------------------------------------

bool TResourceBuilder::ExportSprites() {
  // A sprites folder that cannot be emptied is only logged and the export goes on; the first
  // sprite that fails stops the rest.
  Log(QStringLiteral("[BUILDING SPRITES]"), kSection);
  const QString folder = ResolveUnderFolder(flash_, QStringLiteral("Sprites"));
  if (QFileInfo(folder).isDir()) {
    Log(QStringLiteral("  - Deleting existing sprites directory: ") + folder, kDeleting);
    if (!EmptyFlashSubfolder(folder)) Log(QStringLiteral("  - ERROR: Could not delete the sprites directory."), LogColors::Red);
  }
  Log(QStringLiteral("  - Processing and exporting sprites..."), kPhase);
  ProcessMessages();
  for (const TProjectNode* node : NodesOfKind(pnSprite)) {
    if (!ExportSprite(*node)) return false;
  }
  return true;
}

// Reads the .spr JSON, cuts each region from the source picture into a frame sized to the largest
// region, writes the frames as BMPs in the description's folder, and then the description JSON, so
// that file is written only once every frame exists.
bool TResourceBuilder::ExportSprite(const TProjectNode& node) {
  Log(QStringLiteral("    - Processing sprite: ") + node.FileName, kItem);
  ProcessMessages();
  // Anything else in the file's place (a FIFO, a device) is refused by the read, with the reason.
  if (!QFileInfo::exists(node.FullPath)) {
    Log(QStringLiteral("      ERROR: .spr file not found at ") + node.FullPath, LogColors::Red);
    return false;
  }
  std::optional<OrderedJson> sprite =
      ReadJsonObject(node.FullPath, QStringLiteral("      ERROR: Invalid JSON in ") + node.FileName);
  if (!sprite) return false;
  // -1 both when the member is missing and when it is not a number; either way it means no source
  // image below.
  const int64_t imageNodeId = IntegerMember(*sprite, "imageNodeID", -1);
  SpriteExportDescription description;
  int64_t alignment = 0;
  auto animation = sprite->find("animation");
  // Without an animation object the description keeps its defaults and alignment 0 centres pieces
  // vertically.
  if (animation != sprite->end() && animation->is_object()) {
    description.fps = static_cast<int32_t>(IntegerMember(*animation, "fps", 15));
    alignment = IntegerMember(*animation, "alignment", 0);
    description.transparent = BooleanMember(*animation, "isTransparent", false);
    description.backgroundColor = IntegerMember(*animation, "backgroundColor", 0);
  }
  // The static empty array lets regions be a reference either way; a missing or non-array member
  // counts as no regions.
  static const OrderedJson kNoRegions = OrderedJson::array();
  auto regionsMember = sprite->find("regions");
  const OrderedJson& regions = regionsMember != sprite->end() && regionsMember->is_array() ? *regionsMember : kNoRegions;
  // Skipped, not failed: returning true lets the build go on.
  if (imageNodeId == -1 || regions.empty()) {
    Log(QStringLiteral("      WARNING: Sprite has no source image or regions defined. Skipping."), kWarning);
    return true;
  }
  // An id outside int32_t range cannot name a node, so it is treated as missing instead of being
  // truncated into another id.
  const TProjectNode* source =
      imageNodeId >= INT32_MIN && imageNodeId <= INT32_MAX ? project_.FindNodeById(static_cast<int32_t>(imageNodeId)) : nullptr;
  if (source == nullptr || !QFileInfo(source->FullPath).isFile()) {
    Log(QStringLiteral("      ERROR: Source image for sprite not found."), LogColors::Red);
    return false;
  }
  QString error;
  std::optional<QImage> picture = LoadPicture(source->FullPath, &error);
  if (!picture) {
    Log(QStringLiteral("      ERROR: Could not load the source image %1: %2").arg(source->FullPath, error), LogColors::Red);
    return false;
  }

  struct Region {
    int x, y, width, height;
  };
  std::vector<Region> pieces;
  int frameWidth = 0;
  int frameHeight = 0;
  static const OrderedJson kNoObject = OrderedJson::object();
  for (const OrderedJson& region : regions) {
    // A region that is not an object reads as all zeros and still counts as a frame, one filled
    // with the background.
    const OrderedJson& r = region.is_object() ? region : kNoObject;
    // Clamping to plus or minus one million keeps the later int arithmetic on sizes and offsets
    // from overflowing.
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1'000'000, 1'000'000)); };
    Region piece{clamp(IntegerMember(r, "x", 0)), clamp(IntegerMember(r, "y", 0)), clamp(IntegerMember(r, "width", 0)),
                 clamp(IntegerMember(r, "height", 0))};
    // Every frame gets the widest width and tallest height of any region: regions of 16x24 and
    // 32x16 give 32x24 frames.
    frameWidth = std::max(frameWidth, piece.width);
    frameHeight = std::max(frameHeight, piece.height);
    pieces.push_back(piece);
  }
  // When every region is empty or negative, nothing is written and the sprite counts as done.
  if (frameWidth <= 0 || frameHeight <= 0) return true;
  // kMaxMapCells bounds the pixels of one frame here, 4096x4096 at most; the product is taken in
  // 64 bits since two clamped sizes can exceed int.
  if (static_cast<int64_t>(frameWidth) * frameHeight > kMaxMapCells) {
    Log(QStringLiteral("      ERROR: Frames of %1 x %2 pixels are too large.").arg(frameWidth).arg(frameHeight), LogColors::Red);
    return false;
  }

  const QString descriptionPath = OutputPath(node, QStringLiteral(".json"));
  if (descriptionPath.isEmpty()) {
    Log(QStringLiteral("      ERROR: The export of %1 would leave the build folder.").arg(ShownRelativePath(node.RelativePath)), LogColors::Red);
    return false;
  }
  const QString outputFolder = QFileInfo(descriptionPath).absolutePath();
  const QString baseName = WithoutExtension(node.FileName);
  // Only the low 24 bits of backgroundColor are used, with full alpha: 0x12FF00FF gives
  // 0xFFFF00FF.
  const QRgb background = 0xFF000000u | static_cast<QRgb>(description.backgroundColor & 0xFFFFFF);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Region& piece = pieces[i];
    QImage frame(frameWidth, frameHeight, QImage::Format_ARGB32);
    frame.fill(background);
    if (piece.width > 0 && piece.height > 0) {
      // QImage::copy fills any part of the rectangle outside the picture with zeros, so a region
      // over the edge still yields a piece of its full size.
      const QImage part = picture->copy(piece.x, piece.y, piece.width, piece.height).convertToFormat(QImage::Format_ARGB32);
      // Always centred horizontally; alignment 1 puts the piece at the top, 2 at the bottom,
      // anything else centres it. Frame 32x24, piece 16x10: dx is 8, dy is 14 for alignment 2 and
      // 7 when centred.
      const int dx = (frameWidth - piece.width) / 2;
      const int dy = alignment == 1 ? 0 : alignment == 2 ? frameHeight - piece.height : (frameHeight - piece.height) / 2;
      // The piece never exceeds the frame, whose sizes are the maxima, so dx and dy are never
      // negative and each row fits. Rows are copied raw, so a source pixel's alpha replaces the
      // background instead of blending with it.
      for (int y = 0; y < part.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(frame.scanLine(dy + y)) + dx;
        std::copy(from, from + part.width(), to);
      }
    }
    // Frames are named from the .spr's base name and their index, in region order, in the folder
    // of the description path.
    const QString framePath = outputFolder + QLatin1Char('/') + SpriteFrameFileName(baseName, static_cast<int>(i));
    // The frame name comes from SpriteFrameFileName rather than OutputPath, so containment in the
    // flash folder is checked again here.
    if (!InsideFlash(framePath) || !WriteBmp24File(project_.ProjectDir, framePath, frame, &error)) {
      // A sprite with a missing frame would fail when the program loads it.
      Log(QStringLiteral("      ERROR: Could not save frame ") + framePath + QStringLiteral(". ") + error, LogColors::Red);
      return false;
    }
  }
  description.frameWidth = frameWidth;
  description.frameHeight = frameHeight;
  description.totalFrames = static_cast<int32_t>(pieces.size());
  // The description carries the frame size and count set just above plus the animation values read
  // earlier, and is written staged after all frames.
  const std::string text = JsonToText(SpriteDescriptionJson(description));
  if (!WriteProjectFileStaged(project_.ProjectDir, descriptionPath, QByteArray::fromStdString(text), &error)) {
    Log(QStringLiteral("      ERROR: Could not write %1: %2").arg(descriptionPath, error), LogColors::Red);
    return false;
  }
  Log(QStringLiteral("      + Exported metadata to: ") + ReportPath(descriptionPath), kExported);
  return true;
}

// --- tile maps -------------------------------------------------------------------

bool TResourceBuilder::ExportTileMaps() {
  // A maps folder that cannot be emptied only warns; the first map that fails stops the rest.
  Log(QStringLiteral("[BUILDING TILEMAPS]"), kSection);
  const QString folder = ResolveUnderFolder(flash_, QStringLiteral("Maps"));
  if (QFileInfo(folder).isDir()) {
    Log(QStringLiteral("  - Deleting existing tilemaps directory: ") + folder, kDeleting);
    if (!EmptyFlashSubfolder(folder)) Log(QStringLiteral("  - WARNING: Could not delete the tilemaps directory."), kWarning);
  }
  Log(QStringLiteral("  - Processing and exporting tilemaps..."), kPhase);
  ProcessMessages();
  for (const TProjectNode* node : NodesOfKind(pnTileMap)) {
    if (!ExportTileMap(*node)) return false;
  }
  return true;
}

// Reads a tile map's JSON, checks its sizes, fills a tile index and a cell value per cell, then
// writes a _tiles and/or a _cells GMAP file beside each other in flash, depending on the mode.
bool TResourceBuilder::ExportTileMap(const TProjectNode& node) {
  Log(QStringLiteral("    - Processing tilemap: ") + node.FileName, kItem);
  ProcessMessages();
  if (!QFileInfo::exists(node.FullPath)) {
    Log(QStringLiteral("      ERROR: Tilemap file not found: ") + node.FullPath, LogColors::Red);
    return false;
  }
  std::optional<OrderedJson> map = ReadJsonObject(node.FullPath, QStringLiteral("      ERROR: Invalid JSON in tilemap file"));
  if (!map) return false;
  // saveToData defaults to true, so a map without the member is exported.
  if (!BooleanMember(*map, "saveToData", true)) {
    Log(QStringLiteral("      - Skipping tilemap (saveToData is false): ") + node.FileName, kSkipped);
    return true;
  }
  // Missing sizes fall back to a 20x15 map of 16x16 tiles.
  const int64_t mapWidth = IntegerMember(*map, "mapWidth", 20);
  const int64_t mapHeight = IntegerMember(*map, "mapHeight", 15);
  const int64_t tileWidth = IntegerMember(*map, "tileWidth", 16);
  const int64_t tileHeight = IntegerMember(*map, "tileHeight", 16);
  // The header holds 16-bit sizes and 8-bit tile sizes; the VM refuses an
  // empty map.
  if (mapWidth < 1 || mapWidth > 65535 || mapHeight < 1 || mapHeight > 65535 || mapWidth * mapHeight > kMaxMapCells ||
      tileWidth < 0 || tileWidth > 255 || tileHeight < 0 || tileHeight > 255) {
    // E.g. 5000x5000 cells is refused by kMaxMapCells although each side fits 16 bits; tile sizes
    // of 0 pass the check.
    Log(QStringLiteral("      ERROR: A map of %1 x %2 cells with tiles of %3 x %4 pixels cannot be exported.")
            .arg(mapWidth)
            .arg(mapHeight)
            .arg(tileWidth)
            .arg(tileHeight),
        LogColors::Red);
    return false;
  }
  // The product is already bounded by kMaxMapCells above, so it fits size_t.
  const size_t cellCount = static_cast<size_t>(mapWidth * mapHeight);
  auto mode = map->find("mode");
  // A missing or non-string mode means "tiles"; an unknown mode behaves the same, writing only the
  // tile layer.
  const std::string modeText = mode != map->end() && mode->is_string() ? mode->get<std::string>() : "tiles";
  bool writeTiles = true;
  bool writeCells = false;
  // Mode to outputs: tiles gives tiles only; tiles_cellvalues or tiles_collision give both;
  // cellvalues_only or collision give cells only.
  if (modeText == "tiles_cellvalues" || modeText == "tiles_collision") writeCells = true;
  if (modeText == "cellvalues_only" || modeText == "collision") {
    writeTiles = false;
    writeCells = true;
  }

  // Fills entries from an array member; false for an entry that is not a number.
  auto fill = [&](const char* key, auto& entries, auto mask) {
    auto array = map->find(key);
    if (array == map->end() || !array->is_array()) return true;
    // Entries beyond the cell count are ignored and missing ones keep the vector's initial value;
    // a 3-entry tiles array for a 2x2 map leaves cell 3 at 0xFFFF.
    const size_t count = std::min(array->size(), cellCount);
    for (size_t i = 0; i < count; ++i) {
      std::optional<int64_t> value = WholeNumber((*array)[i]);
      if (!value) {
        Log(QStringLiteral("      ERROR: Entry %1 of \"%2\" is not a number.").arg(i).arg(QLatin1String(key)), LogColors::Red);
        return false;
      }
      // The mask keeps the low bits: a tile of 65536 becomes 0 and -1 becomes 0xFFFF, an empty
      // cell; a cell value of 300 becomes 44.
      entries[i] = static_cast<typename std::decay_t<decltype(entries)>::value_type>(*value & mask);
    }
    return true;
  };

  // 0xFFFF marks an empty cell; any other value above 254 fails the export, since the tile byte
  // 255 is given to empty cells.
  std::vector<uint16_t> tiles(cellCount, 0xFFFF);
  if (!fill("tiles", tiles, 0xFFFF)) return false;
  // highest is used only for the message and ignores empty cells.
  int highest = -1;
  int above = 0;
  for (uint16_t tile : tiles) {
    if (tile == 0xFFFF) continue;
    highest = std::max<int>(highest, tile);
    if (tile > 254) ++above;
  }
  if (above != 0) {
    Log(QStringLiteral("      ERROR: %1 tiles have index > 254 (max found: %2). Cannot export.").arg(above).arg(highest), LogColors::Red);
    return false;
  }
  std::vector<uint8_t> cells(cellCount, 0);
  // cellValues wins whenever the key is present, even when it is not an array; then cells stay 0
  // instead of falling back to collision.
  const char* cellKey = map->contains("cellValues") ? "cellValues" : "collision";
  if (!fill(cellKey, cells, 0xFF)) return false;

  // Each write takes its own path from OutputPath with the suffix in place of the extension, e.g.
  // level1.map gives level1_tiles.gmap; the range check above keeps the narrowed sizes handed to
  // EncodeGmap lossless.
  auto write = [&](const QString& suffix, const std::vector<uint8_t>& bytes) {
    const QString path = OutputPath(node, suffix);
    if (path.isEmpty()) {
      Log(QStringLiteral("      ERROR: The export of %1 would leave the build folder.").arg(ShownRelativePath(node.RelativePath)), LogColors::Red);
      return false;
    }
    const QByteArray gmap = EncodeGmap(static_cast<uint16_t>(mapWidth), static_cast<uint16_t>(mapHeight),
                                       static_cast<uint8_t>(tileWidth), static_cast<uint8_t>(tileHeight), bytes);
    QString error;
    if (!WriteProjectFileStaged(project_.ProjectDir, path, gmap, &error)) {
      Log(QStringLiteral("      ERROR: Could not write %1: %2").arg(path, error), LogColors::Red);
      return false;
    }
    Log(QStringLiteral("      + Exported: %1 (%2 bytes)").arg(QFileInfo(path).fileName()).arg(gmap.size()), kExported);
    return true;
  };
  if (writeTiles) {
    std::vector<uint8_t> tileBytes(cellCount);
    // Empty 0xFFFF becomes 255; the check above leaves every other value at 254 or below, so the
    // cast loses nothing.
    for (size_t i = 0; i < cellCount; ++i) tileBytes[i] = tiles[i] == 0xFFFF ? 255 : static_cast<uint8_t>(tiles[i]);
    if (!write(QStringLiteral("_tiles.gmap"), tileBytes)) return false;
  }
  // Tiles are written before cells, so a failed tile write leaves no cells file.
  if (writeCells && !write(QStringLiteral("_cells.gmap"), cells)) return false;
  return true;
}

// --- music -----------------------------------------------------------------------

bool TResourceBuilder::ExportMusic() {
  // A music folder that cannot be emptied only warns; the first music node that fails stops the
  // rest.
  Log(QStringLiteral("[BUILDING MUSIC]"), kSection);
  const QString folder = ResolveUnderFolder(flash_, QStringLiteral("Music"));
  if (QFileInfo(folder).isDir()) {
    Log(QStringLiteral("  - Deleting existing music directory: ") + folder, kDeleting);
    if (!EmptyFlashSubfolder(folder)) Log(QStringLiteral("  - WARNING: Could not delete the music directory."), kWarning);
  }
  Log(QStringLiteral("  - Processing and exporting music..."), kPhase);
  ProcessMessages();
  for (const TProjectNode* node : NodesOfKind(pnMusic)) {
    if (!ExportMusicNode(*node)) return false;
  }
  return true;
}

// Compiles one music source into a .zmu under flash. Each failure leaves a reason in error and
// falls through to the single log line at the end; only success returns from inside.
bool TResourceBuilder::ExportMusicNode(const TProjectNode& node) {
  Log(QStringLiteral("    - Processing music: ") + node.FileName, kItem);
  ProcessMessages();
  // isFile refuses a missing path and a folder in the source's place.
  if (!QFileInfo(node.FullPath).isFile()) {
    Log(QStringLiteral("      ERROR: Music file not found: ") + node.FullPath, LogColors::Red);
    return false;
  }
  const QString output = OutputPath(node, QStringLiteral(".zmu"));
  QString error;
  if (output.isEmpty()) {
    error = QStringLiteral("the export of %1 would leave the build folder").arg(ShownRelativePath(node.RelativePath));
  } else if (!musicCompiler_) {
    error = QStringLiteral("the music compiler is not available");
  } else {
    // The compiler writes into a scratch folder of the build's own; what it
    // wrote goes into the flash folder as every other output does, never
    // through a link.
    const QTemporaryDir scratch;
    // The compiled file has the output's name, e.g. theme.zmu, inside the scratch folder;
    // QTemporaryDir removes the folder and its contents when scratch leaves scope.
    const QString compiled = scratch.filePath(QFileInfo(output).fileName());
    QByteArray bytes;
    // Each step runs only when the one before succeeded: the compiler reports success, a regular
    // file exists, it reads whole, and the staged write into flash succeeds.
    if (!scratch.isValid()) {
      error = QStringLiteral("no folder for the compiler's output: ") + scratch.errorString();
    } else if (musicCompiler_(node.FullPath, compiled, error) && QFileInfo(compiled).isFile() &&
               ReadWholeFile(compiled, &bytes, &error) &&
               WriteProjectFileStaged(project_.ProjectDir, output, bytes, &error)) {
      Log(QStringLiteral("      + Exported: %1 (%2 bytes)").arg(QFileInfo(output).fileName()).arg(bytes.size()), kExported);
      return true;
    }
    // A compiler returning false, or true without writing a file, may leave error empty; this
    // gives the log line a reason in that case.
    if (error.isEmpty()) error = QStringLiteral("no compiled music was written");
  }
  Log(QStringLiteral("      ERROR: ") + error, LogColors::Red);
  return false;
}

// --- picture import ----------------------------------------------------------------

TProjectNode* ImportImageAsBmp(TProjectManager& project, TProjectNode* folder) {
  // Each refusal shows an error dialog through the Prompter and returns null; a cancelled file
  // dialog returns null without one.
  const QString caption = QStringLiteral("Import Image");
  auto fail = [&](const QString& text) -> TProjectNode* {
    GetPrompter().message(MessageKind::Error, caption, text);
    return nullptr;
  };
  if (folder == nullptr || !folder->IsFolder()) {
    return fail(QStringLiteral("Error: No valid destination folder was provided for import."));
  }
  const QString chosen = GetPrompter().openFile(caption, QString(),
                                                QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)"));
  if (chosen.isEmpty()) return nullptr;
  // The new name is the chosen file's name with .bmp: hero.png becomes hero.bmp, and a hero.bmp
  // chosen elsewhere keeps its name.
  const QString newName = WithoutExtension(QFileInfo(chosen).fileName()) + QStringLiteral(".bmp");
  const QString exists =
      QStringLiteral("A file named \"%1\" already exists in the \"%2\" folder.").arg(newName, folder->Name);
  // Checked twice, against the project's nodes here and on disk below, so neither a known node nor
  // a file without a node is written over.
  if (project.FolderHasFile(newName, folder)) return fail(exists);
  // The folder is made when missing by the write, which refuses a link on the way.
  const QString destination = folder->FullPath;
  // A destination outside the project is refused before anything is read or written.
  if (!project.IsInsideProject(destination)) {
    return fail(QStringLiteral("Could not create destination directory: ") + destination);
  }
  const QString target = destination + QLatin1Char('/') + newName;
  if (PathTaken(target)) return fail(exists);  // on disk without a node
  QString error;
  // The picture goes through the bounded reader and is written as a 24-bit BMP before any node
  // exists, so a failed read or write adds no node.
  std::optional<QImage> picture = LoadPicture(chosen, &error);
  if (!picture || !WriteBmp24File(project.ProjectDir, target, *picture, &error)) {
    return fail(QStringLiteral("Error converting the image to BMP: ") + error);
  }
  // The node is added only once the file exists; a ProjectError from AddImageNode is reported
  // through the Prompter and gives null.
  try {
    return project.AddImageNode(target, folder->Id);
  } catch (const ProjectError&) {
    return fail(QStringLiteral("Error creating the image node in the project."));
  }
}
