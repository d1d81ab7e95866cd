// The sprite file (.spr): one JSON object, written on one line with its
// members in this order, which the resource builder reads too:
//
//   { "version" : 1, "imageNodeID" : id, "imageRelativePath" : "Images\\a.png",
//     "animation" : { "fps", "alignment", "isTransparent", "backgroundColor"
//     (0xRRGGBB), "gridWidth", "gridHeight" },
//     "regions" : [ { "x", "y", "width", "height" }, ... ] }
//
// Reading is lenient: a missing member or one of another JSON type takes its
// default, numbers are rounded to integers and brought into the controls'
// ranges, and the source image is found by "imageNodeID" only.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include "ide/editors/core/sprite_tab_data.h"

class TProjectManager;

// The file's text for the tab.
std::string SpriteFileText(const TSpriteEditorTabData& tab);

// Far above any sprite: 100,000 regions take about 6 MB.
inline constexpr qint64 kMaxSpriteFileBytes = qint64(64) << 20;

// The bytes of the tab's file. A sprite of more frames than a program can
// load is written whole, with a warning in the output console.
QByteArray SpriteFileBytes(const QString& fileName, const TSpriteEditorTabData& tab);
// Writes the tab's file through a staged write, so a failure keeps the old
// file. False with a message in error.
bool SaveSpriteFile(const QString& fileName, const TSpriteEditorTabData& tab, QString* error = nullptr);

// Reads the file into the tab: the image id, the animation settings, the
// regions and their frames cut from the source image. Problems go to the
// output console; on failure (false) the tab is left exactly as it was. The
// tab's Modified flag is not touched.
bool LoadSpriteFile(const QString& fileName, TSpriteEditorTabData& tab, const TProjectManager& project);
// The same for the file's bytes, already read (a missing or empty file is
// the caller's to tell).
bool ReadSpriteText(const QByteArray& bytes, const QString& fileName, TSpriteEditorTabData& tab,
                    const TProjectManager& project);
// "Error al cargar sprite: FILE: PROBLEM" in the output console: a file that
// could not be read.
void LogSpriteReadFailure(const QString& fileName, const QString& problem);

// Copies the tab's settings and regions into its sprite node; nothing when the
// node is not found by id or is not a sprite.
void CopyTabToNode(const TSpriteEditorTabData& tab, const TProjectManager& project);
