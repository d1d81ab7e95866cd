// The wrapping label on its own: its lines break at word boundaries and,
// where one word alone is wider than the label, inside that word; no line is
// wider than the label, its height for a width holds its lines, and it
// paints each of them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTextLayout>

#include <memory>

#include "ide/widgets/wrapping_label.h"
#include "screen_fit_checks.h"

namespace wrapping_label_test {

// Narrower than the profile id, wider than any other word below.
constexpr int kWidth = 120;
constexpr int kWide = 2000;

struct Case {
  const char* name;
  const char* text;
  bool wraps;  // at kWidth
};

const Case kCases[] = {
    {"short text", "Chip: ESP32", false},
    {"one long word", "default-esp32-20261216165751697-9F9A", true},
    {"words and a long word", "Profile ID: default-esp32-20261216165751697-9F9A | Chip: ESP32 | Last COM: None", true},
};

TEST(WrappingLabel, NoLineIsWiderThanTheLabel) {
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    WrappingLabel label(QString::fromUtf8(test.text));
    EXPECT_EQ(label.heightForWidth(kWidth) > label.heightForWidth(kWide), test.wraps);
    // At its least width too, each line holds what fits of the text.
    for (const int width : {kWidth, label.minimumSizeHint().width()}) {
      SCOPED_TRACE(width);
      label.resize(width, label.heightForWidth(width));
      const QStringList wider = WiderLines(label);
      EXPECT_TRUE(wider.isEmpty()) << wider.join(QStringLiteral("; ")).toStdString();
      const QRect room = LabelTextRect(label);
      const std::unique_ptr<QTextLayout> lines = WrappedLines(label, room.width());
      EXPECT_GE(room.height(), lines->boundingRect().height());
      // A word that fits a line is never broken.
      int start = 0;
      for (const QString& word : label.text().split(QLatin1Char(' '))) {
        const int end = start + static_cast<int>(word.size()) - 1;
        if (label.fontMetrics().horizontalAdvance(word) <= room.width()) {
          EXPECT_EQ(lines->lineForTextPosition(start).lineNumber(), lines->lineForTextPosition(end).lineNumber())
              << word.toStdString();
        }
        start = end + 2;
      }
    }
  }
}

// Dark text on white, each line of the layout shows ink across its middle.
TEST(WrappingLabel, PaintsEveryLine) {
  WrappingLabel label(QString::fromUtf8(kCases[2].text));
  QPalette colors = label.palette();
  colors.setColor(QPalette::Window, Qt::white);
  colors.setColor(QPalette::WindowText, Qt::black);
  label.setPalette(colors);
  label.setAutoFillBackground(true);
  label.resize(kWidth, label.heightForWidth(kWidth));
  const QImage picture = label.grab().toImage();
  const std::unique_ptr<QTextLayout> lines = WrappedLines(label, LabelTextRect(label).width());
  ASSERT_GT(lines->lineCount(), 2);
  for (int index = 0; index < lines->lineCount(); ++index) {
    const QTextLine line = lines->lineAt(index);
    const int top = LabelTextRect(label).top() + static_cast<int>(line.y() + line.height() / 4);
    const int bottom = LabelTextRect(label).top() + static_cast<int>(line.y() + line.height() * 3 / 4);
    int ink = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(ink, 0) << "line " << index << " rows " << top << ".." << bottom << " of " << picture.height();
  }
}

}  // namespace wrapping_label_test
