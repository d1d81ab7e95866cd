/*
 * Builds the combo box that the music grids use as an in-cell editor, and supplies the tracker
 * command presets offered in it; the editor copies its parent's font.
 */
#include "ide/music/views/grid_combo_editor.h"

TGridComboEditor::TGridComboEditor(QWidget* parent, const QStringList& items, bool editable) : QComboBox(parent) {
  setEditable(editable);
  addItems(items);
  // Takes the parent's font so the editor matches the grid text it covers; without a parent it
  // keeps its own.
  setFont(parent != nullptr ? parent->font() : font());
}

QStringList TrackerCommandPresets() {
  return {QString(),          QStringLiteral("END"),         QStringLiteral("TEMPO 72"),   QStringLiteral("VOL 185"),
          QStringLiteral("STOPALL"), QStringLiteral("TRANSPOSE 0"), QStringLiteral("CHSTOP 0"), QStringLiteral("DUTY 0 25"),
          QStringLiteral("DUTY 1 50"), QStringLiteral("DUTY 2 75"), QStringLiteral("TSLIDE 0 C-5 4"),
          QStringLiteral("NMODE white"), QStringLiteral("NMODE periodic"), QStringLiteral("NMODE short"),
          QStringLiteral("NMODE dark"), QStringLiteral("NENV 0"), QStringLiteral("NSLIDE 1 0"), QStringLiteral("NPER 1")};
}
