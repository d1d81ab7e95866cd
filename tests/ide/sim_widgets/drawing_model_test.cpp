// What every simulator widget shares: the cached image is rendered only when
// something changed, and any size, however small, draws without trouble.
#include <gtest/gtest.h>

#include <QFont>

#include <functional>
#include <memory>
#include <vector>

#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/oscilloscope.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "widget_probe.h"

namespace {

// Builds a fresh instance of each of the seven widget types on every call, so the resizes and font
// changes from one loop never reach the next.
std::vector<std::unique_ptr<TSimWidget>> EveryWidget() {
  std::vector<std::unique_ptr<TSimWidget>> widgets;
  widgets.push_back(std::make_unique<TPushButton>());
  widgets.push_back(std::make_unique<TPotentiometer>());
  widgets.push_back(std::make_unique<TPhotoTransistor>());
  widgets.push_back(std::make_unique<TLedIndicator>());
  widgets.push_back(std::make_unique<TWS2812Display>());
  widgets.push_back(std::make_unique<TSignalGenerator>());
  widgets.push_back(std::make_unique<TOscilloscope>());
  return widgets;
}

// RenderCount rises only when the cached image is rebuilt. Three grabs with nothing changed share
// one render, while a font change and a resize each add exactly one.
TEST(SimDrawingModel, RendersOnlyWhenInvalid) {
  for (const auto& widget : EveryWidget()) {
    const char* name = widget->metaObject()->className();
    Grab(*widget);
    const int renders = widget->RenderCount();
    Grab(*widget);
    Grab(*widget);
    EXPECT_EQ(widget->RenderCount(), renders) << name << ": a repaint copies the image";
    QFont font = widget->font();
    font.setPointSize(font.pointSize() + 3);
    widget->setFont(font);
    Grab(*widget);
    EXPECT_EQ(widget->RenderCount(), renders + 1) << name << ": a font change";
    widget->resize(widget->width() + 10, widget->height());
    Grab(*widget);
    EXPECT_EQ(widget->RenderCount(), renders + 2) << name << ": a resize";
  }
  // The knob starts at position 0, so setting 0 again and setting its own knob colour must leave
  // the cache valid. Moving to 10 must invalidate it once.
  TPotentiometer knob;
  Grab(knob);
  const int renders = knob.RenderCount();
  knob.SetPosition(0);  // unchanged
  knob.SetKnobColor(knob.KnobColor());
  Grab(knob);
  EXPECT_EQ(knob.RenderCount(), renders);
  knob.SetPosition(10);
  Grab(knob);
  EXPECT_EQ(knob.RenderCount(), renders + 1);
}

// RenderedImage is read without showing the widget. A 0 x 0 size still yields a 1 x 1 image, and
// every other size, however thin, gives an image of exactly that size.
TEST(SimDrawingModel, TinySizesDrawOnlyWhatFits) {
  for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(5, 5), QSize(12, 3), QSize(3, 40)}) {
    for (const auto& widget : EveryWidget()) {
      widget->resize(size);
      const QImage& image = widget->RenderedImage();
      EXPECT_EQ(image.size(), size.expandedTo(QSize(1, 1))) << widget->metaObject()->className();
    }
  }
}

// Pixel (0,0) must match the parent's Window colour with no tolerance. A later change to the
// parent's palette must show in the next grab rather than leaving the old cached background.
TEST(SimDrawingModel, PaintsOverTheParentsColour) {
  QWidget parent;
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(10, 20, 30));
  parent.setPalette(palette);
  TLedIndicator led(&parent);
  EXPECT_TRUE(ColorNear(Grab(led), 0, 0, QColor(10, 20, 30), 0));
  palette.setColor(QPalette::Window, QColor(200, 100, 0));
  parent.setPalette(palette);
  EXPECT_TRUE(ColorNear(Grab(led), 0, 0, QColor(200, 100, 0), 0)) << "the parent's new colour";
}

}  // namespace
