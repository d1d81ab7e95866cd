// The saved dock layout (layout.xml in the configuration folder): the form
// names of the open docks and the main window's state and geometry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct LayoutFile {
  QStringList docks;   // form names, in the order they were open
  QByteArray state;    // QMainWindow::saveState
  QByteArray geometry; // QMainWindow::saveGeometry
};

// False with a message for a missing or malformed file (nothing is changed).
bool ReadLayoutFile(const QString& path, LayoutFile* layout, QString* error);
bool WriteLayoutFile(const QString& path, const LayoutFile& layout, QString* error);
