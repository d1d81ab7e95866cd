// Writing IDE files: the content goes to a temporary file in the same folder
// that is renamed over the target only when complete, so a failed write keeps
// the old file.
#pragma once

#include <QByteArray>
#include <QString>

// Writes data to path, creating the folder when missing, with the usual
// permissions. False with a message on failure.
bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error = nullptr);

// Writes a secret (passwords, API keys): readable and writable by its owner
// only from its first byte, in its folder closed to group and others before
// anything is written, never through a link; the last guardedFolders folders
// of the path are created when missing and may not be links either
// (StagedFile::openOwnerOnly). False with a message naming what was refused.
bool WriteOwnerOnlyFileStaged(const QString& path, const QByteArray& data, int guardedFolders,
                              QString* error = nullptr);

// Writes a file the IDE or a tool makes on its own (not a document the user
// opened and saves): never through a link. A link as the file is replaced by
// the file; a link as one of the last guardedFolders folders of the path is
// refused, naming it (StagedFile::openNoLinks); missing folders are created.
// False with a message.
bool WriteFileNoLinksStaged(const QString& path, const QByteArray& data, int guardedFolders, QString* error = nullptr);

// The number of folders between `root` and the file `path` below it
// ("Build/Flash/main.zxr" below the project: 2), the guardedFolders that
// keep every folder of the project on the way to the file free of links;
// 0 when the path is not below the root.
int FoldersBelow(const QString& root, const QString& path);

// WriteFileNoLinksStaged with every folder between the project and the file
// guarded.
bool WriteProjectFileStaged(const QString& projectFolder, const QString& path, const QByteArray& data,
                            QString* error = nullptr);

enum class ReadStatus { Ok, Failed, NotRegular, TooLarge };

// Reads a regular file of at most `limit` bytes. Anything else (a FIFO, a
// device, a folder, also through a link) is refused without waiting, and a
// file that is or grows larger is refused without reading the rest.
ReadStatus ReadRegularFile(const QString& path, qint64 limit, QByteArray* data, QString* error = nullptr);

// The limit of ReadWholeFile: far above any project, settings or asset file.
constexpr qint64 kMaxIdeFileBytes = qint64(256) << 20;

// Reads the whole of a regular file (ReadRegularFile with kMaxIdeFileBytes);
// false with a message when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray* data, QString* error = nullptr);
