/*
 * Runs the GPIO simulator window: a status line, the pin list with its add and delete buttons, and
 * a scroll area of device cards. A 30 ms timer ticks the link to the VM. On connect or refresh,
 * each card is updated from its pin's record and the list is rebuilt from the snapshot. User edits
 * in the list and on the cards are written into the block by the window, and only while the link
 * is connected. The wiring is read when the window opens and saved on close through a TWiringFile,
 * which keeps an unread or changed file on disk from being overwritten without a local change or
 * the user's consent. Every handler runs inside Guarded, so an error shows in the message label
 * and the window keeps going.
 */
#include "ide/simulator/views/simulator_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>

#include "ide/shell/core/file_version.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/simulator/views/pin_list_delegate.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "ide/widgets/wheel_guard.h"

namespace {

// A steady clock, not wall time, so the list's timing is not thrown off by clock changes; it is
// passed in as clock_.
uint64_t SteadyMilliseconds() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Guards every write into the block and every card update; both ends are inclusive.
bool ValidPin(int gpio) { return gpio >= 0 && gpio <= kMaxGpio; }

// Sends a press on a level bar to the window's handler.
class LevelBarClicks : public QObject {
 public:
  LevelBarClicks(QObject* parent, std::function<void(int x)> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  // Returns false, so the bar still gets the press. Only the left button counts, and x is in the
  // bar's own coordinates, which LevelBarClicked divides by the bar's width.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) onClick_((int)mouse->position().x());
    }
    return false;
  }

 private:
  std::function<void(int x)> onClick_;
};

}  // namespace

// BuildLayout must come first, because ShowStatus and LoadProjectConfig use its labels, list and
// editors. WA_DeleteOnClose destroys the window once closeEvent has saved the wiring.
TfrmZorvSim::TfrmZorvSim(std::function<QString()> projectDir, Prompter& prompter, QWidget* parent)
    : QWidget(parent), projectDir_(std::move(projectDir)), prompter_(prompter), clock_(SteadyMilliseconds) {
  setObjectName(QStringLiteral("frmZorvSim"));
  setWindowTitle(QStringLiteral("ZORV GPIO Simulator"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1300, 800);
  BuildLayout();
  ShowStatus(SimStatus::Disconnected);
  timer_.setInterval(30);
  connect(&timer_, &QTimer::timeout, this, [this] { PollTimer(); });
  timer_.start();
  LoadProjectConfig();
}

// The timer stops before the link disconnects, so no poll runs against a closed link. The cards go
// while cardHost_ still exists, so each card's deletion of its panel finds the panel alive.
TfrmZorvSim::~TfrmZorvSim() {
  timer_.stop();
  link_.Disconnect();
  FreeAllDevices();
}

void TfrmZorvSim::BuildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* statusBar = new QWidget(this);
  statusBar->setStyleSheet(QStringLiteral("background: #211E28;"));
  auto* statusRow = new QHBoxLayout(statusBar);
  statusRow->setContentsMargins(8, 4, 8, 4);
  status_ = new QLabel(statusBar);
  status_->setObjectName(QStringLiteral("lblStatus"));
  QFont bold = status_->font();
  bold.setBold(true);
  status_->setFont(bold);
  message_ = new QLabel(statusBar);
  message_->setStyleSheet(QStringLiteral("color: #E85F5F;"));
  message_->setWordWrap(true);
  statusRow->addWidget(status_);
  statusRow->addWidget(message_, 1);
  outer->addWidget(statusBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #36414A; }"));
  outer->addWidget(splitter, 1);

  auto* pinPanel = new QWidget(splitter);
  auto* pinColumn = new QVBoxLayout(pinPanel);
  pinColumn->setContentsMargins(0, 0, 0, 0);
  pinColumn->setSpacing(0);
  list_ = new QTreeView(pinPanel);
  list_->setModel(&pins_);
  // The delegate paints from the same model the view shows, so both always see the same rows.
  list_->setItemDelegate(new TPinListDelegate(&pins_, list_));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setMouseTracking(true);
  list_->setStyleSheet(QStringLiteral("QTreeView { background: #211E28; color: #E0D0D0; border: none; }"
                                      "QHeaderView::section { background: #2B2733; color: #E0D0D0; }"));
  list_->header()->setFixedHeight(28);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionsMovable(false);
  for (int column = 0; column < kPinColumnCount; column++) list_->header()->resizeSection(column, PinColumnWidth(column));
  connect(list_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    Guarded("list click", [&] { ListClicked(index); });
  });
  pinColumn->addWidget(list_, 1);

  buttonBar_ = new QWidget(pinPanel);
  auto* buttons = new QHBoxLayout(buttonBar_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  addButton_ = new QPushButton(QStringLiteral("Add GPIO Pin"), buttonBar_);
  deleteButton_ = new QPushButton(QStringLiteral("Delete GPIO Pin"), buttonBar_);
  buttons->addWidget(addButton_, 1);
  buttons->addWidget(deleteButton_, 1);
  connect(addButton_, &QPushButton::clicked, this, [this] { Guarded("add pin", [this] { AddPinClicked(); }); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { Guarded("delete pin", [this] { DeletePinClicked(); }); });
  pinColumn->addWidget(buttonBar_);

  cardBox_ = new QScrollArea(splitter);
  cardBox_->setFrameShape(QFrame::NoFrame);
  cardBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The host is not resized by the scroll area; LayoutDeviceCards gives it the viewport's width
  // and the total height of the cards.
  cardBox_->setWidgetResizable(false);
  cardBox_->setStyleSheet(QStringLiteral("QScrollArea { background: #211E28; }"));
  cardHost_ = new QWidget();
  cardHost_->setObjectName(QStringLiteral("cardHost"));
  cardHost_->setStyleSheet(QStringLiteral("QWidget#cardHost { background: #211E28; }"));
  cardBox_->setWidget(cardHost_);
  // A viewport resize lays the cards out again at the new width; the filter is handled at the top
  // of eventFilter.
  cardBox_->viewport()->installEventFilter(this);
  GuardWheelInScrollArea(cardBox_);  // the cards' lists and number fields
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({730, 570});

  // Both editors are children of the list's viewport, so visualRect places them over a cell
  // directly. They stay hidden until a click, and the window filters their keys and focus loss.
  deviceCombo_ = new QComboBox(list_->viewport());
  deviceCombo_->addItems(DeviceComboItems());
  deviceCombo_->hide();
  deviceCombo_->installEventFilter(this);
  valueEditor_ = new QSpinBox(list_->viewport());
  valueEditor_->setRange(0, kAnalogMax);
  valueEditor_->hide();
  valueEditor_->installEventFilter(this);
}

// Catches what the action throws and shows it with the action's name in the message label, so a
// failed click or poll does not end the window.
void TfrmZorvSim::Guarded(const char* what, const std::function<void()>& action) {
  RunGuarded(action, [this, what](const QString& text) {
    ShowMessage(QStringLiteral("Simulator error (%1): %2").arg(QLatin1String(what), text));
  });
}

void TfrmZorvSim::ShowStatus(SimStatus status) {
  status_->setText(SimStatusText(status));
  status_->setStyleSheet(QStringLiteral("color: %1;").arg(SimStatusColor(status).name()));
}

void TfrmZorvSim::ShowMessage(const QString& text) { message_->setText(text); }

// ---- Polling ----

void TfrmZorvSim::PollTimer() {
  // Connected and Refreshed redraw cards and list. VmClosed and Disconnected only change the
  // status, leaving the last values on screen. Idle does nothing.
  Guarded("poll", [this] {
    switch (link_.Tick()) {
      case SimLink::TickResult::Connected:
      case SimLink::TickResult::Refreshed:
        ShowStatus(link_.Status());
        RefreshPins();
        break;
      case SimLink::TickResult::VmClosed:
        ShowStatus(SimStatus::VmClosed);
        ShowStatus(link_.Status());
        break;
      case SimLink::TickResult::Disconnected: ShowStatus(link_.Status()); break;
      case SimLink::TickResult::Idle: break;
    }
  });
}

void TfrmZorvSim::RefreshPins() {
  for (const auto& card : cards_) {
    // The cards go first, each with its pin's record and the link itself, because the strip card
    // writes back into the block.
    if (ValidPin(card->Pin())) card->Update(link_.Snapshot().Pin(card->Pin()), link_);
  }
  pins_.RefreshFrom(link_.Snapshot(), clock_());
  list_->viewport()->update();
}

// ---- Pins ----

void TfrmZorvSim::AddPinClicked() {
  // Cancel returns with nothing changed. CheckNewPin checks the text against the rows already
  // listed. A new pin gets no card until a device is chosen for it.
  const std::optional<QString> text =
      prompter_.inputText(QStringLiteral("Add GPIO"), QStringLiteral("GPIO Number (0-48):"), QString());
  if (!text) return;
  const NewPinCheck check = CheckNewPin(*text, pins_.Rows());
  if (!check.error.isEmpty()) {
    prompter_.message(MessageKind::Error, QStringLiteral("Add GPIO"), check.error);
    return;
  }
  pins_.AddPinRow(NewPinRow(check.gpio));
  wiringChanged_ = true;
  list_->viewport()->update();
}

void TfrmZorvSim::DeletePinClicked() {
  // With no current row the index is −1, which RowAt answers with null.
  const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
  const TPinRow* pin = pins_.RowAt(row);
  if (pin == nullptr) return;
  // Editors are closed first, because editingRow_ points at a row index that shifts once a row is
  // removed.
  HideEditors();
  DetachDevice(pin->gpio);
  pins_.RemovePinRow(row);
  wiringChanged_ = true;
}

QRect TfrmZorvSim::EditorRect(const QModelIndex& index) const {
  // Insets of 11 px above and below leave a 28 px editor in a 50 px row.
  return list_->visualRect(index).adjusted(2, 11, -2, -11);
}

void TfrmZorvSim::ListClicked(const QModelIndex& index) {
  HideEditors();
  const TPinRow* found = index.isValid() ? pins_.RowAt(index.row()) : nullptr;
  if (found == nullptr) return;
  // A copy is changed and written back with SetRow, so the model sees every change as a whole row.
  TPinRow row = *found;
  if (index.column() == kColumnStatus) {
    if (row.direction == kPinDirectionInput && row.type == kPinTypeDigital) {
      // A digital input toggles on a click, e.g. a status that shows high writes 0. The row is
      // updated at once, without waiting for the next poll.
      const uint8_t level = row.status ? 0 : 1;
      WritePinLevel(row.gpio, level);
      row.status = level != 0;
      pins_.SetRow(index.row(), row);
    } else if (row.type == kPinTypeAnalogInput || row.type == kPinTypePwm) {
      valueEditor_->setGeometry(EditorRect(index));
      valueEditor_->setValue(std::clamp(row.value, 0, kAnalogMax));
      editingRow_ = index.row();
      valueEditor_->show();
      valueEditor_->setFocus();
    }
  } else if (index.column() == kColumnConnectedTo) {
    // A name not in the combo selects its first item.
    const int item = deviceCombo_->findText(row.connectedTo, Qt::MatchFixedString);
    deviceCombo_->setCurrentIndex(std::max(0, item));
    deviceCombo_->setGeometry(EditorRect(index));
    editingRow_ = index.row();
    deviceCombo_->show();
    deviceCombo_->setFocus();
  }
}

void TfrmZorvSim::ApplyDeviceSelection() {
  if (!deviceCombo_->isVisible() || !pins_.RowAt(editingRow_)) return;
  const int rowIndex = editingRow_;
  // Cleared before the work, so a second apply, such as from the focus loss that hiding the combo
  // brings, finds no row and returns.
  editingRow_ = -1;
  TPinRow row = *pins_.RowAt(rowIndex);
  row.connectedTo = deviceCombo_->currentText();
  ApplyDeviceName(row, row.connectedTo);
  pins_.SetRow(rowIndex, row);
  wiringChanged_ = true;
  const int kind = DeviceKindFromName(row.connectedTo);
  // A device name with no kind, such as the free-pin name, removes the pin's card.
  if (kind != kDeviceNone) {
    AttachDevice(row.gpio, kind);
  } else {
    DetachDevice(row.gpio);
  }
  deviceCombo_->hide();
  list_->viewport()->update();
  list_->setFocus();
}

void TfrmZorvSim::ApplyAnalogValue() {
  if (!valueEditor_->isVisible() || !pins_.RowAt(editingRow_)) return;
  const int rowIndex = editingRow_;
  editingRow_ = -1;
  TPinRow row = *pins_.RowAt(rowIndex);
  // Clamped again in case the spin box allows more than the block's range.
  const int value = std::clamp(valueEditor_->value(), 0, kAnalogMax);
  row.value = value;
  pins_.SetRow(rowIndex, row);
  WritePinAnalog(row.gpio, value);
  ShowCardAnalog(row.gpio, value);
  valueEditor_->hide();
  list_->viewport()->update();
  list_->setFocus();
}

void TfrmZorvSim::HideEditors() {
  editingRow_ = -1;
  deviceCombo_->hide();
  valueEditor_->hide();
}

bool TfrmZorvSim::eventFilter(QObject* watched, QEvent* event) {
  // Card layout only; returning false lets the viewport handle its own resize as usual.
  if (watched == cardBox_->viewport() && event->type() == QEvent::Resize) {
    LayoutDeviceCards();
    return false;
  }
  if (watched != deviceCombo_ && watched != valueEditor_) return QWidget::eventFilter(watched, event);
  auto apply = [this, watched] {
    Guarded("edit", [this, watched] {
      if (watched == deviceCombo_) {
        ApplyDeviceSelection();
      } else {
        ApplyAnalogValue();
      }
    });
  };
  // Enter applies the edit and Escape drops it. Both are consumed, so the list does not act on the
  // key too.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      apply();
      return true;
    }
    if (key == Qt::Key_Escape) {
      HideEditors();
      list_->setFocus();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // The combo's own popup takes the focus while it is open.
    if (!(watched == deviceCombo_ && deviceCombo_->view()->isVisible())) apply();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Writes ----

void TfrmZorvSim::WritePinLevel(int gpio, uint8_t level) {
  // While disconnected nothing is written; the row keeps what was shown.
  if (link_.IsConnected() && ValidPin(gpio)) link_.WriteU8(SimPinOffset(gpio) + kSimPinLevel, level);
}

void TfrmZorvSim::WritePinAnalog(int gpio, int value) {
  // The 16-bit write cannot hold negatives, which is why callers clamp to 0..kAnalogMax first.
  if (link_.IsConnected() && ValidPin(gpio)) link_.WriteU16(SimPinOffset(gpio) + kSimPinAnalog, (uint16_t)value);
}

void TfrmZorvSim::ShowRowValue(int gpio, int value) {
  // A GPIO with no row only repaints the list.
  const int rowIndex = pins_.FindPinRow(gpio);
  if (const TPinRow* found = pins_.RowAt(rowIndex)) {
    TPinRow row = *found;
    row.value = value;
    pins_.SetRow(rowIndex, row);
  }
  list_->viewport()->update();
}

void TfrmZorvSim::ShowCardAnalog(int gpio, int value) {
  TDeviceCard* card = FindDevice(gpio);
  if (auto* pot = dynamic_cast<TPotDeviceCard*>(card)) {
    pot->ShowAnalog(value);
    // The blocker stops SetPosition from emitting OnChange, which would call KnobChanged and write
    // the value back again. The knob's position is the value scaled to its range, e.g. 2048 on a
    // 360 range gives about 180.04.
    const QSignalBlocker quiet(pot->knob);
    pot->knob->SetPosition(value / 4095.0 * pot->knob->MaxValue());
  } else if (auto* temperature = dynamic_cast<TTempDeviceCard*>(card)) {
    temperature->ShowAnalog(value);
  } else if (auto* photo = dynamic_cast<TPhotoDeviceCard*>(card)) {
    photo->ValueLabel()->setText(QString::number(value) + QStringLiteral(" / 4095"));
    photo->ValueLabel()->adjustSize();
    const QSignalBlocker quiet(photo->sensor);
    photo->sensor->SetPosition(value);
  }
}

// ---- Devices ----

TDeviceCard* TfrmZorvSim::FindDevice(int gpio) const {
  // Returns the first card for the pin; AttachDevice keeps at most one per pin.
  for (const auto& card : cards_) {
    if (card->Pin() == gpio) return card.get();
  }
  return nullptr;
}

void TfrmZorvSim::AttachDevice(int gpio, int kind) {
  if (kind == kDeviceNone) return;
  // A pin that already has a card has it replaced, so a change of device does not leave the old
  // card behind.
  if (FindDevice(gpio)) DetachDevice(gpio);
  std::unique_ptr<TDeviceCard> card = CreateDeviceCard(cardHost_, gpio, kind);
  HookCard(card.get());
  card->Panel()->show();
  // Appended, so the cards are stacked in the order they were attached.
  cards_.push_back(std::move(card));
  LayoutDeviceCards();
}

void TfrmZorvSim::DetachDevice(int gpio) {
  // Searched from the back, and only the last match is removed. std::next(it).base() turns the
  // reverse iterator into the forward one at the same element. Erasing destroys the card and, with
  // it, its panel and the panel's widgets.
  for (auto it = cards_.rbegin(); it != cards_.rend(); ++it) {
    if ((*it)->Pin() == gpio) {
      cards_.erase(std::next(it).base());
      break;
    }
  }
  LayoutDeviceCards();
}

void TfrmZorvSim::FreeAllDevices() { cards_.clear(); }

void TfrmZorvSim::LayoutDeviceCards() {
  // Cards are stacked 8 px apart, 8 px in from each side. For a 600 px viewport and cards 100 and
  // 150 px high, they get 584 px at y = 8 and y = 116, and the host becomes 274 px high.
  const int width = std::max(0, cardBox_->viewport()->width() - 16);
  int y = 8;
  for (const auto& card : cards_) {
    card->Panel()->setGeometry(8, y, width, card->ContentHeight());
    y += card->ContentHeight() + 8;
  }
  cardHost_->resize(cardBox_->viewport()->width(), y);
}

void TfrmZorvSim::HookCard(TDeviceCard* card) {
  const int gpio = card->Pin();
  // Wraps a handler so that an error in it reaches Guarded under the given name.
  auto guard = [this](const char* what, std::function<void()> action) {
    return [this, what, action = std::move(action)] { Guarded(what, action); };
  };
  if (auto* button = dynamic_cast<TButtonDeviceCard*>(card)) {
    if (card->Kind() == kDeviceSwitch) {
      connect(button->button, &TPushButton::OnToggle, this, guard("switch", [this, gpio] { SwitchToggled(gpio); }));
    } else {
      connect(button->button, &TPushButton::OnPress, this, guard("button", [this, gpio] { PushButtonDown(gpio); }));
      connect(button->button, &TPushButton::OnRelease, this, guard("button", [this, gpio] { PushButtonUp(gpio); }));
    }
  } else if (auto* pot = dynamic_cast<TPotDeviceCard*>(card)) {
    connect(pot->knob, &TRangedWidget::OnChange, this, guard("knob", [this, gpio] { KnobChanged(gpio); }));
    // The filter is a child of the bar, so it goes when the card's panel is deleted. The handlers
    // capture the GPIO, not the card, and look the card up again when they run.
    pot->bar->installEventFilter(new LevelBarClicks(pot->bar, [this, gpio](int x) {
      Guarded("level bar", [this, gpio, x] { LevelBarClicked(gpio, x); });
    }));
  } else if (auto* temperature = dynamic_cast<TTempDeviceCard*>(card)) {
    temperature->bar->installEventFilter(new LevelBarClicks(temperature->bar, [this, gpio](int x) {
      Guarded("level bar", [this, gpio, x] { LevelBarClicked(gpio, x); });
    }));
  } else if (auto* photo = dynamic_cast<TPhotoDeviceCard*>(card)) {
    connect(photo->sensor, &TRangedWidget::OnChange, this,
            guard("light sensor", [this, gpio] { LightSensorChanged(gpio); }));
  } else if (auto* generator = dynamic_cast<TSigGenDeviceCard*>(card)) {
    TSignalGenerator* widget = generator->generator;
    connect(widget, &TSignalGenerator::OnValueChanged, this,
            guard("generator", [this, gpio] { GeneratorValueChanged(gpio); }));
    // These controls change only the generator widget; the block is written when the widget
    // signals a new value.
    connect(generator->mode, &QComboBox::currentIndexChanged, widget, [widget](int item) {
      widget->SetMode(item == 1 ? TSignalGenerator::smCSV : TSignalGenerator::smRandom);
    });
    connect(generator->play, &QPushButton::clicked, widget, [widget, play = generator->play] {
      if (widget->Running()) {
        widget->Stop();
        play->setText(QStringLiteral("\u25B6 Play"));
      } else {
        widget->Start();
        play->setText(QStringLiteral("\u25A0 Stop"));
      }
    });
    connect(generator->loop, &QCheckBox::toggled, widget, [widget](bool on) { widget->SetLoopEnabled(on); });
    connect(generator->interval, &QSpinBox::valueChanged, widget, [widget](int ms) { widget->SetIntervalMS(ms); });
    connect(generator->minimum, &QDoubleSpinBox::valueChanged, widget, [widget](double v) { widget->SetVoltageMin(v); });
    connect(generator->maximum, &QDoubleSpinBox::valueChanged, widget, [widget](double v) { widget->SetVoltageMax(v); });
    connect(generator->csv, &QPushButton::clicked, this, guard("CSV", [this, gpio] { LoadSignalCsv(gpio); }));
  }
}

void TfrmZorvSim::PushButtonDown(int gpio) {
  // The level for pressed or released is given by ButtonLevel from the pin's current mode in the
  // snapshot.
  WritePinLevel(gpio, ButtonLevel(true, link_.Snapshot().Pin(gpio).mode));
}

void TfrmZorvSim::PushButtonUp(int gpio) {
  WritePinLevel(gpio, ButtonLevel(false, link_.Snapshot().Pin(gpio).mode));
}

void TfrmZorvSim::SwitchToggled(int gpio) {
  auto* card = dynamic_cast<TButtonDeviceCard*>(FindDevice(gpio));
  if (card == nullptr) return;
  // Uses the switch's latched state, so each toggle writes the matching level.
  WritePinLevel(gpio, ButtonLevel(card->button->Toggled(), link_.Snapshot().Pin(gpio).mode));
}

void TfrmZorvSim::KnobChanged(int gpio) {
  auto* card = dynamic_cast<TPotDeviceCard*>(FindDevice(gpio));
  if (card == nullptr) return;
  const double maximum = card->knob->MaxValue();
  // The knob's position as a share of its range; a range of 0 counts as a share of 0.
  const int value = AnalogFromRatio(maximum != 0 ? card->knob->Position() / maximum : 0);
  WritePinAnalog(gpio, value);
  card->ShowAnalog(value);
  ShowRowValue(gpio, value);
}

void TfrmZorvSim::LevelBarClicked(int gpio, int x) {
  TDeviceCard* card = FindDevice(gpio);
  QProgressBar* bar = nullptr;
  if (auto* pot = dynamic_cast<TPotDeviceCard*>(card)) bar = pot->bar;
  if (auto* temperature = dynamic_cast<TTempDeviceCard*>(card)) bar = temperature->bar;
  if (bar == nullptr) return;
  // The press position as a share of the bar's width, e.g. x = 50 on a 200 px bar gives 0.25. A
  // bar under 1 px wide gives 0, which also avoids dividing by 0.
  const int value = bar->width() < 1 ? 0 : AnalogFromRatio((double)x / bar->width());
  WritePinAnalog(gpio, value);
  ShowCardAnalog(gpio, value);
  ShowRowValue(gpio, value);
}

void TfrmZorvSim::LightSensorChanged(int gpio) {
  auto* card = dynamic_cast<TPhotoDeviceCard*>(FindDevice(gpio));
  if (card == nullptr) return;
  // Rounded and clamped, e.g. a position of 4100.6 becomes 4095.
  const int value = std::clamp((int)std::nearbyint(card->sensor->Position()), 0, kAnalogMax);
  WritePinAnalog(gpio, value);
  card->ValueLabel()->setText(QString::number(value) + QStringLiteral(" / 4095"));
  card->ValueLabel()->adjustSize();
  ShowRowValue(gpio, value);
}

void TfrmZorvSim::GeneratorValueChanged(int gpio) {
  auto* card = dynamic_cast<TSigGenDeviceCard*>(FindDevice(gpio));
  if (card == nullptr) return;
  const int value = card->generator->AdcValue();
  // The row shows the value even while disconnected, when nothing is written.
  if (link_.IsConnected() && ValidPin(gpio)) {
    link_.WriteU16(SimPinOffset(gpio) + kSimPinAnalog, (uint16_t)value);
  }
  ShowRowValue(gpio, value);
}

void TfrmZorvSim::LoadSignalCsv(int gpio) {
  auto* card = dynamic_cast<TSigGenDeviceCard*>(FindDevice(gpio));
  if (card == nullptr) return;
  const QString file = prompter_.openFile(QStringLiteral("Load signal CSV"), QString(),
                                          QStringLiteral("Files CSV (*.csv);;All files (*)"));
  // An empty path means the dialog was cancelled, and nothing changes.
  if (file.isEmpty()) return;
  card->generator->LoadCSV(file);
  card->generator->SetMode(TSignalGenerator::smCSV);
  // The blocker stops the combo's change signal from calling SetMode again, as it was already set
  // just above.
  const QSignalBlocker quiet(card->mode);
  card->mode->setCurrentIndex(1);
}

// ---- Wiring ----

bool TfrmZorvSim::SaveWiring(QString* error) {
  // With no project folder nothing is saved, and this still counts as success.
  const QString dir = projectDir_ ? projectDir_() : QString();
  if (dir.isEmpty()) return true;
  // A file that could not be read is left alone until the user changes the wiring here.
  if (wiringUnreadable_ && !wiringChanged_) return true;
  // Refused before any question.
  *error = wiringFile_.NewLinkRefusal(dir);
  // The link check comes before the overwrite question, so the user is never asked about a write
  // that would be refused.
  if (!error->isEmpty()) {
    ShowMessage(QStringLiteral("Error writing zorv_sim.json: ") + *error);
    return false;
  }
  if (wiringFile_.ChangedOnDisk(dir)) {
    // Changed on disk and not here: the file's own change stays.
    if (!wiringChanged_) return true;
    const QString path = WiringFilePath(dir);
    // Declining keeps the file on disk and logs that, and returns true, so a close is not held up.
    if (!prompter_.confirm(QStringLiteral("GPIO Simulator"), OverwriteChangedFileQuestion(QStringLiteral("Wiring"), path))) {
      LogOutput(KeptChangedFileLine(path, QStringLiteral("the wiring in the GPIO Simulator is not saved; a change of "
                                                         "the wiring there saves it over the file")),
                LogColors::Yellow);
      // Asked once: later saves keep the file until the wiring changes again.
      wiringChanged_ = false;
      return true;
    }
  }
  std::vector<WiringEntry> entries;
  for (const TPinRow& row : pins_.Rows()) entries.push_back({row.gpio, row.connectedTo});
  if (!wiringFile_.Write(dir, entries, error)) {
    ShowMessage(QStringLiteral("Error writing zorv_sim.json: ") + *error);
    return false;
  }
  // After a write the file holds this wiring, so both flags are reset.
  wiringUnreadable_ = false;
  wiringChanged_ = false;
  return true;
}

void TfrmZorvSim::SaveProjectConfig() {
  QString error;
  // The result is ignored here; a failure has already been shown in the message label.
  SaveWiring(&error);
}

bool TfrmZorvSim::QueryClose() {
  QString error;
  // When the save fails, the user chooses whether to close anyway.
  if (SaveWiring(&error)) return true;
  return prompter_.confirm(QStringLiteral("GPIO Simulator"),
                           QStringLiteral("The wiring could not be saved: ") + error +
                               QStringLiteral("\nClose anyway?"));
}

void TfrmZorvSim::LoadProjectConfig() {
  const QString dir = projectDir_ ? projectDir_() : QString();
  // Read records the file's state even when it is missing. A missing file or one with no pins
  // leaves the current rows as they are.
  const WiringRead read = wiringFile_.Read(dir);
  if (read.outcome == WiringRead::Outcome::Unreadable) {
    ShowMessage(QStringLiteral("Error reading zorv_sim.json: ") + read.error);
    // The rows stay as they were, and the flag keeps SaveWiring from overwriting the unreadable
    // file unless the wiring is changed here.
    wiringUnreadable_ = true;
    wiringChanged_ = false;
  } else if (read.outcome == WiringRead::Outcome::Read) {
    HideEditors();
    pins_.Clear();
    FreeAllDevices();
    // Entries are added in file order. Each named device gets a card, and a later entry for the
    // same GPIO replaces the earlier card.
    for (const WiringEntry& entry : read.entries) {
      TPinRow row = NewPinRow(entry.gpio);
      row.connectedTo = entry.connectedTo;
      ApplyDeviceName(row, entry.connectedTo);
      pins_.AddPinRow(row);
      const int kind = DeviceKindFromName(entry.connectedTo);
      if (kind != kDeviceNone) AttachDevice(entry.gpio, kind);
    }
    // When the file names no device, no AttachDevice ran, so this is what resizes the emptied card
    // host.
    LayoutDeviceCards();
    ShowMessage(QString());
    wiringUnreadable_ = false;
    wiringChanged_ = false;
  }
  list_->viewport()->update();
}

void TfrmZorvSim::ClearPins() {
  HideEditors();
  pins_.Clear();
  FreeAllDevices();
  LayoutDeviceCards();
  // Forgetting the file's state means the next save compares with nothing, so no change on disk is
  // reported for a project whose file was never read.
  wiringFile_.Forget();
  wiringUnreadable_ = false;
  wiringChanged_ = false;
  ShowMessage(QString());
  list_->viewport()->update();
}

void TfrmZorvSim::closeEvent(QCloseEvent* event) {
  // Saving goes through Guarded, so an error in it cannot stop the close.
  Guarded("close", [this] { SaveProjectConfig(); });
  QWidget::closeEvent(event);
}
