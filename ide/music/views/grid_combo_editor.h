// TGridComboEditor: the in-cell list editor of the music grids (the tracker's
// Cmd column with its preset commands, the instrument grid's Type and
// Wave/Mode). A choice from the list is committed at once, through the same
// path as a typed text.
#pragma once

#include <QComboBox>
#include <QStringList>

class TGridComboEditor : public QComboBox {
 public:
  TGridComboEditor(QWidget* parent, const QStringList& items, bool editable);
};

// The tracker Cmd column's presets (an empty first item).
QStringList TrackerCommandPresets();
