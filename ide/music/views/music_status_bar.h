// The music editor's status bar, painted whole: the status text at the left,
// five channel meters (CH0..CH3, NSE) and the validation text at the right.
// It only draws what its source gives; long texts are cut with "…".
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

struct TStatusBarContent {
  QString Status;
  QString Validation;
  unsigned ValidationColor = 0x8AD66B;
  std::array<int, 5> Levels{};
};

class TMusicStatusBar : public QWidget {
 public:
  explicit TMusicStatusBar(std::function<TStatusBarContent()> source, QWidget* parent = nullptr);

  // The text as drawn into `width` pixels with the bar's font.
  QString ElidedText(const QString& text, int width) const;
  // Meter i's rectangle at the bar's size.
  QRect MeterRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<TStatusBarContent()> source_;
};
