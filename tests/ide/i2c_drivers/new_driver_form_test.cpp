// The new-driver dialog's rules without its widgets: the input check, the
// options, the form signature and the agent request.
#include <gtest/gtest.h>

#include "ide/esp32/drivers/new_driver_form.h"

namespace {

// Every field is valid but padded with blanks, so the tests can show which fields are trimmed and
// which are kept as typed.
TNewDriverForm filledForm() {
  TNewDriverForm form;
  form.Name = QStringLiteral("Bme280");
  form.Version = QStringLiteral(" 1.0.0 ");
  form.Description = QStringLiteral(" Ambiente ");
  form.Chip = QStringLiteral(" BME280 ");
  form.Address = QStringLiteral(" 0x76 ");
  form.DatasheetText = QStringLiteral(" http://127.0.0.1/ds.pdf ");
  form.UserNotes = QStringLiteral(" board v2 ");
  return form;
}

// Checks run name, chip, address, and the first failure wins. " " counts as an empty name, while "
// Bme" fails as a non-identifier: the name is not trimmed before the identifier check. A blank
// address fails only when it is required; an empty optional one passes. "0" is invalid even when
// the address is optional, and a leading underscore or a decimal "118" is accepted.
TEST(NewDriverFormTest, InputCheckInTheDialogsOrder) {
  const struct {
    const char* name;
    const char* chip;
    const char* address;
    bool addressRequired;
    TNewDriverField field;
    const char* message;
  } cases[] = {
      {" ", "X", "1", true, TNewDriverField::Name, "The driver name is required."},
      {"Bme 280", "X", "1", true, TNewDriverField::Name,
       "The driver name must be a valid identifier (no spaces or special characters)."},
      {"9lives", "X", "1", true, TNewDriverField::Name,
       "The driver name must be a valid identifier (no spaces or special characters)."},
      {" Bme", "X", "1", true, TNewDriverField::Name,
       "The driver name must be a valid identifier (no spaces or special characters)."},
      {"Bme", " ", "1", true, TNewDriverField::Chip, "The chip name is required."},
      {"Bme", "X", " ", true, TNewDriverField::Address,
       "The I2C address is required to create the driver manually.\r\nLeave it empty only when generating with AI."},
      {"Bme", "X", "", false, TNewDriverField::None, ""},
      {"Bme", "X", "0", false, TNewDriverField::Address, "The I2C address is invalid. Use 0x76 format or decimal 118."},
      {"_bme_2", "X", "118", true, TNewDriverField::None, ""},
  };
  for (const auto& item : cases) {
    TNewDriverForm form;
    form.Name = QString::fromUtf8(item.name);
    form.Chip = QString::fromUtf8(item.chip);
    form.Address = QString::fromUtf8(item.address);
    const TNewDriverFormCheck check = CheckNewDriverForm(form, item.addressRequired);
    // Ok is true exactly when no field is flagged.
    EXPECT_EQ(check.Ok, item.field == TNewDriverField::None) << item.name << "|" << item.address;
    EXPECT_EQ(check.Field, item.field) << item.name << "|" << item.address;
    EXPECT_EQ(check.Message.toStdString(), item.message);
  }
}

// The one-line fields go into the new driver's tag comments: a line break
// there would start a tag or a line of code of its own.
TEST(NewDriverFormTest, OneLineFieldsRefuseLineBreaksAndControlCharacters) {
  // A pointer to member lets one table aim each case at a different QString field of the form.
  const struct {
    QString TNewDriverForm::*field;
    QString text;
    TNewDriverField focus;
    const char* label;
  } cases[] = {
      {&TNewDriverForm::Description, QStringLiteral("d\n// @driver Injected"), TNewDriverField::Description, "description"},
      {&TNewDriverForm::Description, QStringLiteral("d\r// @i2c_addr 0x10"), TNewDriverField::Description, "description"},
      {&TNewDriverForm::Description, QStringLiteral("d") + QChar(0x2028) + "x", TNewDriverField::Description,
       "description"},
      {&TNewDriverForm::Version, QStringLiteral("1.0\n// @example\n// x"), TNewDriverField::Version, "version"},
      {&TNewDriverForm::Version, QStringLiteral("1.0\x1b[2J"), TNewDriverField::Version, "version"},
      {&TNewDriverForm::Chip, QStringLiteral("BME\n    def evil()"), TNewDriverField::Chip, "chip name"},
      {&TNewDriverForm::Address, QStringLiteral("0x76\n// @driver X"), TNewDriverField::Address, "I2C address"},
  };
  for (const auto& item : cases) {
    TNewDriverForm form = filledForm();
    // Only one field of an otherwise valid form changes, so the reported field and message come
    // from that field.
    form.*item.field = item.text;
    const TNewDriverFormCheck check = CheckNewDriverForm(form, true);
    EXPECT_FALSE(check.Ok) << item.text.toStdString();
    EXPECT_EQ(check.Field, item.focus) << item.text.toStdString();
    EXPECT_EQ(check.Message, QStringLiteral("The %1 must be a single line (no line breaks or control characters).")
                                 .arg(QLatin1String(item.label)));
  }
  // Blanks and line ends around a field are trimmed away, as the driver takes it.
  TNewDriverForm form = filledForm();
  // A trailing newline and accented letters pass: surrounding blanks and line ends are trimmed
  // before the single-line check.
  form.Description = QStringLiteral("  Sensor ambiental, \u00e1\u00e9 \n");
  EXPECT_TRUE(CheckNewDriverForm(form, true).Ok);
}

TEST(NewDriverFormTest, OptionsSignatureAndRequest) {
  TNewDriverForm form = filledForm();
  // Chip and address come out trimmed, and "0x76" is parsed to 118. The form sets no Include
  // flags, so read and write on with the others off is what DriverOptionsFromForm gives.
  const TDriverInfo info = DriverOptionsFromForm(form);
  EXPECT_EQ(info.Chip, QStringLiteral("BME280"));
  EXPECT_EQ(info.I2CAddrText, QStringLiteral("0x76"));
  EXPECT_EQ(info.I2CAddress, 118);
  EXPECT_EQ(info.CategoryIndex, 2);
  EXPECT_EQ(info.Author, QStringLiteral("User"));
  EXPECT_TRUE(info.IncludeRead && info.IncludeWrite && !info.IncludeReadWord && !info.IncludeSetBit);

  // The signature joins the trimmed fields, the category index and the four flags as True/False
  // with "|".
  EXPECT_EQ(FormSignature(form),
            QStringLiteral("Bme280|1.0.0|Ambiente|BME280|0x76|2|True|True|False|False|http://127.0.0.1/ds.pdf|board v2"));
  form.CategoryIndex = -1;  // nothing chosen: misc
  EXPECT_EQ(DriverOptionsFromForm(form).CategoryIndex, 6);
  EXPECT_TRUE(FormSignature(form).contains(QStringLiteral("|0x76|6|")));

  // The id is the prefix plus yyyyMMddhhmmsszzz: 2025-01-31 14:05:09.007 gives 20250131140509007.
  // The category goes by name, so index 6 becomes "misc".
  const TZorvI2CAgentRequest request = I2CAgentRequestFromForm(form, QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 7)));
  EXPECT_EQ(request.RequestId, QStringLiteral("new-i2c-driver-20250131140509007"));
  EXPECT_EQ(request.Category, QStringLiteral("misc"));
  EXPECT_EQ(request.Address, QStringLiteral("0x76"));
  EXPECT_EQ(request.DatasheetText, QStringLiteral(" http://127.0.0.1/ds.pdf "));  // as typed
  EXPECT_EQ(request.UserNotes, QStringLiteral("board v2"));
  EXPECT_EQ(request.Board, QStringLiteral("generic"));
}

}  // namespace
