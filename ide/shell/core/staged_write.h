// Writing IDE files: the content goes to a temporary file in the same folder
// that is renamed over the target only when complete, so a failed write keeps
// the old file.
#pragma once

#include <QByteArray>
#include <QString>

// Writes data to path, creating the folder when missing, with the usual
// permissions. False with a message on failure.
bool WriteFileStaged(const QString& path, const QByteArray& data, QString* error = nullptr);

// Where a path led when the IDE last read or wrote its file. WriteFileStaged
// writes through a symbolic link (the file it names gets the content, the
// link stays), and a document the user opened through a link keeps being
// saved that way. A link that is there now and was not then, or one that
// leads elsewhere now (a branch switch or a pull may commit one where a file
// was), is not followed: the document or project file that recorded this is
// neither read again nor written through it. The same holds for a folder on
// the way that has become a link (a pull may commit one where a folder was).
struct TPathLink {
  bool IsLink = false;
  // For a link: the file it leads to, every link on the way resolved; the
  // link's own target when that file does not exist. Empty for a non-link.
  QString LeadsTo;
  // The file's folder, every link on the way resolved; empty when there was
  // no such folder (or nothing was recorded).
  QString Folder;

  // The path as it is now.
  static TPathLink Of(const QString& path);
};

// The path is a link now that it was not when `recorded` was taken, or one
// that leads elsewhere now, or its folder leads elsewhere now: where the path
// leads; empty when it leads where it did.
QString NewLinkTarget(const QString& path, const TPathLink& recorded);
// Why such a link is not followed, naming it (the file, or the folder on the
// way) and where it leads (a failed save's or reload's message).
QString NewLinkRefusal(const QString& path, const QString& target);

// For a file whose folder may be missing (Config/...): the TPathLink of the
// file's folder itself, whose Folder is that folder's parent, so that a
// project folder that leads elsewhere shows even where the other place has
// no such folder.
TPathLink FolderLinkOf(const QString& path);
// Why the file at path may not be written now that its folder leads
// elsewhere than `recorded` (FolderLinkOf at the last read or write):
// NewLinkRefusal naming the file there. Empty when it leads where it did, or
// when nothing was recorded (the writer's own refusal names a link then).
QString FolderLeadsElsewhereRefusal(const QString& path, const TPathLink& recorded);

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
