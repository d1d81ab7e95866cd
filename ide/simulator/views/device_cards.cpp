/*
 * Builds and refreshes the simulator's device cards: a rounded panel per wired pin, with a title
 * and the widgets for the device the pin is wired to. CreateDeviceCard picks the card class for
 * the kind and calls Build, which adds the subclass's widgets and then places them by the panel's
 * width, again on each resize. On each poll the window calls Update with the pin's record and the
 * link. The base call recolours the frame; each subclass then shows its device from that record or
 * from the channel and strip tables in the snapshot. Only the LED strip card writes back into the
 * block, to report its matrix size and clear the strip's updated flag. What the user does on the
 * widgets is wired up and written by the window.
 */
#include "ide/simulator/views/device_cards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "ide/simulator/widgets/led_indicator.h"
#include "ide/simulator/widgets/oscilloscope.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "ide/simulator/widgets/ws2812_display.h"

namespace {

constexpr QColor kMuted(0xBE, 0xA8, 0xA8);
constexpr QColor kBright(0xF0, 0xE0, 0xE0);

// Copies the widget's own font so the family follows the widget, and sets only the point size and
// weight.
QFont SizedFont(const QWidget* widget, int size, bool bold = false) {
  QFont font = widget->font();
  font.setPointSize(size);
  font.setBold(bold);
  return font;
}

// Every analog bar spans 0..kAnalogMax and sits 12 px from the left; its width is set later by the
// card's Layout, as it depends on the panel width.
QProgressBar* AnalogBar(QWidget* parent, int y) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, kAnalogMax);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->move(12, y);
  bar->setFixedHeight(14);
  return bar;
}

QComboBox* SmallCombo(QWidget* parent, const QStringList& items, int size) {
  auto* combo = new QComboBox(parent);
  combo->addItems(items);
  combo->setCurrentIndex(0);
  combo->setFont(SizedFont(combo, size));
  return combo;
}

// Maps the raw reading linearly onto 0..100 °C with one decimal, e.g. 2048 gives 2048 / 4095 * 100
// = 50.01, shown as "50.0 °C"; 4095 gives "100.0 °C".
QString Celsius(int analog) { return QString::number(analog / 4095.0 * 100, 'f', 1) + QStringLiteral(" \u00B0C"); }

}  // namespace

// Turns off the opaque-paint flag so the area outside the rounded corners shows the card host's
// background.
TCardPanel::TCardPanel(QWidget* parent) : QFrame(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

// An unchanged pair returns at once, so the repaint is asked for only when a colour really
// changes, although Update calls this on every poll.
void TCardPanel::SetColors(const QColor& fill, const QColor& border) {
  if (fill == fill_ && border == border_) return;
  fill_ = fill;
  border_ = border;
  update();
}

void TCardPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border_, 1));
  painter.setBrush(fill_);
  // Half a pixel inward on each side puts the 1 px border on whole pixels, so it draws sharp and
  // inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void TCardPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The callback is empty until Build sets it, so a resize during construction does not lay out
  // widgets that are not there yet.
  if (onResize) onResize(event->size().width());
}

// The panel starts 8 px in from the parent's left, with 8 px spare on the right, at the kind's
// height; the window's card layout sets the final geometry. The title uses the kind's accent
// colour until the first Update recolours it by pin mode.
TDeviceCard::TDeviceCard(QWidget* parent, int pin, int kind) : pin_(pin), kind_(kind) {
  panel_ = new TCardPanel(parent);
  const QColor accent = DeviceKindAccentColor(kind);
  panel_->SetColors(QColor(0x27, 0x3A, 0x4A), accent);
  panel_->setGeometry(8, 0, std::max(0, (parent ? parent->width() : 0) - 16), DeviceKindCardHeight(kind));
  title_ = new QLabel(DeviceKindDisplayName(kind, pin), panel_);
  title_->setFont(SizedFont(title_, 10, true));
  title_->move(12, 12);
  title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(accent.name()));
  title_->adjustSize();
}

// Every widget of the card is a Qt child of the panel, so deleting the panel here takes them all
// with it.
TDeviceCard::~TDeviceCard() { delete panel_; }

// Runs after construction, so BuildContent and Layout reach the subclass. The resize hook is set
// only after the content exists. The direct Layout call places the widgets for the width the panel
// already has, because no resize event may come if that width does not change.
void TDeviceCard::Build() {
  BuildContent();
  panel_->setFixedHeight(ContentHeight());
  panel_->onResize = [this](int width) { Layout(width); };
  Layout(panel_->width());
}

QLabel* TDeviceCard::AddLabel(const QString& text, int x, int y, const QColor& colour, int size, bool bold) {
  auto* label = new QLabel(text, panel_);
  label->setFont(SizedFont(label, size, bold));
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
  label->move(x, y);
  label->adjustSize();
  return label;
}

// The frame colour comes from the kind and the pin's record. It is compared with the panel's
// before SetColors replaces it, so the title's style sheet is rebuilt only on a real change. The
// fill is the same colour scaled by 0.2.
void TDeviceCard::Update(const SimPinRecord& pin, SimLink&) {
  const QColor frame = CardFrameColor(kind_, pin);
  if (frame != panel_->FrameColor()) {
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(frame.name()));
  }
  panel_->SetColors(ScaleColor(frame, 0.2), frame);
}

// Skips a null label, as the plain card has no value or info label, and skips unchanged text, so
// the poll every 30 ms does not resize labels needlessly.
static void SetText(QLabel* label, const QString& text) {
  if (label == nullptr || label->text() == text) return;
  label->setText(text);
  label->adjustSize();
}

void TLedDeviceCard::BuildContent() {
  led = new TLedIndicator(Panel());
  led->setGeometry(12, 38, 40, 40);
  // Red and blue have their own colours; each other kind reaching this card is lit green.
  led->SetLedColor(Kind() == kDeviceRedLed ? QColor(0xFF, 0, 0) : Kind() == kDeviceBlueLed ? QColor(0, 0x60, 0xFF)
                                                                                            : QColor(0, 0xFF, 0));
  led->SetIsOn(false);
  led->SetBevelSize(1);
  led->SetBorderWidth(1);
  led->SetGlowSize(4);
  value_ = AddLabel(QStringLiteral("OFF"), 65, 48, kMuted, 10);
  info_ = AddLabel(QString(), 65, 68, kMuted, 8);
}

void TLedDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  const QColor kindColor = Kind() == kDeviceRedLed    ? QColor(0xFF, 0, 0)
                           : Kind() == kDeviceBlueLed ? QColor(0, 0x60, 0xFF)
                                                      : QColor(0, 0xFF, 0);
  // A pin in mode 3 with a channel inside the table is shown as PWM. The brightness comes from
  // LedPwmLookFor, clamped to 0..255, and goes into the colour; the LED stays on even at duty 0,
  // so a dim setting shows as a darker colour instead of off. Any other mode falls through to the
  // plain digital display.
  if (pin.mode == 3 && pin.channel < kSimChannelCount) {
    const SimChannelRecord channel = link.Snapshot().Channel(pin.channel);
    const LedPwmLook look = LedPwmLookFor(channel);
    const int level = std::clamp(look.level, 0, 255);
    led->SetLedColor(Kind() == kDeviceRedLed    ? QColor(level, 0, 0)
                     : Kind() == kDeviceBlueLed ? QColor(0, 0, level)
                                                : QColor(0, level, 0));
    led->SetIsOn(true);
    SetText(value_, QString::asprintf("Duty: %d / %d  (%d%%)", channel.duty, look.max, look.percent));
    SetText(info_, QString::asprintf("PWM Ch.%d | %uHz | %dbit", pin.channel, channel.frequency, channel.resolution));
    return;
  }
  led->SetLedColor(kindColor);
  led->SetIsOn(pin.level != 0);
  SetText(value_, pin.level != 0 ? QStringLiteral("ON (HIGH)") : QStringLiteral("OFF (LOW)"));
  SetText(info_, QStringLiteral("Digital"));
}

void TButtonDeviceCard::BuildContent() {
  button = new TPushButton(Panel());
  button->setGeometry(12, 38, 50, 50);
  // A switch latches on each press and a push button only while held; the window connects to the
  // matching signals in HookCard.
  button->SetButtonMode(Kind() == kDeviceSwitch ? TPushButton::bmToggle : TPushButton::bmMomentary);
  value_ = AddLabel(QStringLiteral("Released"), 75, 50, kMuted, 10);
}

void TButtonDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  SetText(value_, ButtonStateText(pin));
}

void TPotDeviceCard::BuildContent() {
  knob = new TPotentiometer(Panel());
  knob->setGeometry(12, 35, 80, 80);
  knob->SetAngleMin(0);
  knob->SetAngleMax(360);
  knob->SetIndicatorColor(QColor(0xFF, 0, 0));
  knob->SetKnobColor(QColor(0x66, 0x55, 0x55));
  knob->SetBorderColor(QColor(0x44, 0x33, 0x33));
  knob->SetTickColor(kMuted);
  knob->SetScaleColor(kMuted);
  knob->SetShowValue(false);
  bar = AnalogBar(Panel(), 122);
  value_ = AddLabel(QStringLiteral("0 / 4095"), 100, 60, kBright, 11, true);
  info_ = AddLabel(QString(), 100, 80, kMuted, 8);
  caption = AddLabel(QStringLiteral("ADC Input"), 12, 140, kMuted, 8);
}

void TPotDeviceCard::Layout(int width) { bar->setFixedWidth(std::max(0, width - 24)); }

// Used by the window when the user sets a value. The bar is clamped to its range, but the label
// shows the value as given.
void TPotDeviceCard::ShowAnalog(int value) {
  bar->setValue(std::clamp(value, 0, kAnalogMax));
  SetText(value_, QString::number(value) + QStringLiteral(" / 4095"));
}

// Shows the VM's reading, with the bar capped at kAnalogMax, then sets the value label from the
// unclamped reading.
void TPotDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  ShowAnalog(std::min<int>(pin.analog, kAnalogMax));
  SetText(value_, QString::number(pin.analog) + QStringLiteral(" / 4095"));
}

void TTempDeviceCard::BuildContent() {
  reading = AddLabel(QStringLiteral("0 \u00B0C"), 12, 38, kBright, 22, true);
  bar = AnalogBar(Panel(), 85);
  value_ = AddLabel(QStringLiteral("Raw: 0"), 140, 68, kMuted, 9);
}

void TTempDeviceCard::Layout(int width) { bar->setFixedWidth(std::max(0, width - 24)); }

// Bar, raw label and Celsius reading all follow one value, so clicking the bar or typing in the
// list updates the whole card at once.
void TTempDeviceCard::ShowAnalog(int value) {
  bar->setValue(std::clamp(value, 0, kAnalogMax));
  SetText(value_, QStringLiteral("Raw: ") + QString::number(value));
  SetText(reading, Celsius(value));
}

void TTempDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  ShowAnalog(pin.analog);
  bar->setValue(std::min<int>(pin.analog, kAnalogMax));
}

void TScopeDeviceCard::BuildContent() {
  scope = new TOscilloscope(Panel());
  scope->move(12, 32);
  value_ = AddLabel(QStringLiteral("No signal"), 0, 14, kMuted, 8);
}

// The scope fills the panel less 12 px on each side and the 32 px above it plus 12 px below. The
// value label is right-aligned to 12 px from the edge, e.g. a 60 px label on a 400 px panel goes
// to x = 328.
void TScopeDeviceCard::Layout(int width) {
  scope->resize(std::max(0, width - 24), std::max(0, Panel()->height() - 44));
  value_->move(width - 12 - value_->width(), 14);
}

void TScopeDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  // PWM draws a steady signal from the channel's frequency and duty ratio, e.g. a duty of 128 over
  // a max of 255 gives 0.502, labelled 50%. In the digital-output modes one sample per poll is
  // added at the high or low voltage, so the trace builds up over time. In any other mode the
  // scope is cleared.
  if (pin.mode == 3 && pin.channel < kSimChannelCount) {
    const SimChannelRecord channel = link.Snapshot().Channel(pin.channel);
    const int max = ChannelMax(channel.resolution);
    const double ratio = (double)channel.duty / max;
    scope->SetSignal(channel.frequency, ratio,
                     QString::asprintf("CH1  PWM Ch.%d | ", pin.channel) +
                         TOscilloscope::FormatFrequency(channel.frequency) +
                         QString::asprintf(" | %dbit | Duty %d%%", channel.resolution, (int)std::nearbyint(ratio * 100)));
    SetText(value_, QString::asprintf("Duty: %d / %d", channel.duty, max));
  } else if (pin.mode == 2 || pin.mode == 18 || pin.mode == 19 || pin.mode == 3) {
    scope->AddSample(pin.level != 0 ? scope->VoltageHigh() : scope->VoltageLow());
    scope->SetChannelLabel(QStringLiteral("CH1  Digital Output"));
    SetText(value_, pin.level != 0 ? QStringLiteral("HIGH") : QStringLiteral("LOW"));
  } else {
    scope->SetSignal(0, 0, QStringLiteral("CH1  No signal"));
    SetText(value_, QStringLiteral("No signal"));
  }
  // Done after each label change, because adjustSize changes the width and the label must stay
  // right-aligned.
  value_->move(Panel()->width() - 12 - value_->width(), 14);
}

void TPhotoDeviceCard::BuildContent() {
  sensor = new TPhotoTransistor(Panel());
  sensor->setGeometry(12, 32, 64, 80);
  sensor->SetRange(0, kAnalogMax);
  sensor->SetPosition(0);
  sensor->SetBodyColor(QColor(0x1A, 0x1A, 0x1A));
  sensor->SetLensColor(QColor(0xC8, 0xB4, 0x78));
  sensor->SetBorderColor(QColor(0x66, 0x55, 0x55));
  sensor->SetShowValue(false);
  value_ = AddLabel(QStringLiteral("0 / 4095"), 90, 55, kBright, 11, true);
  info_ = AddLabel(QStringLiteral("ADC Input (Light Sensor)"), 90, 75, kMuted, 8);
}

// Only the label follows the VM. The sensor's position is moved by the window, so what the user
// set is not moved back on each poll.
void TPhotoDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  SetText(value_, QString::number(pin.analog) + QStringLiteral(" / 4095"));
}

void TSigGenDeviceCard::BuildContent() {
  QWidget* panel = Panel();
  mode = SmallCombo(panel, {QStringLiteral("Random"), QStringLiteral("CSV")}, 8);
  mode->setGeometry(12, 34, 80, 22);
  play = new QPushButton(QStringLiteral("\u25B6 Play"), panel);
  play->setGeometry(96, 34, 44, 22);
  play->setFont(SizedFont(play, 7));
  loop = new QCheckBox(QStringLiteral("Loop"), panel);
  loop->setGeometry(144, 37, 50, loop->sizeHint().height());
  loop->setChecked(true);
  loop->setFont(SizedFont(loop, 8));
  loop->setStyleSheet(QStringLiteral("color: %1;").arg(kMuted.name()));
  interval = new QSpinBox(panel);
  interval->setGeometry(198, 34, 55, 22);
  interval->setRange(10, 5000);
  interval->setValue(50);
  interval->setFont(SizedFont(interval, 8));
  AddLabel(QStringLiteral("ms"), 255, 37, kMuted, 8);
  AddLabel(QStringLiteral("Min:"), 12, 65, kMuted, 8);
  // Both voltage fields take 0..3.3 V in 0.1 V steps and sit on the same row.
  auto voltage = [panel](int x, double value) {
    auto* box = new QDoubleSpinBox(panel);
    box->setGeometry(x, 62, 55, 22);
    box->setRange(0, 3.3);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setValue(value);
    box->setFont(SizedFont(box, 8));
    return box;
  };
  minimum = voltage(40, 0);
  AddLabel(QStringLiteral("V   Max:"), 98, 65, kMuted, 8);
  maximum = voltage(146, 3.3);
  csv = new QPushButton(QStringLiteral("CSV..."), panel);
  csv->move(206, 62);
  csv->setFixedHeight(22);
  csv->setFont(SizedFont(csv, 7));
  generator = new TSignalGenerator(panel);
  generator->move(12, 90);
  value_ = AddLabel(QStringLiteral("0.00V | ADC: 0"), 12, 276, kMuted, 9);
}

void TSigGenDeviceCard::Layout(int width) {
  // The CSV button starts at x = 206, so a width of width − 218 ends it 12 px before the panel's
  // right edge.
  csv->setFixedWidth(std::max(0, width - 218));
  generator->resize(std::max(0, width - 24), std::max(0, Panel()->height() - 118));
}

void TSigGenDeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  // Shows the generator widget's own output, not the pin's record; the window writes that value
  // into the block when the generator signals a change.
  SetText(value_, QString::number(generator->Voltage(), 'f', 2) + QStringLiteral("V | ADC: ") +
                      QString::number(generator->AdcValue()));
}

void TWS2812DeviceCard::BuildContent() {
  QWidget* panel = Panel();
  layoutLabel_ = AddLabel(QStringLiteral("Layout:"), 0, 39, kMuted, 8);
  layout = SmallCombo(panel, StripLayoutItems(), 8);
  layout->resize(80, 22);
  wiringLabel_ = AddLabel(QStringLiteral("Wiring:"), 0, 39, kMuted, 8);
  wiring = SmallCombo(
      panel, {QStringLiteral("Sequential"), QStringLiteral("Serpentine H"), QStringLiteral("Serpentine V")}, 8);
  wiring->resize(112, 22);
  display = new TWS2812Display(panel);
  display->move(12, 68);
  info_ = AddLabel(QStringLiteral("Waiting..."), 12, 256, kMuted, 9);
  // A layout change only repaints the display; the new matrix size is read from the combo on the
  // next strip update.
  QObject::connect(layout, &QComboBox::currentIndexChanged, display, [this] { display->update(); });
  QObject::connect(wiring, &QComboBox::currentIndexChanged, display, [this](int item) {
    display->SetWiringMode(item == 1   ? TWS2812Display::wmSerpentineH
                           : item == 2 ? TWS2812Display::wmSerpentineV
                                       : TWS2812Display::wmSequential);
  });
}

// The combos are anchored to the right edge. On a 400 px panel the layout label goes to 55, its
// combo to 128, the wiring label to 203 and the wiring combo to 276, which ends 12 px from the
// edge (276 + 112 = 388).
void TWS2812DeviceCard::Layout(int width) {
  layoutLabel_->move(width - 345, 39);
  layout->move(width - 272, 36);
  wiringLabel_->move(width - 197, 39);
  wiring->move(width - 124, 36);
  display->resize(std::max(0, width - 24), std::max(0, Panel()->height() - 96));
}

// Looks for the first strip slot that is in use and driven from this card's pin. When there is
// none, only the info text changes and the last pixels stay on screen.
void TWS2812DeviceCard::Update(const SimPinRecord& pin, SimLink& link) {
  TDeviceCard::Update(pin, link);
  slot_ = -1;
  for (int slot = 0; slot < kSimStripCount; slot++) {
    const SimStripRecord strip = link.Snapshot().Strip(slot);
    if (strip.inUse == 1 && strip.pin == Pin()) {
      slot_ = slot;
      break;
    }
  }
  if (slot_ < 0) {
    SetText(info_, QStringLiteral("No active strip"));
    return;
  }
  const SimStripRecord strip = link.Snapshot().Strip(slot_);
  // A strip the VM has not marked as updated keeps its current display, so pixels are not reloaded
  // on every poll.
  if (strip.updated == 0) return;
  const MatrixSize size = MatrixSizeForLayout(layout->currentText());
  const size_t at = SimStripOffset(slot_);
  // Reports the chosen matrix size back into the strip's record; a 0 by 0 size means a plain
  // strip.
  link.WriteU8(at + kSimStripMatrixWidth, (uint8_t)size.width);
  link.WriteU8(at + kSimStripMatrixHeight, (uint8_t)size.height);
  if (size.width != 0 && size.height != 0) {
    display->SetLayoutMode(TWS2812Display::lmMatrix);
    display->SetMatrixCols(size.width);
    display->SetMatrixRows(size.height);
  } else {
    display->SetLayoutMode(TWS2812Display::lmStrip);
    display->SetMatrixCols(0);
    display->SetMatrixRows(0);
  }
  const std::span<const uint8_t> pixels = link.Snapshot().StripPixels(strip);
  // Three bytes per LED, so the LED count is the pixel span's length divided by 3, e.g. 90 bytes
  // make 30 LEDs.
  display->LoadPixels(pixels, (int)(pixels.size() / 3), strip.brightness);
  // Clears the updated flag only after the pixels are loaded, so the display is redrawn only after
  // the VM sets it again.
  link.WriteU8(at + kSimStripUpdated, 0);
  if (size.width != 0 && size.height != 0) {
    SetText(info_, QString::asprintf("%d LEDs | %dx%d | Bright: %d", strip.count, size.width, size.height,
                                     strip.brightness));
  } else {
    SetText(info_, QString::asprintf("%d LEDs | Strip | Bright: %d", strip.count, strip.brightness));
  }
}

// Any kind without its own class gets the plain card, which has a title but no widgets. Build runs
// here, once the object is complete, so BuildContent reaches the subclass.
std::unique_ptr<TDeviceCard> CreateDeviceCard(QWidget* parent, int pin, int kind) {
  std::unique_ptr<TDeviceCard> card;
  switch (kind) {
    case kDeviceRedLed:
    case kDeviceGreenLed:
    case kDeviceBlueLed: card = std::make_unique<TLedDeviceCard>(parent, pin, kind); break;
    case kDevicePushButton:
    case kDeviceSwitch: card = std::make_unique<TButtonDeviceCard>(parent, pin, kind); break;
    case kDevicePotentiometer: card = std::make_unique<TPotDeviceCard>(parent, pin, kind); break;
    case kDeviceTemperature: card = std::make_unique<TTempDeviceCard>(parent, pin, kind); break;
    case kDeviceOscilloscope: card = std::make_unique<TScopeDeviceCard>(parent, pin, kind); break;
    case kDevicePhototransistor: card = std::make_unique<TPhotoDeviceCard>(parent, pin, kind); break;
    case kDeviceSignalGenerator: card = std::make_unique<TSigGenDeviceCard>(parent, pin, kind); break;
    case kDeviceWs2812Strip: card = std::make_unique<TWS2812DeviceCard>(parent, pin, kind); break;
    default: card = std::make_unique<TDeviceCard>(parent, pin, kind); break;
  }
  card->Build();
  return card;
}
