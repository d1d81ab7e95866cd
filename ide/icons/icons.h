// The IDE's own icons, drawn in code so that they are sharp at every size and
// need no files beside the program. `TDataModule1` keeps the indexed lists
// that other windows take pictures from. Below both the shell's and the
// language's windows.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The icon of that name (see IconNames()); a plain grey square for an unknown
// name.
QIcon ZorvIcon(const QString& name);
// Every name ZorvIcon draws.
QStringList IconNames();

// The indexed picture lists of the IDE (the data module).
class TDataModule1 : public QObject {
 public:
  explicit TDataModule1(QObject* parent = nullptr);
  ~TDataModule1() override;

  // Index i of both lists is the picture named at position i of
  // kNodeIconNames: 0 text, 1 image, 2 code, 3 ghost (sprite), 4 hierarchy,
  // 5 class, 6 constant, 7 error, 8 keyword, 9 method, 10 module,
  // 11 function, 12 property, 13 variable, 14 module function,
  // 15 library function, 16 standard function, 17 enumeration, 18 operator.
  QList<QIcon> IconList;
  QList<QIcon> IconNodeList;
  // The code editor's gutter marks: 0 is the breakpoint (a red disc).
  QList<QIcon> ImgBreakpointsList;

  static const QStringList& NodeIconNames();
};

// Picture i of the node list (see TDataModule1); the plain square past its end.
QIcon NodeIcon(int index);
