/*
 * Builds the ESP32 window's Storage page and its usage bar. The constructor lays out the
 * application file, SD card and storage check groups, then binds the file edit, the SD checkbox,
 * the drive list and the four pin edits to their Esp32Settings fields through the shared
 * SettingsBinder. A finished check goes to ShowUsage, which hands the result to the bar for
 * painting and shows its text and colour in the label below.
 */
#include "ide/esp32/views/storage_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/settings_binding.h"

namespace {

// Casts a LogColor to QRgb and lets QColor::fromRgb split it into its channels.
QColor rgb(LogColor colour) { return QColor::fromRgb(static_cast<QRgb>(colour)); }

}  // namespace

// The bar has a fixed height and grows only sideways; the 18-pixel minimum matches the height of
// its size hint.
StorageUsageBar::StorageUsageBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnDiskStatus"));
  setMinimumHeight(18);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageUsageBar::ShowUsage(const StorageUsage& usage) {
  usage_ = usage;
  update();
}

void StorageUsageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), rgb(kStorageBarBackground));
  // Until the first ShowUsage there is no result, so only the background is painted.
  if (!usage_) return;
  // The used part starts at the left edge. Its width is asked of the result for the bar's current
  // width, so each repaint after a resize scales it again.
  painter.fillRect(QRect(0, 0, usage_->UsedWidth(width()), height()), rgb(usage_->barColour));
}

Esp32StoragePage::Esp32StoragePage(SettingsBinder& binder, QWidget* parent) : QWidget(parent) {
  QVBoxLayout* column = NewPageColumn(this, QStringLiteral("save"), QStringLiteral("Storage and SD Card"));

  QGroupBox* app = NewGroup(QStringLiteral("Application File"), this);
  auto* appRow = new QHBoxLayout(app);
  EditZorvApp = NewEdit(QStringLiteral("EditZorvApp"), app);
  // The path is only shown on this page, never typed here, as its tooltip says.
  EditZorvApp->setReadOnly(true);
  BCButtonOpenFile = NewButton(QStringLiteral("BCButtonOpenFile"), QStringLiteral("..."), app);
  BCButtonOpenFile->setMaximumWidth(32);
  appRow->addWidget(NewLabel(QStringLiteral("App File:  "), app, QStringLiteral("Configured in the Project Explorer")));
  EditZorvApp->setToolTip(QStringLiteral("Configured in the Project Explorer"));
  appRow->addWidget(EditZorvApp, 1);
  appRow->addWidget(BCButtonOpenFile);
  column->addWidget(app);

  QGroupBox* sd = NewGroup(QStringLiteral("SD Card"), this);
  auto* sdGrid = new QGridLayout(sd);
  CheckBoxSDCard = new QCheckBox(QStringLiteral("Enable SSD"), sd);
  CheckBoxSDCard->setObjectName(QStringLiteral("CheckBoxSDCard"));
  // The checkbox spans both columns of row 0 and the pins take rows 1 to 4. The drive list sits in
  // row 5, below the pins, though it is created before them.
  sdGrid->addWidget(CheckBoxSDCard, 0, 0, 1, 2);
  ComboBoxDriveMaster = NewList(QStringLiteral("ComboBoxDriveMaster"), sd);
  AddRow(sdGrid, 5, QStringLiteral("Primary:  "), ComboBoxDriveMaster);
  EditSDCardMISO = NewNumberEdit(QStringLiteral("EditSDCardMISO"), sd);
  EditSDCardMOSI = NewNumberEdit(QStringLiteral("EditSDCardMOSI"), sd);
  EditSDCardSCLK = NewNumberEdit(QStringLiteral("EditSDCardSCLK"), sd);
  EditSDCardCS = NewNumberEdit(QStringLiteral("EditSDCardCS"), sd);
  AddRow(sdGrid, 1, QStringLiteral("MISO: "), EditSDCardMISO);
  AddRow(sdGrid, 2, QStringLiteral("MOSI :"), EditSDCardMOSI);
  AddRow(sdGrid, 3, QStringLiteral("SCLK :"), EditSDCardSCLK);
  AddRow(sdGrid, 4, QStringLiteral("CS :"), EditSDCardCS);
  column->addWidget(sd);

  QGroupBox* check = NewGroup(QStringLiteral("LittleFS Storage Check"), this);
  auto* checkColumn = new QVBoxLayout(check);
  btBuildLittleFS = NewButton(QStringLiteral("btBuildLittleFS"), QStringLiteral("Check Storage"), check);
  checkColumn->addWidget(btBuildLittleFS, 0, Qt::AlignLeft);
  pnDiskStatus = new StorageUsageBar(check);
  checkColumn->addWidget(pnDiskStatus);
  lblDiskInfo = new QLabel(QStringLiteral("Ready to verify."), check);
  lblDiskInfo->setObjectName(QStringLiteral("lblDiskInfo"));
  lblDiskInfo->setWordWrap(true);
  checkColumn->addWidget(lblDiskInfo);
  column->addWidget(check);
  column->addStretch(1);

  // Binding comes after every control exists. Each call ties one control to one field, so user
  // edits write the settings and the binder's Show() refills these controls.
  binder.edit(EditZorvApp, [](Esp32Settings& s) -> QString& { return s.zorvApp; });
  binder.check(CheckBoxSDCard, [](Esp32Settings& s) -> bool& { return s.sdEnable; });
  binder.choice(ComboBoxDriveMaster, [](Esp32Settings& s) -> ChoiceList& { return s.sdDriveMaster; });
  binder.edit(EditSDCardMISO, [](Esp32Settings& s) -> QString& { return s.sdMiso; });
  binder.edit(EditSDCardMOSI, [](Esp32Settings& s) -> QString& { return s.sdMosi; });
  binder.edit(EditSDCardSCLK, [](Esp32Settings& s) -> QString& { return s.sdSclk; });
  binder.edit(EditSDCardCS, [](Esp32Settings& s) -> QString& { return s.sdCs; });
}

void Esp32StoragePage::ShowUsage(const StorageUsage& usage) {
  pnDiskStatus->ShowUsage(usage);
  lblDiskInfo->setText(usage.text);
  // The colours are made for a dark panel.
  QPalette palette = lblDiskInfo->palette();
  palette.setColor(QPalette::Window, QColor(0x1E, 0x29, 0x3B));
  palette.setColor(QPalette::WindowText, rgb(usage.labelColour));
  lblDiskInfo->setPalette(palette);
  // Without auto-fill the label would not paint the Window colour set above, and the text colour
  // would sit on the page's own background.
  lblDiskInfo->setAutoFillBackground(true);
  lblDiskInfo->setMargin(3);
}
