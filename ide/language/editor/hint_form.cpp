/*
 * Draws and sizes the hint window's text, which is kept as styled runs grouped into lines by each
 * run's NewLine flag. `Lines` does the grouping for painting, line counting and width measuring,
 * so all three agree on where lines break. `FitToLines` or `FitToText` stores the line height that
 * `paintEvent` uses; before either runs, the regular font's height is used. The window hides
 * itself when the application is deactivated, when the owner window moves, is resized or is
 * hidden, and on Escape.
 */
#include "ide/language/editor/hint_form.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kBackground(0x33, 0x27, 0x22);
const QColor kFrame(0x3F, 0x3F, 0x3F);
constexpr int kFrameWidth = 2;
constexpr int kTextLeft = 10;  // frame, then the text's own spacing
constexpr int kTextTop = 3;

// Only the low 24 bits are used, so anything in the top byte is ignored: 0xFF336699 paints as
// 0x336699.
QColor RunColour(uint32_t rgb) { return QColor::fromRgb(rgb & 0xFFFFFF); }

// The runs split into lines (a run that starts a new line opens one).
std::vector<std::vector<const TStyledRun*>> Lines(const TStyledText& text) {
  // The first run always opens a line, even without NewLine, and an empty text gives no lines. For
  // example, runs A, B (NewLine), C become [[A], [B, C]].
  std::vector<std::vector<const TStyledRun*>> lines;
  for (const TStyledRun& run : text) {
    if (lines.empty() || run.NewLine) lines.emplace_back();
    lines.back().push_back(&run);
  }
  return lines;
}

}  // namespace

TFormHint::TFormHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("FormHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
  resize(479, 24);
  // Above every window: not above other programs.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) hide();
  });
}

QFont TFormHint::TextFont(bool bold) const {
  QFont font;
  font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(16);
  font.setBold(bold);
  return font;
}

void TFormHint::SetText(TStyledText text) {
  text_ = std::move(text);
  update();
}

void TFormHint::Clear() { SetText({}); }

void TFormHint::AppendStyled(const std::string& text, bool bold, uint32_t colour, bool newLine) {
  // An empty run is dropped unless it breaks a line after existing text, so a newline-only run can
  // open an empty line. A newline asked for on an empty text is ignored, because the first run
  // opens a line anyway.
  if (text.empty() && !(newLine && !text_.empty())) return;
  text_.push_back({text, colour, bold, newLine && !text_.empty()});
  update();
}

int TFormHint::LineCount() const { return static_cast<int>(Lines(text_).size()); }

int TFormHint::LineHeight() const {
  // Before any Fit call, lineHeight_ is 0 and the regular font's own height is used instead.
  return lineHeight_ > 0 ? lineHeight_ : QFontMetrics(TextFont(false)).height();
}

void TFormHint::FitToLines() {
  const QFontMetrics metrics(TextFont(true));
  // Widths are measured in the bold font, so a line containing bold runs is not underestimated;
  // the 2 pixels of extra height space out the lines.
  lineHeight_ = metrics.height() + 2;
  int width = 0;
  for (const auto& line : Lines(text_)) {
    QString plain;
    for (const TStyledRun* run : line) plain += QString::fromStdString(run->Text);
    width = std::max(width, metrics.horizontalAdvance(plain));
  }
  // An empty text still gets one line's height, so the window never collapses to the margins
  // alone.
  const int height = lineHeight_ * std::max(1, LineCount());
  resize(width + 18, height + 8);
}

void TFormHint::FitToText() {
  QString plain = QString::fromStdString(PlainText(text_));
  const QSize size = MeasureText(plain);
  // The whole text is measured as one line, with no splitting at line breaks; the padded height
  // becomes the line height that paintEvent centres the text in.
  lineHeight_ = size.height();
  resize(size.width() + 14, size.height() + 6);
}

QSize TFormHint::MeasureText(const QString& text) const {
  const QFontMetrics metrics(TextFont(false));
  const int base = metrics.height();
  // For example, a base height of 19 adds nearbyint(6.65) = 7, giving 26.
  return {metrics.horizontalAdvance(text), base + static_cast<int>(std::nearbyint(base * 0.35))};
}

void TFormHint::ShowAt(QPoint topLeft) {
  move(topLeft);
  show();
  raise();
}

void TFormHint::SetOwnerWindow(QWidget* window) {
  // Re-setting the same window returns early, so the event filter is never installed twice.
  if (window == owner_) return;
  if (owner_) owner_->removeEventFilter(this);
  owner_ = window;
  if (!owner_) return;
  owner_->installEventFilter(this);
  // Where windows cannot be placed freely, a hint needs its parent window.
  if (QWindow* parent = owner_->windowHandle()) {
    // winId() forces the native window to be created, so that windowHandle() exists and can take
    // the transient parent.
    winId();
    if (windowHandle()) windowHandle()->setTransientParent(parent);
  }
}

bool TFormHint::eventFilter(QObject* watched, QEvent* event) {
  // The owner's events are only observed: the base result is returned, so the owner still handles
  // its move, resize or hide itself.
  if (watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Hide))
    hide();
  return QWidget::eventFilter(watched, event);
}

void TFormHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole rectangle is filled with the frame colour, then the background is painted inset by
  // kFrameWidth on every side, which leaves a 2-pixel border.
  painter.fillRect(rect(), kFrame);
  painter.fillRect(rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth), kBackground);
  const int lineHeight = LineHeight();
  int top = kTextTop;
  for (const auto& line : Lines(text_)) {
    int x = kTextLeft;
    for (const TStyledRun* run : line) {
      const QFont font = TextFont(run->Bold);
      const QString text = QString::fromStdString(run->Text);
      painter.setFont(font);
      painter.setPen(RunColour(run->Color));
      // Each run is drawn from x to the widget's right edge and vertically centred in the line
      // height. x then advances by the run's width in its own font, so a bold run pushes the
      // following runs further right.
      painter.drawText(QRect(x, top, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
      x += QFontMetrics(font).horizontalAdvance(text);
    }
    top += lineHeight;
  }
}

void TFormHint::keyPressEvent(QKeyEvent* event) {
  // Keys other than Escape go to QWidget's default handling.
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  hide();
  // The window is hidden before onEscape runs, so the callback can hand the focus back without the
  // hint still showing.
  if (onEscape) onEscape();
  event->accept();
}
