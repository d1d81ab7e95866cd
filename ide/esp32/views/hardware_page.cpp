/*
 * Builds the ESP32 window's Hardware page as one column: a heading, an MCU and flash group, a
 * device identity group and the hardware-profile group. It then binds the lists and edits to
 * Esp32Settings through the SettingsBinder, so that user changes reach the settings and
 * SettingsBinder::Show writes them back. The binder calls come after every widget exists, because
 * each call captures its widget. The Get Info, Generate and Get MAC buttons, and everything in the
 * profile group, get no handlers here; they are public members for other code to connect.
 */
#include "ide/esp32/views/hardware_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/settings_binding.h"

// Every control is parented to the group, so the group box owns them and goes wherever the caller
// adds it. The controls come back without connections.
HWProfileControls BuildHWProfileGroup(QWidget* parent) {
  HWProfileControls controls;
  controls.group = NewGroup(QStringLiteral("Hardware Profiles"), parent);
  auto* column = new QVBoxLayout(controls.group);
  auto* top = new QHBoxLayout;
  controls.CbHWProfiles = NewList(QStringLiteral("CbHWProfiles"), controls.group);
  controls.btApplyHWProfile = NewButton(QStringLiteral("btApplyHWProfile"), QStringLiteral("Apply"), controls.group);
  // A stretch factor of 1 gives the profile list all the row's spare width, and the Apply button
  // keeps its natural size.
  top->addWidget(controls.CbHWProfiles, 1);
  top->addWidget(controls.btApplyHWProfile);
  column->addLayout(top);
  // Placeholder text for the label until the list is first filled.
  controls.lblHWProfileDetails = new QLabel(QStringLiteral("No hardware profiles loaded."), controls.group);
  controls.lblHWProfileDetails->setObjectName(QStringLiteral("lblHWProfileDetails"));
  controls.lblHWProfileDetails->setWordWrap(true);
  column->addWidget(controls.lblHWProfileDetails);
  auto* bottom = new QHBoxLayout;
  controls.btImportProfile = NewButton(QStringLiteral("btImportProfile"), QStringLiteral("Import"), controls.group);
  controls.btExportProfile = NewButton(QStringLiteral("btExportProfile"), QStringLiteral("Export"), controls.group);
  bottom->addWidget(controls.btImportProfile);
  bottom->addWidget(controls.btExportProfile);
  bottom->addStretch(1);
  column->addLayout(bottom);
  return controls;
}

Esp32HardwarePage::Esp32HardwarePage(SettingsBinder& binder, const std::function<void()>& mcuChanged,
                                     QWidget* parent)
    : QWidget(parent) {
  // An empty icon name means no icon label is made, so the gear character in the words is the
  // heading's only symbol.
  QVBoxLayout* column = NewPageColumn(this, QString(), QStringLiteral("⚙ Hardware Configuration"));

  QGroupBox* mcuGroup = NewGroup(QStringLiteral("MCU AND  FLASH"), this);
  auto* mcuGrid = new QGridLayout(mcuGroup);
  ComboBox1 = NewList(QStringLiteral("ComboBox1"), mcuGroup);
  cbBootloaders = NewList(QStringLiteral("cbBootloaders"), mcuGroup);
  cmbFlashSize = NewList(QStringLiteral("cmbFlashSize"), mcuGroup);
  btGetChipInfo = NewButton(QStringLiteral("btGetChipInfo"), QStringLiteral("Get Info"), mcuGroup,
                            QStringLiteral("Get Chip Info"));
  AddRow(mcuGrid, 0, QStringLiteral("MCU model :"), ComboBox1);
  AddRow(mcuGrid, 1, QStringLiteral("Flash Mode :"), cbBootloaders);
  AddRow(mcuGrid, 2, QStringLiteral("Flash Size :"), cmbFlashSize);
  // AddRow fills columns 0 and 1, so the button sits in column 2 beside the Flash Size list.
  mcuGrid->addWidget(btGetChipInfo, 2, 2);
  column->addWidget(mcuGroup);

  QGroupBox* identity = NewGroup(QStringLiteral("Device Identity"), this);
  auto* identityGrid = new QGridLayout(identity);
  EditDevID = NewEdit(QStringLiteral("EditDevID"), identity);
  btGenerateDevID = NewButton(QStringLiteral("btGenerateDevID"), QStringLiteral("Generate"), identity,
                              QStringLiteral("Automatically generate based on the device's mac address."));
  EditViewMAC = NewEdit(QStringLiteral("EditViewMAC"), identity);
  btGetMacAddress = NewButton(QStringLiteral("btGetMacAddress"), QStringLiteral("Get MAC"), identity);
  // AddRow puts this hint on both the caption label and the edit.
  AddRow(identityGrid, 0, QStringLiteral("Device Name :"), EditDevID,
         QStringLiteral("Name generated from the mac address"));
  identityGrid->addWidget(btGenerateDevID, 0, 2);
  AddRow(identityGrid, 1, QStringLiteral("MAC Address :"), EditViewMAC);
  identityGrid->addWidget(btGetMacAddress, 1, 2);
  column->addWidget(identity);

  // The returned struct is stored by value; the widgets it points to are owned by the group box,
  // which is parented to this page.
  hwProfiles = BuildHWProfileGroup(this);
  column->addWidget(hwProfiles.group);
  column->addStretch(1);

  // Only the MCU list passes a handler. After the user activates an entry, the binder sets the
  // list's index in the settings, then runs mcuChanged, then the binder's own after-change step.
  binder.choice(ComboBox1, [](Esp32Settings& s) -> ChoiceList& { return s.mcu; }, mcuChanged);
  binder.choice(cbBootloaders, [](Esp32Settings& s) -> ChoiceList& { return s.flashMode; });
  binder.choice(cmbFlashSize, [](Esp32Settings& s) -> ChoiceList& { return s.flashSize; });
  binder.edit(EditDevID, [](Esp32Settings& s) -> QString& { return s.devId; });
  binder.edit(EditViewMAC, [](Esp32Settings& s) -> QString& { return s.macAddress; });
}
