// The image editor's costs on a 4,096 x 4,096 image, each beside a reference
// measured in the same run, with the goal it is held to:
//  - a flood fill of the whole image (goal 100 ms), against QImage::fill, and
//    the same fill as a history step that keeps the image's pixels;
//  - a repaint of a 1,400 x 900 view at zoom 0.25, 1, 8 and 32 (goal 5 ms),
//    against one QPainter::drawImage of the view's part at zoom 1;
//  - a pencil click: history step, stamp and repaint (goal 16 ms);
//  - a pencil drag at brush size 64 in 40-pixel moves, each move with its
//    repaint (goal 16 ms a move).
// Figures are medians. Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "ide/editors/core/image_document.h"
#include "ide/editors/core/pixel_tools.h"
#include "ide/editors/views/image_canvas.h"

namespace {

constexpr int kSide = 4096;
constexpr QSize kView(1400, 900);

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The median time of runs of work, each after its (untimed) preparation.
double median(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    const auto start = Clock::now();
    work();
    times.push_back(milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int failures = 0;

// A goal of 0: the figure is shown for information only.
void report(const char* what, double figure, const char* referenceName, double reference, double goal) {
  std::printf("%-44s %8.2f ms   %s %7.2f ms (x%.1f)", what, figure, referenceName, reference,
              reference > 0 ? figure / reference : 0.0);
  if (goal > 0) {
    const bool met = figure <= goal;
    if (!met) ++failures;
    std::printf("   goal <= %g ms %s", goal, met ? "met" : "MISSED");
  }
  std::printf("\n");
}

void send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

// Paints what is waiting to be painted now.
void flushPaint() { QApplication::processEvents(); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  TImageEditorFinalDocument document;
  if (!document.NewImage(kSide, kSide, 0xFFFFFFFF)) return 1;
  // Some structure, so the view shows more than one colour.
  for (int y = 0; y < kSide; y += 64) {
    DrawBrushLine(document.Bitmap(), {0, y}, {kSide - 1, kSide - 1 - y}, 3, 0xFF2060C0);
  }
  std::printf("Image editor, %d x %d image, view %d x %d\n", kSide, kSide, kView.width(), kView.height());

  // 1. Flood fill of the whole (uniform) image.
  {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFF);
    const double reference = median(7, nullptr, [&] { image.fill(0xFFFFFFFF); });
    bool red = false;
    const double fill = median(7, nullptr, [&] {
      red = !red;
      FloodFill(image, {kSide / 2, kSide / 2}, red ? 0xFFFF0000 : 0xFFFFFFFF);
    });
    report("fill of the whole image", fill, "QImage::fill", reference, 100);
    TImageEditorFinalDocument filled(nullptr);
    filled.NewImage(kSide, kSide, 0xFFFFFFFF);
    bool green = false;
    const double step = median(5, nullptr, [&] {
      green = !green;
      filled.PushDrawingUndo("Fill");
      FloodFill(filled.Bitmap(), {1, 1}, green ? 0xFF00FF00 : 0xFFFFFFFF, filled.UndoCover());
    });
    // Mostly the first touch of the 64 MiB the step keeps.
    report("  the same as a history step of its own", step, "QImage::fill", reference, 0);
  }

  // 2. Repaints of the view at four zooms.
  TImageEditorFinalCanvas* canvas = new TImageEditorFinalCanvas;
  canvas->SetDocument(&document);
  QScrollArea area;
  area.setWidget(canvas);
  area.setFrameShape(QFrame::NoFrame);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.resize(kView);
  area.show();
  flushPaint();
  {
    QImage target(kView, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const QRect part(QPoint(kSide / 2 - kView.width() / 2, kSide / 2 - kView.height() / 2), kView);
    const double reference = median(21, nullptr, [&] { painter.drawImage(QPoint(0, 0), document.Bitmap(), part); });
    for (double zoom : {0.25, 1.0, 8.0, 32.0}) {
      document.SetZoom(zoom);
      flushPaint();
      area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2);
      area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
      flushPaint();
      const double repaint = median(21, nullptr, [&] { canvas->repaint(); });
      char what[64];
      std::snprintf(what, sizeof what, "repaint of the view at zoom %g", zoom);
      report(what, repaint, "drawImage of the view", reference, 5);
    }

    // 3. A pencil click at zoom 1, with its step and repaint.
    document.SetZoom(1.0);
    flushPaint();
    int click = 0;
    const double pencil = median(21, nullptr, [&] {
      const QPoint at(area.horizontalScrollBar()->value() + 100 + 37 * click,
                      area.verticalScrollBar()->value() + 100 + 23 * click);
      ++click;
      send(*canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
      send(*canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
      flushPaint();
    });
    report("pencil click (step, stamp, repaint)", pencil, "drawImage of the view", reference, 16);

    // 4. A drag at brush size 64 in 40-pixel moves.
    document.SetBrushSize(64);
    QPoint at(area.horizontalScrollBar()->value() + 100, area.verticalScrollBar()->value() + 100);
    send(*canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    flushPaint();
    int move = 0;
    const double drag = median(31, nullptr, [&] {
      at += QPoint(move % 2 == 0 ? 40 : 0, move % 2 == 0 ? 0 : 40);
      if (at.x() > area.horizontalScrollBar()->value() + kView.width() - 100) at.setX(area.horizontalScrollBar()->value() + 100);
      if (at.y() > area.verticalScrollBar()->value() + kView.height() - 100) at.setY(area.verticalScrollBar()->value() + 100);
      ++move;
      send(*canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
      flushPaint();
    });
    send(*canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    report("pencil drag at brush 64, per 40-pixel move", drag, "drawImage of the view", reference, 16);
  }
  std::printf("%s\n", failures == 0 ? "all goals met" : "some goals missed");
  return 0;
}
