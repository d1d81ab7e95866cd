// The about box and the start-up splash window.
#pragma once

#include <QDialog>
#include <QWidget>

// The product's web page, opened from the about box's link.
inline constexpr const char* kProductWebPage = "https://zorv.example.org/";
inline constexpr const char* kIdeVersion = "0.9.6";

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  void BitBtn1Click() { close(); }
  void Label4Click();
};

// A borderless picture with the version, shown while the IDE starts.
class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
