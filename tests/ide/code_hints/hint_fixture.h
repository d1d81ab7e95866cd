// A shown window with one code editor over a one-file project that has been
// analysed, as the completion popup and the hint windows find it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <string>

#include "ide/language/core/analysis/memory_project.h"
#include "ide/language/editor/code_editor.h"

struct HintFixture {
  TMemoryProject project;
  TMemoryCodeFile& file;
  QWidget host;
  TCodeEditor* editor = new TCodeEditor(&host);

  explicit HintFixture(const std::string& text) : file(project.AddFile("Code/main.zrv", text)) {
    project.AnalyzeAll();
    host.setGeometry(40, 160, 700, 400);
    editor->setGeometry(0, 0, 700, 400);
    editor->LoadUtf8Text(text);
    host.show();
    host.activateWindow();
    editor->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    Settle();
  }
  // The editor reports caret moves when it updates its view, after events.
  static void Settle() { QTest::qWait(20); }
  void SetCaret(int line, int column) {
    editor->SetCaret(line, column);
    Settle();
  }
  // The global point of the top-left corner of a 1-based place's cell.
  QPoint CellOf(int line, int column) const {
    const long offset = editor->PositionOf(line, column);
    const QPoint cell(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, offset)),
                      static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, offset)));
    return editor->viewport()->mapToGlobal(cell);
  }
  int LineHeight() const { return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)); }
};

// Whether some pixel of the area is within a few steps of the colour (text
// is drawn smoothed, its stems keep the colour).
inline bool HasColour(const QImage& image, const QRect& area, QColor colour, int tolerance = 12) {
  const QRect box = area.intersected(image.rect());
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance &&
          std::abs(pixel.blue() - colour.blue()) <= tolerance)
        return true;
    }
  return false;
}
