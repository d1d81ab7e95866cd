/*
 * Draws a reduced picture of the attached editor's text: each non-blank byte of a line becomes a
 * block charWidth_ wide and lineHeight_ high, in its lexer style's foreground colour. The picture
 * is cached in buffer_ from firstLine_ down. Text changes mark it stale and a 150 ms single-shot
 * timer redraws it, and paintEvent redraws it when it is stale or has the wrong size. Each paint
 * adds the editor's visible lines, brighter, in a framed band, then the caret line and the
 * breakpoint and error marks. Clicks, drags and the wheel scroll the editor, and scrolling in the
 * editor moves firstLine_ through FollowEditor.
 */
#include "ide/language/editor/code_minimap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "ide/language/core/editing/editor_marks.h"
#include "ide/language/editor/code_editor.h"
#include "ide/icons/colours.h"

namespace {

// Used when there is no editor or lexer, or when a style lies outside 0 to 255.
constexpr uint32_t kPlainColour = 0xA0A0A0;

}  // namespace

TCodeMinimap::TCodeMinimap(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kWidth);
  setCursor(Qt::ArrowCursor);
  // paintEvent paints either the buffer or a background fill over the whole rect, so Qt need not
  // erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(150);
  // The timer merges bursts of textChanged into one redraw. While the minimap is hidden,
  // needsRebuild_ stays set for the next paint.
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    refreshTimer_.stop();
    if (isVisible() && needsRebuild_) {
      RedrawBuffer();
      needsRebuild_ = false;
      update();
    }
  });
}

TCodeMinimap::~TCodeMinimap() { Detach(); }

void TCodeMinimap::SetEditor(TCodeEditor* editor) {
  // Passing the same editor again does nothing. Null only detaches the old editor.
  if (editor == editor_) return;
  Detach();
  if (editor == nullptr) return;
  editor_ = editor;
  connections_.push_back(connect(editor, &QsciScintilla::textChanged, this, &TCodeMinimap::TextChanged));
  connections_.push_back(connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, &TCodeMinimap::EditorUpdated));
  // On destruction Qt drops the sender's connections itself, so they are only forgotten here, and
  // editor_ is nulled so no later call reaches the dead editor.
  connections_.push_back(connect(editor, &QObject::destroyed, this, [this] {
    connections_.clear();
    editor_ = nullptr;
  }));
  // lastTopLine_ is recorded so that EditorUpdated can notice the next scroll.
  firstLine_ = 1;
  lastTopLine_ = editor->TopLine();
  Rebuild();
}

void TCodeMinimap::Detach() {
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  editor_ = nullptr;
  refreshTimer_.stop();
  needsRebuild_ = true;
  update();
}

void TCodeMinimap::Rebuild() {
  // Redraws at once and cancels any pending timer redraw.
  needsRebuild_ = true;
  refreshTimer_.stop();
  RedrawBuffer();
  needsRebuild_ = false;
  update();
}

void TCodeMinimap::SetErrorLines(const std::vector<int32_t>& lines) {
  // Marks only need a repaint; the buffer is left untouched.
  errorLines_ = DistinctLines(lines);
  update();
}

void TCodeMinimap::SetBreakpointLines(const std::vector<int32_t>& lines) {
  breakpointLines_ = DistinctLines(lines);
  update();
}

void TCodeMinimap::TextChanged() {
  needsRebuild_ = true;
  if (isVisible()) refreshTimer_.start();
}

void TCodeMinimap::EditorUpdated(int updated) {
  if (!isVisible()) {
    needsRebuild_ = true;
    return;
  }
  // Comparing with lastTopLine_ also catches a scroll made while the minimap was hidden, since
  // hidden updates never refresh lastTopLine_.
  if ((updated & QsciScintillaBase::SC_UPDATE_V_SCROLL) != 0 || editor_->TopLine() != lastTopLine_) {
    FollowEditor();
    update();
  }
  // Selection and content updates only repaint the overlays over the cached buffer.
  if ((updated & (QsciScintillaBase::SC_UPDATE_SELECTION | QsciScintillaBase::SC_UPDATE_CONTENT)) != 0) update();
}

void TCodeMinimap::FollowEditor() {
  if (editor_ == nullptr) return;
  lastTopLine_ = editor_->TopLine();
  // The buffer starts at firstLine_, so only a change of it makes the buffer stale.
  int first = FollowFirstLine(Metrics(), firstLine_, lastTopLine_, editor_->VisibleLineCount());
  if (first != firstLine_) {
    firstLine_ = first;
    needsRebuild_ = true;
  }
}

uint32_t TCodeMinimap::StyleColour(int style) {
  if (editor_ == nullptr || editor_->lexer() == nullptr) return kPlainColour;
  if (style < 0 || style > 255) return kPlainColour;
  // The cache has one slot per style, with -1 meaning not asked yet. RedrawBuffer clears it, so
  // lexer colour changes show after the next redraw.
  if (styleColours_.empty()) styleColours_.assign(256, -1);
  if (styleColours_[style] < 0) {
    // Scintilla answers colours as 0xBBGGRR.
    auto bgr = static_cast<uint32_t>(editor_->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style));
    // For example, 0x3366CC swaps to 0xCC6633 (red CC, green 66, blue 33).
    styleColours_[style] = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  }
  return static_cast<uint32_t>(styleColours_[style]);
}

void TCodeMinimap::DrawLine(QImage& image, int line, int y, double t) {
  std::string text = editor_->Line(line);
  if (text.empty()) return;
  // Lines are 1-based here, but SCI_POSITIONFROMLINE is 0-based. Byte k's style is read at
  // lineStart + k.
  long lineStart = editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  // For example, a width of 120 with charWidth_ 2 draws at most 60 bytes of the line.
  int maxColumns = std::max(1, width() / std::max(1, charWidth_));
  int count = std::min(static_cast<int>(text.size()), maxColumns);
  int lineHeight = std::max(1, lineHeight_);
  int cell = std::max(1, charWidth_);
  for (int k = 0; k < count; ++k) {
    int x = k * cell;
    if (x >= image.width()) break;
    // Blank bytes keep the background. Each byte of a multi-byte UTF-8 character gets its own
    // cell.
    if (text[k] == ' ' || text[k] == '\t') continue;
    int style = static_cast<int>(
        editor_->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(lineStart + k)));
    uint32_t colour = StyleColour(style);
    // The buffer passes t = 0.35 and the visible band 0.8.
    if (t < 1) colour = BlendColour(colour, BackgroundColor, t);
    QRgb pixel = 0xFF000000u | colour;
    for (int row = y; row < std::min(image.height(), y + lineHeight); ++row) {
      auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int col = x; col < std::min(image.width(), x + cell); ++col) pixels[col] = pixel;
    }
  }
}

void TCodeMinimap::RedrawBuffer() {
  // With no editor or a zero size, the old buffer stays as it is.
  if (editor_ == nullptr || width() <= 0 || height() <= 0) return;
  styleColours_.clear();
  buffer_ = QImage(size(), QImage::Format_RGB32);
  buffer_.fill(RgbColour(BackgroundColor));
  int rows = Metrics().Rows();
  int last = std::min(editor_->Count(), firstLine_ + rows - 1);
  int lineHeight = std::max(1, lineHeight_);
  for (int line = firstLine_, y = 0; line <= last && y < height(); ++line, y += lineHeight) {
    DrawLine(buffer_, line, y, 0.35);
  }
}

void TCodeMinimap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With no editor or no text, only the background is painted, with no marks.
  if (editor_ == nullptr || editor_->length() == 0) {
    painter.fillRect(rect(), RgbColour(BackgroundColor));
    return;
  }
  // A resize or the first paint leaves the buffer at another size, which forces a redraw.
  if (buffer_.size() != size()) needsRebuild_ = true;
  if (needsRebuild_) {
    RedrawBuffer();
    needsRebuild_ = false;
  }
  if (buffer_.width() > 0 && buffer_.height() > 0) painter.drawImage(0, 0, buffer_);

  TMinimapMetrics metrics = Metrics();
  int lineHeight = metrics.EffectiveLineHeight();
  int top = editor_->TopLine();
  int visible = editor_->VisibleLineCount();
  TMinimapBand band = ViewportBand(metrics, firstLine_, top, visible);
  if (band.Visible()) {
    // The visible lines again, brighter, over a cleared band.
    QImage bright(width(), band.Y1 - band.Y0, QImage::Format_RGB32);
    bright.fill(RgbColour(BackgroundColor));
    int last = std::min(top + visible - 1, editor_->Count());
    for (int line = top; line <= last; ++line) {
      // The row is relative to the band's top, because the band image is drawn at band.Y0.
      int y = (line - firstLine_) * lineHeight - band.Y0;
      if (y < 0 || y >= bright.height()) continue;
      DrawLine(bright, line, y, 0.8);
    }
    painter.drawImage(0, band.Y0, bright);
    painter.setPen(RgbColour(ViewportFrameColor));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, band.Y0, width() - 1, band.Y1 - band.Y0 - 1);
    painter.fillRect(1, band.Y0, 2, band.Y1 - band.Y0, RgbColour(ViewportBarColor));
  }
  // Caret() is (column, line), so Y is the 1-based line. Its row is outlined by one-pixel lines at
  // the top and bottom.
  int caretY = (editor_->Caret().Y - firstLine_) * lineHeight;
  if (caretY >= 0 && caretY < height()) {
    painter.fillRect(0, caretY, width(), 1, RgbColour(ViewportBarColor));
    if (lineHeight > 1) painter.fillRect(0, caretY + lineHeight - 1, width(), 1, RgbColour(ViewportBarColor));
  }
  int markHeight = MarkHeight(metrics);
  auto drawMarks = [&](const std::vector<int32_t>& lines, uint32_t colour) {
    for (int32_t line : lines) {
      int y = MarkRowY(metrics, firstLine_, line);
      // A negative row means the mark lies off the map. The mark's height is cut at the widget's
      // bottom.
      if (y >= 0) painter.fillRect(0, y, width(), std::min(height(), y + markHeight) - y, RgbColour(colour));
    }
  };
  drawMarks(breakpointLines_, BreakpointColor);
  // Errors are drawn after breakpoints, so on a shared line the error colour covers the
  // breakpoint's.
  drawMarks(errorLines_, ErrorColor);
}

void TCodeMinimap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (editor_ != nullptr) Rebuild();
}

// Centres the line in the editor and puts an empty selection at its start. Callers check editor_
// first.
void TCodeMinimap::JumpToLine(int line) {
  int count = editor_->Count();
  int visible = editor_->VisibleLineCount();
  editor_->SetTopLine(CentredTopLine(line, count, visible));
  long position = editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
  editor_->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
}

void TCodeMinimap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || editor_ == nullptr) return;
  int y = event->position().toPoint().y();
  // Later moves are measured from this press's y and top line, so a drag scrolls relative to where
  // it began.
  dragging_ = true;
  dragStartY_ = y;
  dragStartTopLine_ = editor_->TopLine();
  JumpToLine(LineAtY(Metrics(), firstLine_, y, editor_->Count()));
}

void TCodeMinimap::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || editor_ == nullptr) return;
  int y = event->position().toPoint().y();
  editor_->SetTopLine(
      DraggedTopLine(Metrics(), dragStartTopLine_, dragStartY_, y, editor_->Count(), editor_->VisibleLineCount()));
}

// Any released button ends the drag.
void TCodeMinimap::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TCodeMinimap::wheelEvent(QWheelEvent* event) {
  if (editor_ == nullptr) {
    // An ignored event propagates to the parent widget.
    event->ignore();
    return;
  }
  editor_->SetTopLine(
      WheelTopLine(editor_->TopLine(), event->angleDelta().y(), editor_->Count(), editor_->VisibleLineCount()));
  event->accept();
}
