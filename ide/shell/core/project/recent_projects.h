// The projects the IDE opened most recently, newest first, at most 15, kept
// in recents.cfg of the configuration folder:
//   <Settings><RecentProjects><Project><Name/><Path/><Timestamp/></Project>...
// Nothing lives between calls: each operation reads the file and, when it
// changes something, writes it back.
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

struct TRecentProjectInfo {
  QString Name;  // the project file is Name + ".zpr"
  QString Path;  // the project folder, no trailing separator
  QDateTime Timestamp;  // local time of the last open; invalid when unknown
};

inline constexpr int kMaxRecentProjects = 15;

// The file in configFolder (the IDE's configuration folder when empty).
QString RecentsFileName(const QString& configFolder = QString());

// The list; empty when the file is missing or cannot be read (then error,
// when asked, tells why).
std::vector<TRecentProjectInfo> LoadRecentList(const QString& configFolder = QString(), QString* error = nullptr);
bool SaveRecentList(const std::vector<TRecentProjectInfo>& list, const QString& configFolder = QString());

// Records an open of the project in folder: it moves to the head with the
// new name and time; no other entry of that folder stays. A file that cannot
// be read is kept aside (recents.cfg.broken...) and a new list started; one
// that cannot be moved aside stays as it is, unchanged.
void AddRecentProject(const QString& name, const QString& folder, const QString& configFolder = QString());
// Removes the entry of that folder nearest the end of the list.
void RemoveRecentProject(const QString& folder, const QString& configFolder = QString());

// "just now", "6 seconds ago", "1 minute ago", "3 hours ago", "1 day ago", ...
QString RelativeTimeText(const QDateTime& timestamp, const QDateTime& now = QDateTime::currentDateTime());
