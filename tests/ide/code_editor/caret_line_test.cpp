// The caret line in the editor: its number in the gutter in its own colours,
// and the blanks typed at its end kept only while the caret is on it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "ide/language/editor/code_editor.h"

namespace {

struct EditorFixture {
  QWidget host;
  TCodeEditor* editor = new TCodeEditor(&host);

  explicit EditorFixture(const char* text) {
    host.resize(600, 400);
    editor->setGeometry(0, 0, 600, 400);
    editor->LoadUtf8Text(text);
    host.show();
    Settle();
  }
  // The editor reports caret moves when it updates its view, after events.
  void Settle() { QTest::qWait(20); }
  void SetCaret(int line, int index) {
    editor->setCursorPosition(line, index);
    Settle();
  }
  void Type(const char* text) {
    QTest::keyClicks(editor, QString::fromUtf8(text));
    Settle();
  }
  // The colour of the line-number margin's left part on a 0-based line.
  QColor NumberMarginColour(int line) {
    const QImage image = editor->grab().toImage();
    const int height = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    return image.pixelColor(TCodeEditor::kBreakpointZoneWidth + 2, line * height + 1);
  }
};

TEST(CodeEditorCaretLine, TrailingBlanksGoWhenTheCaretLeavesTheLine) {
  EditorFixture f("a\nb\n");
  f.SetCaret(0, 1);
  f.Type("x   ");
  EXPECT_EQ(f.editor->Utf8Text(), "ax   \nb\n") << "kept while the caret is on the line";
  f.SetCaret(1, 1);
  EXPECT_EQ(f.editor->Utf8Text(), "ax\nb\n");
  // Enter at the end of blanks: the line left behind loses them.
  f.Type("c  ");
  QTest::keyClick(f.editor, Qt::Key_Return);
  f.Settle();
  EXPECT_EQ(f.editor->Utf8Text(), "ax\nbc\n\n");
  // Lines the user did not type on keep their blanks.
  f.editor->LoadUtf8Text("p  \nq\n");
  f.SetCaret(0, 3);
  f.SetCaret(1, 0);
  EXPECT_EQ(f.editor->Utf8Text(), "p  \nq\n");
}

TEST(CodeEditorCaretLine, UndoBringsTheBlanksBackAndAStringKeepsThem) {
  EditorFixture f("a\nb\n");
  f.SetCaret(0, 1);
  f.Type("  ");
  f.SetCaret(1, 0);
  ASSERT_EQ(f.editor->Utf8Text(), "a\nb\n");
  f.editor->undo();
  f.Settle();
  EXPECT_EQ(f.editor->Utf8Text(), "a  \nb\n");
  f.SetCaret(1, 1);
  EXPECT_EQ(f.editor->Utf8Text(), "a  \nb\n") << "an undo is no typing";

  EditorFixture source("var s = \"a\nb\"\n");
  source.editor->UseZorvLexer();
  source.SetCaret(0, 10);
  source.Type("  ");
  source.SetCaret(1, 0);
  EXPECT_EQ(source.editor->Utf8Text(), "var s = \"a  \nb\"\n") << "the blanks are the string's";
}

TEST(CodeEditorCaretLine, TheCaretLinesNumberHasItsOwnColours) {
  EditorFixture f("one\ntwo\nthree\n");
  f.SetCaret(1, 0);
  EXPECT_EQ(f.editor->CurrentNumberLine(), 1);
  EXPECT_EQ(f.editor->MarkerLines(TCodeEditor::CurrentLineNumberMarker), std::vector<int32_t>{2});
  EXPECT_EQ(f.NumberMarginColour(1), QColor(0x50, 0x50, 0x50));
  EXPECT_EQ(f.NumberMarginColour(0), QColor(0x28, 0x28, 0x28));
  f.SetCaret(2, 1);
  EXPECT_EQ(f.editor->MarkerLines(TCodeEditor::CurrentLineNumberMarker), std::vector<int32_t>{3});
  EXPECT_EQ(f.NumberMarginColour(2), QColor(0x50, 0x50, 0x50));
  EXPECT_EQ(f.NumberMarginColour(1), QColor(0x28, 0x28, 0x28));
}

}  // namespace
