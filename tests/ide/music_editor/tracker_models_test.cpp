// The music tab's grid models over the widget-free tab: checked by Qt's model
// tester, edits through the tab's rules (several selected rows, errors), and
// the instrument grid's texts.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>

#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/views/tracker_models.h"
#include "ide/support/qt_test_main.h"

// The file's test main is built around a QApplication, which the Qt models, the model tester and
// QSignalSpy run under.
ZORV_QT_TEST_MAIN(QApplication)

namespace {

// Builds a default song whose rows are replaced by `songRows` empty rows; ResetHistory then makes
// this the history's starting state, so the undo stack holds one entry before any edit.
TTrackerTab DefaultTab(int songRows) {
  TTrackerTab tab;
  FillDefaultSong(tab);
  tab.Model.Rows.assign(static_cast<size_t>(songRows), EmptyTrackerRow());
  ResetHistory(tab);
  return tab;
}

TEST(TrackerGridModel, PassesTheModelTesterAndShowsPlaceholders) {
  TTrackerTab tab = DefaultTab(8);
  // A default-constructed row shows placeholders: "---" for the note column and ".." for column 2,
  // in both display and edit roles.
  tab.Model.Rows[1] = TTrackerRowTexts{};
  TTrackerGridModel model(tab);
  // In Fatal mode the tester stops the test at the first breach of the item model contract it
  // detects.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.rowCount(), 8);
  // 22 columns: column 0 carries the row number ("001") and cannot be edited, and columns 1..21
  // are editable cells.
  EXPECT_EQ(model.columnCount(), 22);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "001");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "---");
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), "..");
  EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole).toString(), "..");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Tone 0 Vol");
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 21)) & Qt::ItemIsEditable);
  // Resizing the rows underneath does not notify the model, so reload is needed before rowCount
  // shows 3.
  tab.Model.Rows.resize(3);
  model.reload();
  EXPECT_EQ(model.rowCount(), 3);
}

TEST(TrackerGridModel, OneEditAcrossFiveSelectedRows) {
  TTrackerTab tab = DefaultTab(10);
  TTrackerGridModel model(tab);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy status(&model, &TTrackerGridModel::statusChanged);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Selection rows are grid rows, two above model rows: grid rows 5..9 are model rows 3..7.
  tab.Selection = {3, 5, 3, 9};
  // One setData at model row 7 fills the same column in all five selected rows.
  ASSERT_TRUE(model.setData(model.index(7, 3), QStringLiteral("80")));
  for (int row = 3; row <= 7; row++) EXPECT_EQ(model.data(model.index(row, 3)).toString(), "80") << row;
  EXPECT_EQ(model.data(model.index(2, 3)).toString(), "..");
  // The edit emits one status message and a single dataChanged spanning rows 3 to 7, not one
  // signal per row.
  ASSERT_EQ(status.count(), 1);
  EXPECT_EQ(status.at(0).at(0).toString(), "Set Tone 0 Vol on 5 row(s)");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 3);
  EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 7);
  EXPECT_TRUE(tab.Modified);

  tab.Selection = {2, 2, 2, 2};
  // The out-of-range text is stored and setData still returns true; the fault is reported through
  // ErrorRole and in the status line.
  ASSERT_TRUE(model.setData(model.index(0, 2), QStringLiteral("999")));
  EXPECT_EQ(model.data(model.index(0, 2), TTrackerGridModel::ErrorRole).toString(), "Instrument out of range (0..255)");
  EXPECT_EQ(status.last().at(0).toString(), "Row 000 Col 2   |   Instrument out of range (0..255)");
  // The row-number column refuses edits.
  EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("5")));
}

TEST(InstrumentGridModel, TitlesTestColumnAndEdits) {
  TTrackerTab tab = DefaultTab(1);
  TInstrumentGridModel model(tab);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy instruments(&model, &TInstrumentGridModel::instrumentsChanged);
  // The default song has 4 instruments, with 18 columns ending in a read-only "Test" column that
  // shows ">".
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 18);
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Wave/Mode");
  EXPECT_EQ(model.headerData(16, Qt::Horizontal).toString(), "Dec tk");
  EXPECT_EQ(model.headerData(17, Qt::Horizontal).toString(), "Test");
  EXPECT_EQ(model.data(model.index(3, 1)).toString(), "Snare");
  EXPECT_EQ(model.data(model.index(0, 17)).toString(), ">");
  EXPECT_FALSE(model.flags(model.index(0, 17)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 16)) & Qt::ItemIsEditable);
  // A name edit writes into the tab's instrument record and emits instrumentsChanged once.
  ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Deep bass")));
  EXPECT_EQ(tab.Model.Instruments[1][icName], "Deep bass");
  EXPECT_EQ(instruments.count(), 1);
  // The one edit adds a single undo entry to the one ResetHistory left.
  EXPECT_EQ(tab.UndoStack.size(), 2u);
  // Text set on the Test column is refused.
  EXPECT_FALSE(model.setData(model.index(1, 17), QStringLiteral("x")));
}

}  // namespace
