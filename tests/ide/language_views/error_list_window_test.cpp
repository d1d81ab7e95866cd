/*
 * Tests TFormErrorWindow over a TErrorManager holding four diagnostics spread over two files. It
 * checks the row order, each column's text, icon and colour, and the severity toggles and message
 * filter together with their caption counts. It also covers copying selected rows to the
 * clipboard, the double-click jump callback, and an optional screenshot. Each test builds its own
 * store and window; Refresh or a filter change rebuilds the model's rows from the store.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

#include "ide/language/views/error_list_window.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// There are two syntax errors, one warning and one info, across two files. Their lines and columns
// interleave, so the sort has to mix the files. Arguments four and five are the line and column
// that onJump later reports.
void Fill(TErrorManager& store) {
  store.AddError(1, "/p/Code/b.zrv", etSyntaxError, 7, 3, 7, 9, "Identifier \"x\" is not defined.", dsSemantic);
  store.AddError(2, "/p/Code/lib/a.zrv", etSyntaxError, 2, 5, 2, 6, "Token no reconocido: $", dsLexer);
  store.AddError(1, "/p/Code/b.zrv", etWarning, 2, 1, 2, 4, "Empty code block detected.", dsParser);
  store.AddError(1, "/p/Code/b.zrv", etInfo, 9, 1, 9, 2, "a NOTE for later", dsSemantic);
}

// Reads a cell's display-role text through the window's model.
QString Cell(const TFormErrorWindow& window, int row, int column) {
  return window.model()->data(window.model()->index(row, column)).toString();
}

TEST(ErrorListWindowTest, RowsAreOrderedByPositionAcrossFiles) {
  TErrorManager store;
  Fill(store);
  TFormErrorWindow window(&store);
  // Fatal mode aborts the test at the first break of the item-model contract, including during
  // Refresh below.
  QAbstractItemModelTester tester(window.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  window.Refresh();
  ASSERT_EQ(window.model()->rowCount(), 4);
  EXPECT_EQ(window.windowTitle(), "Error List");
  EXPECT_EQ(window.model()->headerData(2, Qt::Horizontal).toString(), "Message");
  // Line 2 col 1 (warning), line 2 col 5 (lexer), line 7, line 9.
  EXPECT_EQ(Cell(window, 0, 1), "Parser");
  EXPECT_EQ(Cell(window, 1, 1), "Lexer");
  EXPECT_EQ(Cell(window, 1, 3), "a.zrv");  // the file name only
  EXPECT_EQ(Cell(window, 2, 2), "Identifier \"x\" is not defined.");
  EXPECT_EQ(Cell(window, 2, 4), "7");
  EXPECT_EQ(Cell(window, 2, 5), "3");
  EXPECT_FALSE(window.model()->data(window.model()->index(0, 0), Qt::DecorationRole).isNull());
  // The lexer record's stage cell carries its own foreground colour.
  EXPECT_EQ(window.model()->data(window.model()->index(1, 1), Qt::ForegroundRole).value<QColor>(),
            QColor(255, 200, 168));
  // Both syntax-error records count under Errors.
  EXPECT_EQ(window.btFilterError->text(), "2 Errors");
  EXPECT_EQ(window.btFilterWarning->text(), "1 Warnings");
  EXPECT_EQ(window.btFilterInfo->text(), "1 Info");
}

TEST(ErrorListWindowTest, TogglesAndTextFilter) {
  TErrorManager store;
  Fill(store);
  TFormErrorWindow window(&store);
  // Clicking the toggle leaves it checked, which hides the two errors and leaves the warning and
  // the info.
  window.btFilterError->click();
  EXPECT_TRUE(window.btFilterError->isChecked());  // pressed: errors hidden
  EXPECT_EQ(window.model()->rowCount(), 2);
  EXPECT_EQ(window.btFilterError->text(), "0 of 2 Errors");
  window.btFilterError->click();
  EXPECT_EQ(window.model()->rowCount(), 4);
  // The text filter ignores case and looks at the message only.
  window.edFilter->setText("note");
  EXPECT_EQ(window.model()->rowCount(), 1);
  // The path b.zrv appears in three records, yet nothing matches, because only message text is
  // searched.
  window.edFilter->setText("b.zrv");
  EXPECT_EQ(window.model()->rowCount(), 0);
  EXPECT_EQ(window.btFilterError->text(), "2 Errors");  // captions count the whole store
  window.btCancelFilter->click();
  EXPECT_TRUE(window.edFilter->text().isEmpty());
  EXPECT_EQ(window.model()->rowCount(), 4);
  // A record without a type is never listed by a filtered rebuild.
  store.AddError(3, "c.zrv", etNoError, 1, 1, 1, 1, "none", dsParser);
  window.Refresh();
  EXPECT_EQ(window.model()->rowCount(), 4);
}

TEST(ErrorListWindowTest, CopyTextAndDoubleClick) {
  TErrorManager store;
  Fill(store);
  TFormErrorWindow window(&store);
  window.MenuItem1Click();  // nothing selected: nothing happens
  // Row 3 is selected before row 2, but the copied text lists row 2 first.
  window.LVStringTree1->selectionModel()->select(
      window.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window.LVStringTree1->selectionModel()->select(
      window.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  window.MenuItem1Click();
  // Each line holds the stage, message, full path, line and column, separated by tabs. Lines are
  // joined by newlines with none at the end.
  EXPECT_EQ(QApplication::clipboard()->text(),
            "Semantic\tIdentifier \"x\" is not defined.\t/p/Code/b.zrv\t7\t3\n"
            "Semantic\ta NOTE for later\t/p/Code/b.zrv\t9\t1");
  int32_t jumped[3] = {0, 0, 0};
  window.onJump = [&jumped](int32_t file, int32_t line, int32_t column) {
    jumped[0] = file;
    jumped[1] = line;
    jumped[2] = column;
  };
  window.ListDblClick(window.model()->index(1, 2));
  EXPECT_EQ(jumped[0], 2);
  EXPECT_EQ(jumped[1], 2);
  EXPECT_EQ(jumped[2], 5);
  window.ListDblClick(QModelIndex());  // empty space: nothing
  // The value from the previous jump is unchanged, so the invalid index made no call.
  EXPECT_EQ(jumped[1], 2);
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/error_list.sh), the window
// with a few diagnostics is saved as a picture.
TEST(ErrorListWindowTest, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  TErrorManager store;
  Fill(store);
  store.AddError(1, "/p/Code/b.zrv", etSyntaxError, 12, 5, 12, 9,
                 "Class \"Player\" does not have a constructor expecting 1 parameters.", dsSemantic);
  TFormErrorWindow window(&store);
  window.resize(900, 260);
  window.show();
  // Infos are hidden before the capture.
  window.btFilterInfo->click();
  // Lets the shown window lay out and paint before it is grabbed.
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&window, QDir(folder).filePath("error_list.png")));
}

}  // namespace
