// What the code editor's New File and Open File commands decide, without
// widgets: the name checks, the empty file in the project's "Code" folder and
// what Open File does with a chosen file (show its node, open it, copy it
// into the Code folder first, or refuse). The window asks through the
// prompter, opens the tabs and shows the messages these return.
//
// Results, not exceptions: each answers the message to show (empty when it
// went through).
#pragma once

#include <QString>

#include <cstdint>

class TProjectManager;
class TProjectNode;

// The project's "Code" folder: the first top-level folder named exactly "Code"; null for none.
TProjectNode* FindCodeFolder(const TProjectManager& project);

// The name typed for New File, trimmed and given the ".zrv" extension when it
// has none; the refusal's message when it is not a valid file name or the
// Code folder has a file of that name.
QString CheckNewCodeFileName(const TProjectManager* project, QString& name);

// Creates the empty file `name` in the project's Code folder (the folder on
// disk made when missing) and gives its path; the refusal's message when the
// project has no Code folder, the name is taken (a link too) or the file
// cannot be made (also when a folder of the project on the way is a link:
// the message names it).
QString CreateEmptyCodeFile(const TProjectManager* project, const QString& name, QString& path);

// What Open File does with a chosen file.
struct TOpenFileChoice {
  enum Kind {
    Refuse,    // `message` says why
    ShowNode,  // a project node has that file name: its tab is shown or it is opened (`nodeId`)
    OpenFile,  // a file inside the Code folder without a node yet: opened as it is (`path`)
    CopyIn,    // a file elsewhere: copied to `path` in the Code folder, then opened (CopyIntoCodeFolder)
  };
  Kind kind = Refuse;
  QString message;
  int32_t nodeId = -1;
  QString path;
};
TOpenFileChoice ChooseOpenFile(const TProjectManager& project, const QString& chosen);
// The copy of CopyIn into the project (the Code folder made when missing):
// never over anything already there, never through a link (a link as a folder
// of the project on the way is refused, named in the message); the failure's
// message.
QString CopyIntoCodeFolder(const QString& projectFolder, const QString& chosen, const QString& target);
