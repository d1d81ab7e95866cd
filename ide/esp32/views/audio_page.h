// The ESP32 window's Audio page: the audio hardware, the buzzer, the I2S
// pins and the render task. Controls are enabled by the audio rules; none is
// hidden.
#pragma once

#include <QWidget>

#include <functional>

#include "ide/esp32/core/audio_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class SettingsBinder;
class SignedNumKeyFilter;

class Esp32AudioPage : public QWidget {
 public:
  // settingChanged runs after every user change of an audio control.
  Esp32AudioPage(SettingsBinder& binder, SignedNumKeyFilter& keys, const std::function<void()>& settingChanged,
                 QWidget* parent = nullptr);

  void ShowEnabled(const AudioEnabledControls& enabled);

  QCheckBox* CheckBoxAudioEnable = nullptr;
  QComboBox* CbAudioBackend = nullptr;
  QCheckBox* CheckBoxAudioStereo = nullptr;
  QComboBox* CbAudioSampleRate = nullptr;
  QLineEdit* EdAudioBlockFrames = nullptr;
  QLineEdit* EdAudioBuzzerPin = nullptr;
  QLineEdit* EdAudioI2SPort = nullptr;
  QLineEdit* EdAudioMCLK = nullptr;
  QLineEdit* EdAudioBCLK = nullptr;
  QLineEdit* EdAudioWS = nullptr;
  QLineEdit* EdAudioDOUT = nullptr;
  QLineEdit* EdAudioDIN = nullptr;
  QLineEdit* EdAudioMCLKMultiple = nullptr;
  QComboBox* CbAudioTaskCore = nullptr;
  QLineEdit* EdAudioTaskPriority = nullptr;
  QLineEdit* EdAudioTaskStack = nullptr;
};
