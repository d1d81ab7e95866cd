/*
 * Derives a tab's display strings from its fields and its document, and copies output settings
 * between the tab and a project node. LoadNodeSettings fills the tab from the node;
 * StoreNodeSettings writes back only when the tab shows that node's file.
 */
#include "ide/editors/core/image_editor_tab.h"

#include <QFileInfo>

#include "ide/shell/core/project/project_node.h"

QString TImageEditorTabData::DisplayName() const {
  if (!FilePath.trimmed().isEmpty()) return QFileInfo(FilePath).fileName();
  if (!Name.trimmed().isEmpty()) return Name.trimmed();
  return QStringLiteral("Untitled ") + QString::number(UntitledNumber);
}

QString TImageEditorTabData::Caption() const {
  return Document->Modified() ? QStringLiteral("* ") + DisplayName() : DisplayName();
}

QString TImageEditorTabData::StatusText() const {
  const QImage& image = Document->Bitmap();
  // Zoom is a factor, so 1.5 prints as "Zoom 150%"; the name goes through UTF-8 to feed the %s
  // conversion.
  return QString::asprintf("%s   %d x %d px   Zoom %.0f%%   %s", DisplayName().toUtf8().constData(), image.width(),
                           image.height(), Document->Zoom() * 100.0, IsProject() ? "Project" : "External file");
}

void TImageEditorTabData::LoadNodeSettings(const TProjectNode& node) {
  const QImage& image = Document->Bitmap();
  // Zero or negative node values fall back to palette option 1 and to the loaded bitmap's sizes,
  // so a node with Width 0 on a 48 x 16 image gets 48 x 16.
  PaletteOption = node.PaletteOption <= 0 ? 1 : node.PaletteOption;
  IncludeInBuild = node.SaveToData;
  OutputWidth = node.Width <= 0 ? image.width() : node.Width;
  OutputHeight = node.Height <= 0 ? image.height() : node.Height;
}

void TImageEditorTabData::StoreNodeSettings(TProjectNode& node) const {
  if (!SameFilePath(FilePath, node.FullPath)) return;
  node.FileSize = QFileInfo(node.FullPath).size();
  node.Width = OutputWidth;
  node.Height = OutputHeight;
  node.PaletteOption = PaletteOption;
  node.SaveToData = IncludeInBuild;
}
