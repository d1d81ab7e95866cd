// What a new asset file holds from the moment it is created, by project node
// kind: a sprite without image or regions, the editor's default map. The
// explorer writes it when it creates the file and the editors when they fill
// a file that is empty, so no answer to a later question (an editor asking to
// save another map first) leaves a file the build cannot read.
#pragma once

#include <QByteArray>

#include <cstdint>

// The content of a new file of that node kind; empty for kinds whose new
// files start empty (code) or are made elsewhere (music templates, images).
QByteArray NewAssetFileText(int32_t nodeType);
