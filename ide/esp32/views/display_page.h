// The ESP32 window's Display page: the panel settings, the bus settings and
// the pin assignment, laid out for the selected bus (BusLayout). Each pin and
// DSI value stands with its caption in a cell; a row of cells wraps when the
// page is narrow. The dummy-read, TE and PEN edits and the five panel check
// boxes only carry values through configurations and are never shown.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "ide/esp32/core/bus_layout.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SettingsBinder;
class SignedNumKeyFilter;

class Esp32DisplayPage : public QWidget {
 public:
  struct Handlers {
    std::function<void()> busChanged;         // DisplayBusChange
    std::function<void()> controllerChanged;  // ControllerModelChange
    std::function<void()> dsiEdited;          // DsiValueEdited (size and DSI edits)
  };
  Esp32DisplayPage(SettingsBinder& binder, SignedNumKeyFilter& keys, const Handlers& handlers,
                   QWidget* parent = nullptr);

  // Shows, captions and places the controls as the layout says.
  void ApplyLayout(const BusLayout& layout);

  // A caption and its control.
  struct Field {
    QLabel* label = nullptr;
    QWidget* control = nullptr;
  };
  const Field& field(DisplayControl control) const { return fields_[static_cast<size_t>(control)]; }

  QComboBox* CbControllerModel = nullptr;
  QComboBox* CbDisplayBus = nullptr;
  QLineEdit* EdTFTWidth = nullptr;
  QLineEdit* EdTFTHeight = nullptr;
  QLabel* busTitle = nullptr;
  std::array<Field, 2> memorySize;        // "Mem W:", "Mem H:"
  std::array<QLabel*, 4> dsiSections{};   // "DSI link" .. "Auxiliary LDO"
  std::array<Field, 12> dsiFields;        // in DsiValues order
  std::array<QLabel*, 3> pinGroupLabels{};
  std::array<QWidget*, 9> neverShown{};   // dummy-read, TE, PEN edits and the five check boxes

 private:
  Field addPin(DisplayControl control, const QString& name, const QString& caption, const QString& hint);

  std::array<Field, static_cast<size_t>(DisplayControl::Count)> fields_;
  // The cell of each pin field (null for the other controls).
  std::array<QWidget*, static_cast<size_t>(DisplayControl::Count)> pinCells_{};
  QGroupBox* pins_ = nullptr;
  QVBoxLayout* pinRows_ = nullptr;
  SignedNumKeyFilter& keys_;
};
