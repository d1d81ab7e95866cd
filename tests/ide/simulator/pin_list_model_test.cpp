// The pin list's table model under QAbstractItemModelTester: rows added,
// removed and refreshed from a block.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "ide/simulator/core/pin_list_model.h"
#include "platform/shared_memory.h"

namespace {

TEST(SimPinListModel, RowsAndOneChangePerRefresh) {
  PinListModel model;
  // Fatal mode aborts at the first broken model contract during the inserts, removals, resets and
  // dataChanged emissions below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.columnCount(), 6);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "GPIO");
  model.AddPinRow(NewPinRow(2));
  model.AddPinRow(NewPinRow(9));
  // Duplicates are accepted: GPIO 2 is added twice, giving three rows, and FindPinRow returns the
  // first match, row 0.
  model.AddPinRow(NewPinRow(2));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.FindPinRow(2), 0);
  EXPECT_EQ(model.FindPinRow(4), -1);
  EXPECT_EQ(model.data(model.index(1, 0)).toString().toStdString(), "GP9");

  SimSnapshot block;
  const size_t at = SimPinOffset(9);
  block.SetU8(at + kSimPinMode, 3);
  block.SetU8(at + kSimPinLevel, 1);
  block.SetU8(at + kSimPinChannel, kSimNone);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // One refresh of three rows must emit exactly one dataChanged. Mode 3 with no channel decodes to
  // a digital output, so GPIO 9 shows OUTPUT and its level 1 shows HIGH.
  model.RefreshFrom(block, 0);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.data(model.index(1, 1)).toString().toStdString(), "      OUTPUT");
  EXPECT_EQ(model.data(model.index(1, 4)).toString().toStdString(), "      HIGH");

  model.RemovePinRow(0);
  // An index past the end is ignored, and the count stays at 2.
  model.RemovePinRow(7);  // no such row
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.RowAt(0)->gpio, 9);
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  // Refreshing an empty model runs under the fatal tester, so any invalid range it emitted would
  // fail here.
  model.RefreshFrom(block, 0);
}

}  // namespace
