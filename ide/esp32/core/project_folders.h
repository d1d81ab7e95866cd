// The folders of a project that the ESP32 tools write in on their own
// (Build/Flash, Build/Deploy, Config/ESP32), held by a descriptor
// (GuardedFolder) so that the folder that was checked is the one written,
// emptied of its debug files or handed to an external program: no folder
// between the project and them may be a link, whoever put it there (a
// received project, another member of a shared folder). A program is given
// their files through the descriptor this process holds (tool_process.h:
// HeldFilePath), never by a path that could lead elsewhere by the time it
// opens it. A run opens them below the project folder it holds for its whole
// length (OpenHeldProject), never by the project's path again. Main thread
// only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/files.h"

// Build/Flash, Build/Deploy, Config/ESP32: two folders below the project.
inline constexpr int kProjectToolFolders = 2;

// Opens one of those folders (its path below the project), creating it and
// the missing folders above it; false with the reason naming the link or the
// folder that is in the way.
bool OpenProjectFolder(GuardedFolder& folder, const QString& path, QString& error,
                       FolderGuard guard = FolderGuard::NoLinks);

// The project folder of a run (Esp32BoardAction::holdProject), opened once
// and held: taken as it is, a link on its path included (the place the user
// chose), and created when missing. Everything below it is then opened
// through its descriptor, whatever takes its path meanwhile.
bool OpenHeldProject(GuardedFolder& project, const QString& path, QString& error);
// Opens the folder `relative` below the held project ("Build/Deploy"): each
// folder of it guarded (never a link) and created when missing. False with
// the reason naming the link or the folder that is in the way.
bool OpenProjectFolder(GuardedFolder& folder, const GuardedFolder& project, const QString& relative, QString& error,
                       FolderGuard guard = FolderGuard::NoLinks);
// Writes the file `relative` below the held folder (staged, every folder of
// the path guarded, platform/files.h: WriteFileBelow): owner-only with
// FolderGuard::OwnerOnly, where a link as the file is refused; else a link
// as the file is replaced. False with the reason.
bool WriteFileInHeldFolder(const GuardedFolder& folder, const QString& relative, const QByteArray& data,
                           FolderGuard guard, QString& error);

// The folder's last error, as text.
QString FolderError(const GuardedFolder& folder);

enum class EntryKind { Missing, File, Link, Folder, Other };
// What the entry is itself (a link is not followed).
EntryKind KindOfEntry(const GuardedFolder& folder, const QString& name);
// The entry's path as the user reads it: the folder's path, '/', the name.
QString EntryPath(const GuardedFolder& folder, const QString& name);
// "<entry> is a symbolic link (refused)": why a link is not used.
QString EntryLinkRefusal(const GuardedFolder& folder, const QString& name);
// The names in the folder, read through its descriptor, sorted; "." and ".."
// left out.
QStringList EntryNames(const GuardedFolder& folder);

// The first symbolic link found in the folder or in a folder below it
// (walked through descriptors, never through a link), as its path relative
// to the folder ("data/key.pem"); empty when there is none. What an external
// program packs from the folder is then the project's own files only.
QString FirstLinkBelow(const GuardedFolder& folder);
