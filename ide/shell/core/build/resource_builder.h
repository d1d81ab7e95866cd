// The asset export that runs before every compile: the project's images,
// sprites, tile maps and music are written into Build/Flash, where the
// compiled program runs from, with a coloured report in the output console.
// Each section first empties its own folder there and writes everything
// again. Nothing is written outside Build/Flash (and the empty Build/sd), and
// nothing through a link: a link as Build, Build/Flash or Build/sd stops the
// export before anything is removed, and every file goes in through
// WriteProjectFileStaged (a link as the file is replaced, one as a folder on
// the way refused, naming it). The music compiler writes into a scratch
// folder of the export's, whose file is then put in place the same way.
//
// What stops the build and what is only skipped:
//   images:    a picture that cannot be read or written, an images folder that
//              cannot be emptied -> FAILED; SaveToData false -> skipped
//   sprites:   a missing .spr, a description that is not a JSON object, a
//              missing source image, a frame that cannot be written -> FAILED;
//              no source image or no regions -> skipped
//   tile maps: a missing .map, not a JSON object, tile indices above 254, a
//              size the GMAP header cannot hold, a cell that is not a number
//              -> FAILED; saveToData false -> skipped
//   music:     a missing source or a failed compile -> FAILED
// The first failing section ends the export.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "ide/shell/core/project/project_manager.h"

// Compiles a music source (.zms) into a compiled resource (.zmu); false with
// the reason in error.
using MusicSourceCompiler = std::function<bool(const QString& source, const QString& output, QString& error)>;
// Installed by the music tools; the builder uses it unless given another.
void SetMusicSourceCompiler(MusicSourceCompiler compiler);
const MusicSourceCompiler& GetMusicSourceCompiler();

// Build/Flash and Build/sd of a project (an existing folder of another letter
// case is the one used).
QString BuildFlashFolder(const QString& projectDir);
QString BuildSdFolder(const QString& projectDir);

class TResourceBuilder {
 public:
  explicit TResourceBuilder(TProjectManager& project, MusicSourceCompiler musicCompiler = GetMusicSourceCompiler());

  // The whole export; true when every section succeeded.
  bool BuildAll();

 private:
  bool ExportImages();
  bool ExportSprites();
  bool ExportSprite(const TProjectNode& node);
  bool ExportTileMaps();
  bool ExportTileMap(const TProjectNode& node);
  bool ExportMusic();
  bool ExportMusicNode(const TProjectNode& node);

  // Empties a folder of the flash folder (which stays); false on failure.
  bool EmptyFlashSubfolder(const QString& folder);
  // The output path for a node's relative path with a new extension, or empty
  // when it would leave the flash folder.
  QString OutputPath(const TProjectNode& node, const QString& newExtension) const;
  // "\flash\Images\hero.bmp" as the report shows it.
  QString ReportPath(const QString& outputPath) const;
  bool InsideFlash(const QString& path) const;
  std::vector<const TProjectNode*> NodesOfKind(int32_t kind) const;
  void ProcessMessages();

  TProjectManager& project_;
  MusicSourceCompiler musicCompiler_;
  QString flash_;
};

// Imports a picture into a project folder as a BMP file (never over a file or
// a link already there, never through a link on the way) and adds its image
// node (the file dialog and every refusal through the Prompter). The new node,
// or null when cancelled or refused.
TProjectNode* ImportImageAsBmp(TProjectManager& project, TProjectNode* folder);
