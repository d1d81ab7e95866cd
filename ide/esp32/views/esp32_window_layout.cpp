// TFormESP32: the device strip and the page buttons, and where they stand.
// Beside the pages they make a column of a fixed width, the strip's fields
// under their captions and the page buttons one under another. When the
// window is narrower than that column and the widest page together (where
// the IDE docks it beside an editor, on a small screen), they stand above the
// pages instead: the strip's fields in a grid across the window, the page
// buttons in a row, and the pages get the window's whole width, so that no
// page has to scroll sideways.
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

#include "ide/esp32/views/esp32_window.h"
#include "ide/esp32/views/page_layout.h"
#include "ide/widgets/wrapping_label.h"

namespace {

// The device strip and the command column beside the pages: narrow, so that
// the pages keep room where the IDE docks the window. Above the pages the
// band asks for no more than this either, so that the window's least width
// never grows with it.
constexpr int kSideColumnWidth = 200;
// The grid of the device strip: the captions, then three columns of fields
// and buttons.
constexpr int kStripColumns = 4;

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: #475569;"));
  return label;
}

// The widget at a place of the strip's grid: row, column and the columns it
// spans.
struct StripPlace {
  QWidget* widget;
  int row;
  int column;
  int span;
};

}  // namespace

QWidget* TFormESP32::BuildDeviceStrip() {
  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("pnlDevices"));
  stripGrid_ = new QGridLayout(strip_);
  stripHeading_ = heading(QStringLiteral("Devices"), strip_);
  CbDevices = NewList(QStringLiteral("CbDevices"), strip_);
  EdDeviceName = NewEdit(QStringLiteral("EdDeviceName"), strip_);
  btNewDevice = NewButton(QStringLiteral("btNewDevice"), QStringLiteral("New"), strip_);
  btForgetDevice = NewButton(QStringLiteral("btForgetDevice"), QStringLiteral("Forget"), strip_);
  btSaveConfig = NewButton(QStringLiteral("btSaveConfig"), QStringLiteral("Save Device"), strip_);
  // Its profile id, one word wider than the strip, breaks within the strip
  // rather than widen it or be cut.
  lblDeviceDetails = new WrappingLabel(QStringLiteral("No device selected."), strip_);
  lblDeviceDetails->setObjectName(QStringLiteral("lblDeviceDetails"));
  QSizePolicy wrapping = lblDeviceDetails->sizePolicy();
  wrapping.setHorizontalPolicy(QSizePolicy::Ignored);
  lblDeviceDetails->setSizePolicy(wrapping);
  cmbSelectComPort = NewList(QStringLiteral("cmbSelectComPort"), strip_);
  cmbSelectComPort->setEditable(true);
  btComScan = NewButton(QStringLiteral("btComScan"), QStringLiteral("Scan Ports"), strip_);
  cbBaudRates = NewList(QStringLiteral("cbBaudRates"), strip_);
  stripCaptions_ = {NewLabel(QStringLiteral("Device:"), strip_), NewLabel(QStringLiteral("Name:"), strip_),
                    NewLabel(QStringLiteral("Port:"), strip_), NewLabel(QStringLiteral("Baud: "), strip_)};

  binder_.edit(EdDeviceName, [](Esp32Settings& s) -> QString& { return s.deviceName; });
  binder_.editableChoice(cmbSelectComPort, [](Esp32Settings& s) -> QString& { return s.comPort; }, &portItems_);
  binder_.choice(cbBaudRates, [](Esp32Settings& s) -> ChoiceList& { return s.baudRate; });
  connect(CbDevices, &QComboBox::activated, this, [this] { Guarded([this] { DeviceSelectionChange(); }); });
  connect(btNewDevice, &QPushButton::clicked, this, [this] { Guarded([this] { NewDeviceClick(); }); });
  connect(btForgetDevice, &QPushButton::clicked, this, [this] { Guarded([this] { ForgetDeviceClick(); }); });
  connect(btSaveConfig, &QPushButton::clicked, this, [this] { SaveDevice(); });
  connect(btComScan, &QPushButton::clicked, this, [this] { Guarded([this] { btComScanClick(); }); });
  return strip_;
}

QWidget* TFormESP32::BuildCommandColumn() {
  commands_ = new QWidget(this);
  commands_->setObjectName(QStringLiteral("pnlCommands"));
  commandLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, commands_);
  struct PageButton {
    Page page;
    const char* name;
    const char* caption;
  };
  const PageButton configure[] = {{HardwarePage, "btConfigDevice", "Hardware"},
                                  {DisplayPage, "btConfigDisplay", "Display"},
                                  {AudioPage, "btConfigAudio", "Audio"},
                                  {StoragePage, "btConfigSDCard", "Storage"},
                                  {NetworkPage, "btConfigWiFi", "Network"}};
  auto addButton = [this](const PageButton& button) {
    QPushButton* pushButton = NewButton(QLatin1String(button.name), QLatin1String(button.caption), commands_);
    pushButton->setMinimumHeight(28);
    pageButtons[button.page] = pushButton;
    commandLayout_->addWidget(pushButton);
    const Page page = button.page;
    connect(pushButton, &QPushButton::clicked, this, [this, page] { Guarded([this, page] { SelectConfigPage(page); }); });
  };
  commandHeadings_[0] = heading(QStringLiteral("Configure"), commands_);
  commandLayout_->addWidget(commandHeadings_[0]);
  for (const PageButton& button : configure) addButton(button);
  commandHeadings_[1] = heading(QStringLiteral("Actions"), commands_);
  commandLayout_->addWidget(commandHeadings_[1]);
  addButton({DeployPage, "btDeploy", "Deploy"});
  btCancel = NewButton(QStringLiteral("btCancelOperation"), QStringLiteral("Cancel"), commands_);
  btCancel->setVisible(false);
  commandLayout_->addWidget(btCancel);
  commandLayout_->addStretch(1);
  connect(btCancel, &QPushButton::clicked, this, [this] { CancelOperation(); });
  return commands_;
}

int TFormESP32::BesideWidth() const {
  // Each page at its least width (every list showing its longest item, every
  // caption whole) with room for the scroll bar of a page higher than its view.
  int pageWidth = 0;
  for (int index = 0; index < pages->count(); ++index) {
    auto* area = qobject_cast<QScrollArea*>(pages->widget(index));
    if (area == nullptr || area->widget() == nullptr) continue;
    const int need = area->widget()->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width() +
                     2 * area->frameWidth();
    pageWidth = std::max(pageWidth, need);
  }
  return kSideColumnWidth + outer_->spacing() + pageWidth;
}

QSize TFormESP32::sizeHint() const {
  const QSize current = QWidget::sizeHint();
  if (outer_ == nullptr) return current;
  return {kSideColumnWidth + outer_->spacing() + pages->sizeHint().width(), current.height()};
}

void TFormESP32::Arrange() {
  if (outer_ == nullptr) return;
  const Arrangement wanted = width() >= BesideWidth() ? Arrangement::Beside : Arrangement::Above;
  if (arranged_ && wanted == arrangement_) return;
  arranged_ = true;
  arrangement_ = wanted;
  const bool beside = wanted == Arrangement::Beside;
  outer_->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Beside the pages the command column takes the height under the strip;
  // above them the pages take it.
  side_->setStretch(1, beside ? 1 : 0);
  outer_->setStretch(0, 0);
  outer_->setStretch(1, 1);
  for (QWidget* part : {strip_, commands_}) {
    if (beside) {
      part->setFixedWidth(kSideColumnWidth);
    } else {
      part->setMinimumWidth(kSideColumnWidth);
      part->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
  commandLayout_->setDirection(beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // In a row the buttons speak for themselves.
  for (QLabel* title : commandHeadings_) title->setVisible(beside);
  PlaceDeviceStrip(beside);
}

void TFormESP32::PlaceDeviceStrip(bool beside) {
  while (QLayoutItem* item = stripGrid_->takeAt(0)) delete item;
  const auto& [device, name, port, baud] = stripCaptions_;
  // Beside: the fields under each other, "New" and "Forget" side by side over
  // "Save Device", "Scan Ports" under the port. Above: each field with its
  // buttons on its row.
  const std::vector<StripPlace> places =
      beside ? std::vector<StripPlace>{{stripHeading_, 0, 0, 4}, {device, 1, 0, 1},         {CbDevices, 1, 1, 3},
                                       {name, 2, 0, 1},          {EdDeviceName, 2, 1, 3},   {btNewDevice, 3, 0, 2},
                                       {btForgetDevice, 3, 2, 2}, {btSaveConfig, 4, 0, 4},  {lblDeviceDetails, 5, 0, 4},
                                       {port, 6, 0, 1},          {cmbSelectComPort, 6, 1, 3}, {btComScan, 7, 1, 3},
                                       {baud, 8, 0, 1},          {cbBaudRates, 8, 1, 3}}
             : std::vector<StripPlace>{{stripHeading_, 0, 0, 4}, {device, 1, 0, 1},        {CbDevices, 1, 1, 1},
                                       {btNewDevice, 1, 2, 1},   {btForgetDevice, 1, 3, 1}, {name, 2, 0, 1},
                                       {EdDeviceName, 2, 1, 1},  {btSaveConfig, 2, 2, 2},  {lblDeviceDetails, 3, 0, 4},
                                       {port, 4, 0, 1},          {cmbSelectComPort, 4, 1, 1}, {btComScan, 4, 2, 2},
                                       {baud, 5, 0, 1},          {cbBaudRates, 5, 1, 1}};
  for (const StripPlace& place : places) stripGrid_->addWidget(place.widget, place.row, place.column, 1, place.span);
  for (int column = 1; column < kStripColumns; ++column) stripGrid_->setColumnStretch(column, beside || column == 1 ? 1 : 0);
}

void TFormESP32::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

bool TFormESP32::event(QEvent* event) {
  // A page's least width may have changed (the Display page with another bus).
  if (event->type() == QEvent::LayoutRequest) Arrange();
  return QWidget::event(event);
}
