/*
 * Builds the Audio page's controls in four groups (hardware, buzzer, I2S pins, render task) and
 * binds each one to an Esp32Settings member through the SettingsBinder, so that a user change
 * writes the member and then runs settingChanged. Every number edit is also handed to the
 * SignedNumKeyFilter; the lists and check boxes are not. The window later calls ShowEnabled with
 * the audio rules' result, which enables or disables each control together with its caption. That
 * pairing works only because addRow makes the caption the control's buddy and gives both the same
 * parent, the group box that enable searches.
 */
#include "ide/esp32/views/audio_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ide/esp32/views/page_layout.h"
#include "ide/esp32/views/settings_binding.h"
#include "ide/esp32/views/signed_num_filter.h"

namespace {

// A control and its caption enabled together.
void enable(QWidget* control, bool on) {
  // The caption is found, not stored: the control's parent is searched for direct child labels
  // whose buddy is this control. A check box or an edit placed without addRow has no such label,
  // so only the control itself changes.
  control->setEnabled(on);
  for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->buddy() == control) label->setEnabled(on);
  }
}

// Caption in the given column and the control one column to its right, e.g. column 2 puts
// "Frames:" at 2 and the edit at 3. The label is parented to the grid's widget, the same group box
// as the control, which enable depends on.
QLabel* addRow(QGridLayout* grid, int row, int column, const QString& caption, QWidget* control) {
  QLabel* label = NewLabel(caption, grid->parentWidget());
  label->setBuddy(control);
  grid->addWidget(label, row, column);
  grid->addWidget(control, row, column + 1);
  return label;
}

}  // namespace

Esp32AudioPage::Esp32AudioPage(SettingsBinder& binder, SignedNumKeyFilter& keys,
                               const std::function<void()>& settingChanged, QWidget* parent)
    : QWidget(parent) {
  // Page title with a leading space; the first argument is passed empty.
  QVBoxLayout* column = NewPageColumn(this, QString(), QStringLiteral(" Audio Configuration"));

  QGroupBox* hardware = NewGroup(QStringLiteral("Audio hardware"), this);
  auto* hardwareGrid = new QGridLayout(hardware);
  CheckBoxAudioEnable = new QCheckBox(QStringLiteral("Enable audio hardware"), hardware);
  CheckBoxAudioEnable->setObjectName(QStringLiteral("CheckBoxAudioEnable"));
  // The enable box spans two columns, over the Backend caption and its list.
  hardwareGrid->addWidget(CheckBoxAudioEnable, 0, 0, 1, 2);
  CbAudioBackend = NewList(QStringLiteral("CbAudioBackend"), hardware);
  addRow(hardwareGrid, 1, 0, QStringLiteral("Backend:"), CbAudioBackend);
  CheckBoxAudioStereo = new QCheckBox(QStringLiteral("Stereo output"), hardware);
  CheckBoxAudioStereo->setObjectName(QStringLiteral("CheckBoxAudioStereo"));
  // Stereo takes columns 2 and 3 of row 1, beside the backend list, where the Frames row below has
  // its caption and edit.
  hardwareGrid->addWidget(CheckBoxAudioStereo, 1, 2, 1, 2);
  CbAudioSampleRate = NewList(QStringLiteral("CbAudioSampleRate"), hardware);
  addRow(hardwareGrid, 2, 0, QStringLiteral("Rate:"), CbAudioSampleRate);
  EdAudioBlockFrames = NewNumberEdit(QStringLiteral("EdAudioBlockFrames"), hardware);
  addRow(hardwareGrid, 2, 2, QStringLiteral("Frames:"), EdAudioBlockFrames);
  column->addWidget(hardware);

  QGroupBox* buzzer = NewGroup(QStringLiteral("Buzzer"), this);
  auto* buzzerGrid = new QGridLayout(buzzer);
  EdAudioBuzzerPin = NewNumberEdit(QStringLiteral("EdAudioBuzzerPin"), buzzer);
  addRow(buzzerGrid, 0, 0, QStringLiteral("GPIO:"), EdAudioBuzzerPin);
  // The empty third column takes the spare width, so the single GPIO row stays at the left instead
  // of stretching.
  buzzerGrid->setColumnStretch(2, 1);
  column->addWidget(buzzer);

  QGroupBox* i2s = NewGroup(QStringLiteral("I2S pins"), this);
  auto* i2sGrid = new QGridLayout(i2s);
  EdAudioI2SPort = NewNumberEdit(QStringLiteral("EdAudioI2SPort"), i2s);
  EdAudioMCLK = NewNumberEdit(QStringLiteral("EdAudioMCLK"), i2s);
  EdAudioBCLK = NewNumberEdit(QStringLiteral("EdAudioBCLK"), i2s);
  EdAudioWS = NewNumberEdit(QStringLiteral("EdAudioWS"), i2s);
  EdAudioDOUT = NewNumberEdit(QStringLiteral("EdAudioDOUT"), i2s);
  EdAudioDIN = NewNumberEdit(QStringLiteral("EdAudioDIN"), i2s);
  EdAudioMCLKMultiple = NewNumberEdit(QStringLiteral("EdAudioMCLKMultiple"), i2s);
  addRow(i2sGrid, 0, 0, QStringLiteral("Port:"), EdAudioI2SPort);
  addRow(i2sGrid, 0, 2, QStringLiteral("MCLK:"), EdAudioMCLK);
  addRow(i2sGrid, 1, 0, QStringLiteral("BCLK:"), EdAudioBCLK);
  addRow(i2sGrid, 1, 2, QStringLiteral("WS/LRCK:"), EdAudioWS);
  addRow(i2sGrid, 2, 0, QStringLiteral("DOUT:"), EdAudioDOUT);
  addRow(i2sGrid, 2, 2, QStringLiteral("DIN:"), EdAudioDIN);
  addRow(i2sGrid, 3, 0, QStringLiteral("MCLK multiple:"), EdAudioMCLKMultiple);
  column->addWidget(i2s);

  QGroupBox* task = NewGroup(QStringLiteral("Render task"), this);
  auto* taskGrid = new QGridLayout(task);
  CbAudioTaskCore = NewList(QStringLiteral("CbAudioTaskCore"), task);
  EdAudioTaskPriority = NewNumberEdit(QStringLiteral("EdAudioTaskPriority"), task);
  EdAudioTaskStack = NewNumberEdit(QStringLiteral("EdAudioTaskStack"), task);
  addRow(taskGrid, 0, 0, QStringLiteral("Core:"), CbAudioTaskCore);
  addRow(taskGrid, 0, 2, QStringLiteral("Priority:"), EdAudioTaskPriority);
  // The stack edit has no caption: it sits in column 4 after the priority edit and is enabled only
  // by itself.
  taskGrid->addWidget(EdAudioTaskStack, 0, 4);
  column->addWidget(task);
  column->addStretch(1);

  // One copy of the callback shared by every binding below.
  const std::function<void()> changed = settingChanged;
  binder.check(CheckBoxAudioEnable, [](Esp32Settings& s) -> bool& { return s.audioEnable; }, changed);
  binder.choice(CbAudioBackend, [](Esp32Settings& s) -> ChoiceList& { return s.audioBackend; }, changed);
  binder.check(CheckBoxAudioStereo, [](Esp32Settings& s) -> bool& { return s.audioStereo; }, changed);
  binder.choice(CbAudioSampleRate, [](Esp32Settings& s) -> ChoiceList& { return s.audioSampleRate; }, changed);
  binder.choice(CbAudioTaskCore, [](Esp32Settings& s) -> ChoiceList& { return s.audioTaskCore; }, changed);
  // Each number edit with the member it edits; the loop binds them all alike and registers each
  // with the key filter.
  const std::pair<QLineEdit*, QString Esp32Settings::*> numbers[] = {
      {EdAudioBlockFrames, &Esp32Settings::audioBlockFrames}, {EdAudioBuzzerPin, &Esp32Settings::audioBuzzerPin},
      {EdAudioI2SPort, &Esp32Settings::audioI2sPort},         {EdAudioMCLK, &Esp32Settings::audioMclk},
      {EdAudioBCLK, &Esp32Settings::audioBclk},               {EdAudioWS, &Esp32Settings::audioWs},
      {EdAudioDOUT, &Esp32Settings::audioDout},               {EdAudioDIN, &Esp32Settings::audioDin},
      {EdAudioMCLKMultiple, &Esp32Settings::audioMclkMultiple}, {EdAudioTaskPriority, &Esp32Settings::audioTaskPriority},
      {EdAudioTaskStack, &Esp32Settings::audioTaskStack}};
  for (const auto& number : numbers) {
    // The member pointer is copied into the lambda, so the accessor does not refer to this local
    // array, which ends with the constructor.
    QString Esp32Settings::*const field = number.second;
    binder.edit(number.first, [field](Esp32Settings& s) -> QString& { return s.*field; }, changed);
    keys.watch(number.first);
  }
}

// Each flag of the rules' result enables a set of controls: i2sPins the seven I2S edits,
// renderTask the core list, priority and stack. CheckBoxAudioEnable is never changed here, so it
// stays enabled.
void Esp32AudioPage::ShowEnabled(const AudioEnabledControls& enabled) {
  enable(CbAudioBackend, enabled.backend);
  enable(CbAudioSampleRate, enabled.sampleRate);
  enable(EdAudioBlockFrames, enabled.blockFrames);
  enable(CheckBoxAudioStereo, enabled.stereo);
  for (QWidget* pin : {static_cast<QWidget*>(EdAudioI2SPort), static_cast<QWidget*>(EdAudioMCLK),
                       static_cast<QWidget*>(EdAudioBCLK), static_cast<QWidget*>(EdAudioWS),
                       static_cast<QWidget*>(EdAudioDOUT), static_cast<QWidget*>(EdAudioDIN),
                       static_cast<QWidget*>(EdAudioMCLKMultiple)}) {
    enable(pin, enabled.i2sPins);
  }
  enable(CbAudioTaskCore, enabled.renderTask);
  enable(EdAudioTaskPriority, enabled.renderTask);
  enable(EdAudioTaskStack, enabled.renderTask);
  enable(EdAudioBuzzerPin, enabled.buzzerPin);
}
