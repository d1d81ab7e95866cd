/*
 * Presents the listed pins as a Qt table model. TPinRow values are kept in a vector in the order
 * they were added, and each cell's display text comes from PinColumnText. Every change to the
 * vector is wrapped in the matching begin/end or dataChanged call so attached views stay in step.
 * RefreshFrom re-decodes every row from a snapshot on each tick.
 */
#include "ide/simulator/core/pin_list_model.h"

// The table is flat: a valid parent has no children.
int PinListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : (int)rows_.size(); }

int PinListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kPinColumnCount; }

QVariant PinListModel::data(const QModelIndex& index, int role) const {
  const TPinRow* row = index.isValid() ? RowAt(index.row()) : nullptr;
  // Only the display role carries data; invalid or out-of-range indexes give an empty QVariant.
  if (!row || role != Qt::DisplayRole) return QVariant();
  return PinColumnText(*row, index.column());
}

QVariant PinListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section < 0 || section >= kPinColumnCount) return QVariant();
  return PinColumnTitle(section);
}

const TPinRow* PinListModel::RowAt(int row) const {
  return row >= 0 && row < (int)rows_.size() ? &rows_[(size_t)row] : nullptr;
}

// A linear scan. If the same gpio appears twice, the first row wins.
int PinListModel::FindPinRow(int gpio) const {
  for (size_t i = 0; i < rows_.size(); i++) {
    if (rows_[i].gpio == gpio) return (int)i;
  }
  return -1;
}

void PinListModel::AddPinRow(const TPinRow& row) {
  // Rows are always appended at the end, so the insert range is the single new last row.
  const int at = (int)rows_.size();
  beginInsertRows(QModelIndex(), at, at);
  rows_.push_back(row);
  endInsertRows();
}

void PinListModel::RemovePinRow(int row) {
  // A row index out of range is ignored without notifying views.
  if (!RowAt(row)) return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void PinListModel::Clear() {
  // An empty model skips the reset, so views see no needless reset.
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void PinListModel::SetRow(int row, const TPinRow& data) {
  if (!RowAt(row)) return;
  rows_[(size_t)row] = data;
  // Marks all six columns of the row as changed.
  emit dataChanged(index(row, 0), index(row, kPinColumnCount - 1));
}

void PinListModel::RefreshFrom(const SimSnapshot& block, uint64_t nowMs) {
  // Returning early here avoids signalling a range that ends at row −1.
  if (rows_.empty()) return;
  for (TPinRow& row : rows_) {
    // DecodePinMode must come first: it sets row.channel, which ReadPwmChannel then reads, and
    // ReadPwmChannel may override the value, status and type it set.
    DecodePinMode(block.Pin(row.gpio), row);
    ReadPwmChannel(&block, row, nowMs);
  }
  emit dataChanged(index(0, 0), index((int)rows_.size() - 1, kPinColumnCount - 1));
}
