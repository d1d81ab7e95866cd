// The rows of the pin list as a table model: one row per listed pin in the
// order added, the six column texts as display data. A tick refreshes every
// row from the block and reports one change for the whole table.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "ide/simulator/core/pin_model.h"

class PinListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const std::vector<TPinRow>& Rows() const { return rows_; }
  const TPinRow* RowAt(int row) const;
  // The first row of that pin, or −1.
  int FindPinRow(int gpio) const;
  void AddPinRow(const TPinRow& row);
  void RemovePinRow(int row);
  void Clear();
  // Replaces one row's data and reports it changed.
  void SetRow(int row, const TPinRow& data);
  // DecodePinMode and ReadPwmChannel for every row; one change reported.
  void RefreshFrom(const SimSnapshot& block, uint64_t nowMs);

 private:
  std::vector<TPinRow> rows_;
};
