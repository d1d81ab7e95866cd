// What the new-driver dialog does with its fields, without its widgets: the
// input check, the new driver's options, the form signature that tells
// whether the fields changed after an AI preview was accepted, and the agent
// request.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

#include "ide/esp32/drivers/driver_template.h"
#include "ide/esp32/drivers/i2c_agent_protocol.h"

// The dialog's fields as typed.
struct TNewDriverForm {
  QString Name;
  QString Version;
  QString Description;
  QString Chip;
  QString Address;
  int32_t CategoryIndex = 2;  // the category list's index; -1: none chosen (misc)
  bool IncludeRead = true;
  bool IncludeWrite = true;
  bool IncludeReadWord = false;
  bool IncludeSetBit = false;
  QString DatasheetText;
  QString UserNotes;
};

enum class TNewDriverField { None, Name, Version, Description, Chip, Address };

struct TNewDriverFormCheck {
  bool Ok = true;
  QString Message;  // the message the dialog shows
  TNewDriverField Field = TNewDriverField::None;  // the field that gets the focus
};

// The first failing check, in the dialog's order: name given, name an
// identifier, version and description one line each, chip given and one line,
// address given (when required), one line and a number other than 0. The
// one-line fields go into the new driver's tag comments, where a line break
// would start a line of its own (another tag, or code).
TNewDriverFormCheck CheckNewDriverForm(const TNewDriverForm& form, bool addressRequired);
// An ASCII letter or '_' first, then letters, digits or '_'.
bool IsValidIdentifier(const QString& text);
// No line break (CR, LF, U+2028, U+2029) and no other control character.
bool IsOneLineText(const QString& text);

// The category index of the list's index: 0 .. 5 as they are, anything else 6 (misc).
int32_t FormCategoryIndex(int32_t listIndex);
// The options of the new driver (author "User").
TDriverInfo DriverOptionsFromForm(const TNewDriverForm& form);
// The trimmed name, version, description, chip and address, the category
// index, the four options as True/False, the trimmed datasheet text and notes,
// joined with '|'.
QString FormSignature(const TNewDriverForm& form);
// The agent request for the fields (board "generic").
TZorvI2CAgentRequest I2CAgentRequestFromForm(const TNewDriverForm& form,
                                             const QDateTime& now = QDateTime::currentDateTime());
