// One tab of the image editor without its widgets: the image, where it came
// from and goes, the project node it shows, its output settings and its crop
// rectangle; its display name, caption and status text; and the node settings
// it reads and stores.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/image_editor_view_math.h"
#include "ide/shell/core/ide_utils.h"  // SameFilePath

class TProjectNode;

struct TImageEditorTabData {
  TImageEditorTabData() : Document(std::make_unique<TImageEditorFinalDocument>()) {}

  int32_t ProjectNodeId = -1;
  int32_t UntitledNumber = 0;
  QString Name;
  QString FilePath;
  bool IncludeInBuild = true;
  int32_t PaletteOption = 1;
  int32_t OutputWidth = 32;
  int32_t OutputHeight = 32;
  bool CropMode = false;
  CropEdges CropRect;
  std::unique_ptr<TImageEditorFinalDocument> Document;

  bool IsProject() const { return ProjectNodeId >= 0; }
  // The file name, else the trimmed name, else "Untitled N".
  QString DisplayName() const;
  // "* " before the display name while modified.
  QString Caption() const;
  // "%s   %d x %d px   Zoom %.0f%%   %s".
  QString StatusText() const;

  // From an image node's settings (sizes of 0 or less take the image's).
  void LoadNodeSettings(const TProjectNode& node);
  // Into the node, only when the tab's file is the node's file (canonical
  // paths compared exactly); the file size from the disk.
  void StoreNodeSettings(TProjectNode& node) const;
};
