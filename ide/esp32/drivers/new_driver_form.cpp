/*
 * Checks and converts the new-driver dialog's fields without touching widgets. CheckNewDriverForm
 * validates in a fixed order and returns the first failure along with the field to focus.
 * DriverOptionsFromForm turns the fields into a TDriverInfo, and I2CAgentRequestFromForm builds
 * the agent request from those options. FormSignature flattens the fields into one string so the
 * dialog can compare two states of the form.
 */
#include "ide/esp32/drivers/new_driver_form.h"

#include <QStringList>

#include "ide/esp32/core/esp32_text.h"
#include "ide/esp32/drivers/driver_parser.h"

namespace {

// Limited to ASCII, so letters of other scripts, which QChar::isLetter would accept, fail the
// identifier check.
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QString booleanWord(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

TNewDriverFormCheck failure(const char* message, TNewDriverField field) {
  return {false, QString::fromUtf8(message), field};
}

// For label "chip name": "The chip name must be a single line (no line breaks or control
// characters).".
TNewDriverFormCheck notOneLine(const char* label, TNewDriverField field) {
  return {false, QStringLiteral("The %1 must be a single line (no line breaks or control characters).").arg(QLatin1String(label)),
          field};
}

}  // namespace

bool IsValidIdentifier(const QString& text) {
  if (text.isEmpty()) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A digit passes only after the first character: "_x1" is valid, "1x" is not.
    const bool allowed = isAsciiLetter(c) || c == u'_' || (i > 0 && c >= u'0' && c <= u'9');
    if (!allowed) return false;
  }
  return true;
}

// Empty text counts as one line.
bool IsOneLineText(const QString& text) {
  for (QChar c : text) {
    if (IsControlCharacter(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
  }
  return true;
}

TNewDriverFormCheck CheckNewDriverForm(const TNewDriverForm& form, bool addressRequired) {
  // The blank check on the trimmed name comes first, so a name of only spaces gets the "required"
  // message; the identifier check then runs on the untrimmed name, so " led" fails.
  if (form.Name.trimmed().isEmpty()) return failure("The driver name is required.", TNewDriverField::Name);
  if (!IsValidIdentifier(form.Name)) {
    return failure("The driver name must be a valid identifier (no spaces or special characters).",
                   TNewDriverField::Name);
  }
  // The checks run on trimmed text, so line breaks at the ends pass because trimming removes them.
  if (!IsOneLineText(form.Version.trimmed())) return notOneLine("version", TNewDriverField::Version);
  if (!IsOneLineText(form.Description.trimmed())) return notOneLine("description", TNewDriverField::Description);
  if (form.Chip.trimmed().isEmpty()) return failure("The chip name is required.", TNewDriverField::Chip);
  if (!IsOneLineText(form.Chip.trimmed())) return notOneLine("chip name", TNewDriverField::Chip);
  const QString address = form.Address.trimmed();
  // With addressRequired false, as for AI generation, an empty address passes every address check.
  if (addressRequired && address.isEmpty()) {
    return failure("The I2C address is required to create the driver manually.\r\n"
                   "Leave it empty only when generating with AI.",
                   TNewDriverField::Address);
  }
  if (!IsOneLineText(address)) return notOneLine("I2C address", TNewDriverField::Address);
  // Any text that parses to 0 is rejected, whatever it was.
  if (!address.isEmpty() && TDriverParser::ParseI2CAddress(address.toUtf8()) == 0) {
    return failure("The I2C address is invalid. Use 0x76 format or decimal 118.", TNewDriverField::Address);
  }
  // A default check means success: Ok true, no message, Field None.
  return {};
}

// 3 stays 3, while -1 (nothing chosen) and 9 both become 6.
int32_t FormCategoryIndex(int32_t listIndex) { return listIndex >= 0 && listIndex <= 5 ? listIndex : 6; }

TDriverInfo DriverOptionsFromForm(const TNewDriverForm& form) {
  TDriverInfo info;
  info.Name = form.Name.trimmed();
  info.Version = form.Version.trimmed();
  info.Description = form.Description.trimmed();
  info.CategoryIndex = FormCategoryIndex(form.CategoryIndex);
  info.Chip = form.Chip.trimmed();
  info.I2CAddrText = form.Address.trimmed();
  info.I2CAddress = TDriverParser::ParseI2CAddress(form.Address.toUtf8());
  info.Author = QStringLiteral("User");
  info.IncludeRead = form.IncludeRead;
  info.IncludeWrite = form.IncludeWrite;
  info.IncludeReadWord = form.IncludeReadWord;
  info.IncludeSetBit = form.IncludeSetBit;
  return info;
}

// Fields are trimmed before joining, so edits to leading or trailing whitespace alone leave the
// signature unchanged.
QString FormSignature(const TNewDriverForm& form) {
  return QStringList{form.Name.trimmed(),
                     form.Version.trimmed(),
                     form.Description.trimmed(),
                     form.Chip.trimmed(),
                     form.Address.trimmed(),
                     QString::number(FormCategoryIndex(form.CategoryIndex)),
                     booleanWord(form.IncludeRead),
                     booleanWord(form.IncludeWrite),
                     booleanWord(form.IncludeReadWord),
                     booleanWord(form.IncludeSetBit),
                     form.DatasheetText.trimmed(),
                     form.UserNotes.trimmed()}
      .join(QLatin1Char('|'));
}

// Built from the trimmed options, so the request carries the address as text and an empty address
// can go to the agent. The datasheet text goes as typed, while the notes are trimmed.
TZorvI2CAgentRequest I2CAgentRequestFromForm(const TNewDriverForm& form, const QDateTime& now) {
  const TDriverInfo info = DriverOptionsFromForm(form);
  TZorvI2CAgentRequest request;
  request.RequestId = NewI2CAgentRequestId(now);
  request.Name = info.Name;
  request.Chip = info.Chip;
  request.Address = info.I2CAddrText;
  request.Category = CategoryName(info.CategoryIndex);
  request.Description = info.Description;
  request.Version = info.Version;
  request.DatasheetText = form.DatasheetText;
  request.UserNotes = form.UserNotes.trimmed();
  request.Board = QStringLiteral("generic");
  request.IncludeRead = info.IncludeRead;
  request.IncludeWrite = info.IncludeWrite;
  request.IncludeReadWord = info.IncludeReadWord;
  request.IncludeSetBit = info.IncludeSetBit;
  return request;
}
