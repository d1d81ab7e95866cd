// The device cards of the simulator window: one rounded panel per wired pin,
// its title in the frame colour, and the device's widgets. Update() shows
// what the VM wrote into the block; what the user does on a card's widgets is
// written by the window, not by the card. A card owns its panel: destroying
// the card destroys every control on it.
#pragma once

#include <QColor>
#include <QFrame>

#include <functional>
#include <memory>

#include "ide/simulator/core/device_kinds.h"
#include "ide/simulator/core/sim_link.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TLedIndicator;
class TOscilloscope;
class TPhotoTransistor;
class TPotentiometer;
class TPushButton;
class TSignalGenerator;
class TWS2812Display;

// The card's rounded panel: fill and border colours, corners of 10.
class TCardPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TCardPanel(QWidget* parent);
  void SetColors(const QColor& fill, const QColor& border);
  QColor FrameColor() const { return border_; }
  std::function<void(int width)> onResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor fill_{0x27, 0x3A, 0x4A};
  QColor border_;
};

class TDeviceCard {
 public:
  TDeviceCard(QWidget* parent, int pin, int kind);
  virtual ~TDeviceCard();
  TDeviceCard(const TDeviceCard&) = delete;
  TDeviceCard& operator=(const TDeviceCard&) = delete;

  int Pin() const { return pin_; }
  int Kind() const { return kind_; }
  TCardPanel* Panel() const { return panel_; }
  QLabel* TitleLabel() const { return title_; }
  QLabel* ValueLabel() const { return value_; }
  QLabel* InfoLabel() const { return info_; }

  virtual int ContentHeight() const { return DeviceKindCardHeight(kind_); }
  // The frame colour by the pin's mode; subclasses show their device after it.
  // `link` holds the block (its snapshot) and takes the card's few writes.
  virtual void Update(const SimPinRecord& pin, SimLink& link);

  // Builds the content (after construction, so the subclass is complete).
  void Build();

 protected:
  virtual void BuildContent() {}
  // Places what depends on the panel's width.
  virtual void Layout(int /*width*/) {}
  QLabel* AddLabel(const QString& text, int x, int y, const QColor& colour, int size, bool bold = false);

  QLabel* value_ = nullptr;
  QLabel* info_ = nullptr;

 private:
  int pin_;
  int kind_;
  TCardPanel* panel_;
  QLabel* title_;
};

class TLedDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TLedIndicator* led = nullptr;

 protected:
  void BuildContent() override;
};

class TButtonDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TPushButton* button = nullptr;

 protected:
  void BuildContent() override;
};

// Potentiometer and temperature cards share the level bar.
class TPotDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  // Bar, value label and knob to an analog value (the user's).
  void ShowAnalog(int value);
  TPotentiometer* knob = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* caption = nullptr;

 protected:
  void BuildContent() override;
  void Layout(int width) override;
};

class TTempDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  void ShowAnalog(int value);
  QLabel* reading = nullptr;
  QProgressBar* bar = nullptr;

 protected:
  void BuildContent() override;
  void Layout(int width) override;
};

class TScopeDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TOscilloscope* scope = nullptr;

 protected:
  void BuildContent() override;
  void Layout(int width) override;
};

class TPhotoDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TPhotoTransistor* sensor = nullptr;

 protected:
  void BuildContent() override;
};

class TSigGenDeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TSignalGenerator* generator = nullptr;
  QComboBox* mode = nullptr;
  QPushButton* play = nullptr;
  QCheckBox* loop = nullptr;
  QSpinBox* interval = nullptr;
  QDoubleSpinBox* minimum = nullptr;
  QDoubleSpinBox* maximum = nullptr;
  QPushButton* csv = nullptr;

 protected:
  void BuildContent() override;
  void Layout(int width) override;
};

class TWS2812DeviceCard : public TDeviceCard {
 public:
  using TDeviceCard::TDeviceCard;
  void Update(const SimPinRecord& pin, SimLink& link) override;
  TWS2812Display* display = nullptr;
  QComboBox* layout = nullptr;
  QComboBox* wiring = nullptr;

 protected:
  void BuildContent() override;
  void Layout(int width) override;

 private:
  QLabel* layoutLabel_ = nullptr;
  QLabel* wiringLabel_ = nullptr;
  int slot_ = -1;
};

// The card class of the kind (the plain card for any other kind), built.
std::unique_ptr<TDeviceCard> CreateDeviceCard(QWidget* parent, int pin, int kind);
