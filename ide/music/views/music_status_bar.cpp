/*
 * Paints the music editor's status bar from scratch on every paint event, taking a fresh content
 * snapshot from the source callback each time: status text at the left, five level meters, and
 * validation text right-aligned. paintEvent, MeterRect and ElidedText share the same layout
 * arithmetic. The left text is cut to end 24 pixels before the meter block starts at x0, and the
 * validation text gets a fixed 170 pixels at the right. Nothing is cached between repaints.
 */
#include "ide/music/views/music_status_bar.h"
#include "ide/icons/colours.h"

#include <QPainter>

#include <algorithm>

namespace {

QFont BarFont() {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPointSize(9);
  return font;
}

QFont MeterFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(7);
  return font;
}

}  // namespace

TMusicStatusBar::TMusicStatusBar(std::function<TStatusBarContent()> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  // The fixed 36-pixel height is shared between the meters and their labels: MeterRect ends each
  // meter one meter-font line plus one pixel above the bottom, leaving room for the CH0..NSE
  // label.
  setFixedHeight(36);
}

QString TMusicStatusBar::ElidedText(const QString& text, int width) const {
  const QFontMetrics metrics(BarFont());
  // Text that already fits is returned unchanged, without an ellipsis.
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis = QStringLiteral("…");
  QString cut = text;
  while (cut.size() > 4 && metrics.horizontalAdvance(cut + ellipsis) > width) cut.chop(1);
  return cut + ellipsis;
}

QRect TMusicStatusBar::MeterRect(int index) const {
  const int w = width();
  // Meters start 394 pixels from the right edge, but never left of 12. For a width of 800: x0 =
  // 406, meterWidth = (800 - 194 - 406 - 24) / 5 = 35, and the five meters sit 41 pixels apart,
  // ending at 604.
  const int x0 = std::max(w - 394, 12);
  const int meterWidth = std::max((w - 194 - x0 - 24) / 5, 12);
  const int bottom = height() - QFontMetrics(MeterFont()).height() - 1;
  const int left = x0 + index * (meterWidth + 6);
  return QRect(QPoint(left, 2), QPoint(left + meterWidth - 1, bottom - 1));
}

void TMusicStatusBar::paintEvent(QPaintEvent*) {
  // With no source the bar paints default content: empty texts, the default validation colour, and
  // all levels zero.
  const TStatusBarContent content = source_ ? source_() : TStatusBarContent{};
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(rect(), QColor(0x32, 0x28, 0x1F));
  const int x0 = std::max(w - 394, 12);
  painter.setFont(BarFont());
  const QFontMetrics metrics(painter.font());
  const int textTop = (h - metrics.height()) / 2;
  painter.setPen(QColor(0xB5, 0xC8, 0xDA));
  painter.drawText(12, textTop + metrics.ascent(), ElidedText(content.Status, x0 - 24));

  static const char* const kNames[5] = {"CH0", "CH1", "CH2", "CH3", "NSE"};
  for (int i = 0; i < 5; i++) {
    const QRect meter = MeterRect(i);
    painter.fillRect(meter, QColor(0x19, 0x14, 0x0F));
    // Levels are clamped to 0..255 and scaled to the meter's inner height. With a bottom of 24,
    // level 128 gives 128 * 22 / 255 = 11 pixels. Any nonzero level shows at least one pixel, and
    // level 0 draws no bar.
    const int level = std::clamp(content.Levels[static_cast<size_t>(i)], 0, 255);
    if (level > 0) {
      const int bottom = meter.bottom() + 1;
      const int barHeight = std::max(level * (bottom - 2) / 255, 1);
      // Above 216 the bar is red, above 152 yellow, otherwise green.
      const QColor colour = level > 216 ? QColor(0xE8, 0x5F, 0x5F) : level > 152 ? QColor(0xFF, 0xE0, 0x66)
                                                                                  : QColor(0x66, 0xFF, 0x66);
      painter.fillRect(QRect(QPoint(meter.left() + 1, bottom - barHeight), QPoint(meter.right() - 1, bottom - 1)),
                       colour);
    }
    painter.setFont(MeterFont());
    painter.setPen(QColor(0xB5, 0xA8, 0x9A));
    painter.drawText(QRect(meter.left(), meter.bottom() + 1, meter.width(), h - meter.bottom() - 1),
                     Qt::AlignHCenter | Qt::AlignTop, QLatin1String(kNames[i]));
  }

  painter.setFont(BarFont());
  painter.setPen(RgbColour(content.ValidationColor));
  const QString validation = ElidedText(content.Validation, 170);
  // The validation text ends 12 pixels from the right edge. Its width is measured with the bar
  // font metrics taken before the meter font was set, matching the font restored just above.
  painter.drawText(w - 12 - metrics.horizontalAdvance(validation), textTop + metrics.ascent(), validation);
}
