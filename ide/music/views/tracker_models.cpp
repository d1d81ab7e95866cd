/*
 * Adapts a TTrackerTab to Qt's table-model interface for two grids. TTrackerGridModel shows one
 * model row per song row and converts between model rows and the tab's grid rows by the header-row
 * offset. It sends committed edits through WriteCellEdit and widens its change signal when one
 * edit filled several selected rows. TInstrumentGridModel shows the tab's instrument table, keeps
 * its test column read-only and reports every edit through instrumentsChanged. Both models hold
 * only a reference to the tab, so reload must be called whenever the tab's rows change outside
 * setData.
 */
#include "ide/music/views/tracker_models.h"

#include "ide/music/core/music_text.h"
#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/tracker_cells.h"

namespace {

// Column 0 is the row number, so data columns run from 1 through the command column inclusive;
// only these are editable.
bool IsTrackerDataColumn(int column) { return column >= 1 && column <= kTrackerCommandColumn; }

}  // namespace

TTrackerGridModel::TTrackerGridModel(TTrackerTab& tab, QObject* parent) : QAbstractTableModel(parent), tab_(tab) {}

int TTrackerGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : tab_.SongRowCount(); }

int TTrackerGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrackerColumnCount;
}

QVariant TTrackerGridModel::data(const QModelIndex& index, int role) const {
  // Indexes past the tab's current song length give an empty value.
  if (!index.isValid() || index.row() >= tab_.SongRowCount()) return {};
  const int column = index.column();
  // Model row 0 maps to grid row kTrackerHeaderRows; every tab lookup below uses the grid row.
  const int row = gridRow(index);
  switch (role) {
    case Qt::DisplayRole:
      if (column == 0) return QString::fromStdString(RowNumberText(index.row()));
      // Empty cells before the command column show placeholders that repeat every four columns, so
      // columns 1 and 5 share (column - 1) % 4 and get the same one. The command column always
      // shows its raw text.
      if (column < kTrackerCommandColumn && TrimText(tab_.Model.TrackerCell(column, row)).empty()) {
        return (column - 1) % 4 == tkNote ? QStringLiteral("---") : QStringLiteral("..");
      }
      return QString::fromStdString(tab_.Model.TrackerCell(column, row));
    case Qt::EditRole:
      // The editor is seeded from EditTextOf rather than from the placeholder display text.
      return QString::fromStdString(EditTextOf(tab_, column, row));
    case ErrorRole: {
      // ErrorRole gives the tab's stored message for this cell, keyed by column and grid row, or
      // an empty string when none is stored.
      auto error = tab_.CellErrors.find(CellErrorKey(column, row));
      return error == tab_.CellErrors.end() ? QString() : QString::fromStdString(error->second);
    }
    default:
      return {};
  }
}

QVariant TTrackerGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row labels use the same text as column 0.
  if (orientation == Qt::Vertical) return QString::fromStdString(RowNumberText(section));
  if (section == 0) return QStringLiteral("Row");
  if (section == kTrackerCommandColumn) return QStringLiteral("Cmd");
  return QString::fromStdString(ColumnName(section));
}

Qt::ItemFlags TTrackerGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsTrackerDataColumn(index.column())) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TTrackerGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !IsTrackerDataColumn(index.column())) return false;
  // WriteCellEdit decides how many rows take the text; zero rows means the edit was refused and
  // the view keeps its old value.
  const TCellEditResult result = WriteCellEdit(tab_, index.column(), gridRow(index), value.toString().toStdString());
  if (result.RowsWritten == 0) return false;
  const TGridRect selection = NormalizedRect(tab_.Selection);
  // A multi-row write fills the selected span in this column, so views repaint from the
  // selection's top to bottom grid row, converted back to model indexes through indexAt.
  if (result.RowsWritten > 1) {
    emit dataChanged(indexAt(index.column(), selection.Top), indexAt(index.column(), selection.Bottom));
  } else {
    emit dataChanged(index, index);
  }
  // The status text is optional and is sent only when the edit produced one.
  if (result.Status) emit statusChanged(QString::fromStdString(*result.Status));
  return true;
}

void TTrackerGridModel::reload() {
  // An empty reset pair is enough: the model keeps no copy, so views re-query every count and cell
  // from the tab.
  beginResetModel();
  endResetModel();
}

TInstrumentGridModel::TInstrumentGridModel(TTrackerTab& tab, QObject* parent)
    : QAbstractTableModel(parent), tab_(tab) {}

int TInstrumentGridModel::rowCount(const QModelIndex& parent) const {
  // One model row per entry of the tab's instrument list.
  return parent.isValid() ? 0 : static_cast<int>(tab_.Model.Instruments.size());
}

int TInstrumentGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kInstrumentColumnCount;
}

QVariant TInstrumentGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // The test column holds no data; it shows a ">" marker and offers nothing for editing.
  if (index.column() == icTest) return role == Qt::DisplayRole ? QStringLiteral(">") : QVariant();
  // Other cells read the instrument's string at the column index, so each entry follows the grid's
  // column numbering.
  return QString::fromStdString(tab_.Model.Instruments[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
}

QString InstrumentColumnTitle(int column) {
  static const char* const kTitles[kInstrumentColumnCount] = {
      "Id",     "Name",    "Type",    "Wave/Mode", "Volume",      "Duty",        "Atk ms", "Dec ms", "Sus %",
      "Rel ms", "Vib Dep", "Vib dHz", "Vib dly",   "PWM d:r:dly", "Trm d:r:dly", "Slide",  "Dec tk", "Test"};
  // Out-of-range columns give an empty title.
  return column >= 0 && column < kInstrumentColumnCount ? QLatin1String(kTitles[column]) : QString();
}

QVariant TInstrumentGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display headers are titled; rows have none.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return InstrumentColumnTitle(section);
}

Qt::ItemFlags TInstrumentGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() != icTest) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TInstrumentGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() == icTest) return false;
  // The edit goes to InstrumentCellEdited with the grid row (model row plus
  // kInstrumentHeaderRows); nothing is returned from it, so the edit always reports success.
  InstrumentCellEdited(tab_, index.column(), gridRow(index), value.toString().toStdString());
  emit dataChanged(index, index);
  // Sent after every accepted edit so listeners can rebuild anything derived from the instruments.
  emit instrumentsChanged();
  return true;
}

void TInstrumentGridModel::reload() {
  beginResetModel();
  endResetModel();
}
