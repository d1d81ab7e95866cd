// Paths inside a project. The project file keeps paths relative to the
// project folder with backslashes ("Code\main.zrv"); the host uses '/'. A
// project made on a system that ignores letter case may name "Code" where the
// disk holds "code": the resolver finds the folder or file that exists.
#pragma once

#include <QString>

#include <cstdint>

// "Code\main.zrv" -> "Code/main.zrv".
QString RelativeToHost(const QString& relativePath);
// "Code/x" -> "Code\x".
QString HostToRelative(const QString& hostRelativePath);
// A stored relative path as messages show it: with this platform's separator.
QString ShownRelativePath(const QString& relativePath);
// The parent's relative path joined with a name by one backslash; just the
// name when the parent path is empty.
QString JoinRelative(const QString& parentRelativePath, const QString& name);
// A relative path in the form lookups compare: slashes become backslashes and
// every pair of backslashes becomes one, ASCII letters in upper case.
QString RelativePathKey(const QString& relativePath);
// ASCII letters only; other characters unchanged.
QString AsciiUpper(const QString& text);

// The host path of a relative path under the folder, cleaned. Each component
// that does not exist with its own letter case takes the name of an entry of
// its folder that matches it ignoring case, when there is one.
QString ResolveUnderFolder(const QString& folder, const QString& relativePath);

// A stored relative path that is really absolute: a leading separator or a
// drive letter ("C:").
bool IsAbsoluteRelativePath(const QString& relativePath);

// True when path (cleaned, absolute) lies strictly inside folder: never the
// folder itself, never through "..".
bool IsInsideFolder(const QString& path, const QString& folder);

// IsInsideFolder, and on disk as well: the nearest existing folder above path,
// links resolved, is folder (resolved) or lies inside it. Path itself is not
// resolved, so a link inside the folder counts as inside whatever it leads to.
bool IsInsideFolderOnDisk(const QString& path, const QString& folder);

// The size of the regular file at path; -1 when there is none.
int64_t SizeOnDisk(const QString& path);
