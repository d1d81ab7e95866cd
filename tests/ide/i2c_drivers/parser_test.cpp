// The driver tag parser on fixture drivers and small texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ide/esp32/drivers/driver_parser.h"

namespace {

// ZORV_TEST_SOURCE_DIR is a string literal joined at compile time with the fixture folder.
QString fixture(const char* name) { return QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/i2c_drivers/fixtures/") + name; }

// EXPECT rather than ASSERT: a missing fixture is reported and the function still returns, with
// empty bytes.
QByteArray readFixture(const char* name) {
  QFile file(fixture(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// Record fields are byte arrays; turning them into std::string lets gtest print mismatches
// readably.
std::string text(const QByteArray& bytes) { return bytes.toStdString(); }

// A flat copy of a parsed method. The defaulted == compares every member, so a whole method list
// can be checked in one EXPECT_EQ.
struct MethodSummary {
  std::string name, paramsText, returns, desc;
  std::vector<std::pair<std::string, std::string>> params;  // name, desc
  bool operator==(const MethodSummary&) const = default;
};

// Besides flattening, this checks that every parameter's type is "any".
std::vector<MethodSummary> summaries(const TMethodInfoArray& methods) {
  std::vector<MethodSummary> list;
  for (const TMethodInfo& method : methods) {
    MethodSummary summary{text(method.Name), text(method.ParamsText), text(method.Returns), text(method.Desc), {}};
    for (const TMethodParam& param : method.Params) {
      EXPECT_EQ(param.ParamType, "any");
      summary.params.emplace_back(text(param.Name), text(param.Desc));
    }
    list.push_back(summary);
  }
  return list;
}

// gtest finds this overload and uses it to print a MethodSummary when a comparison fails.
void PrintTo(const MethodSummary& method, std::ostream* out) {
  *out << method.name << "(" << method.paramsText << ") -> " << method.returns << " '" << method.desc << "'";
}

TEST(DriverParserTest, FixtureDriverHeaderMethodsAndExample) {
  TDriverParser parser;
  const TDriverMetadata driver = parser.ParseFile(fixture("bme280.zrv"));
  ASSERT_TRUE(driver.IsValid) << driver.ErrorMessage.toStdString();
  EXPECT_EQ(driver.ErrorMessage, QString());
  EXPECT_EQ(driver.DriverName, "BME280");
  EXPECT_EQ(driver.Version, "2.1.0");  // an empty later @version does not count
  EXPECT_EQ(driver.Description, "Temperature, humidity and pressure");
  EXPECT_EQ(driver.Category, "sensor");  // "Sensor" lower-cased; the @category after class is ignored
  EXPECT_EQ(driver.Chip, "bme280");
  EXPECT_EQ(driver.I2CAddrText, "0x76");
  EXPECT_EQ(driver.I2CAddress, 0x76);
  EXPECT_EQ(driver.Author, "Ana");
  EXPECT_EQ(driver.Date, "2025-01-31");
  EXPECT_EQ(driver.Hardware, "Breakout board, 3.3 V");
  EXPECT_EQ(driver.Url, "https://example.invalid/bme280.pdf");
  EXPECT_EQ(driver.DefaultSDA, 21);
  EXPECT_EQ(driver.DefaultSCL, 22);
  EXPECT_TRUE(driver.HasDefaultPins);
  EXPECT_EQ(driver.FileName, QStringLiteral("bme280.zrv"));
  EXPECT_EQ(driver.FilePath, fixture("bme280.zrv"));
  EXPECT_EQ(driver.FileSize, readFixture("bme280.zrv").size());
  EXPECT_TRUE(driver.FileDate.isValid());
  EXPECT_TRUE(driver.RelativePath.isEmpty());

  // read (undocumented helper), the lost block, "def broken" and "def odd)x(" are absent;
  // three @param lines for two parameters give the first two; a block naming
  // another method is dropped.
  const std::vector<MethodSummary> expected{
      {"readTemp", "unit, digits", "float Grados", "Lee la temperatura",
       {{"unit", "unit text Unidad"}, {"digits", "digits int Decimales"}}},
      {"write", "reg, val", "void", "Escribe un byte", {{"reg", ""}, {"val", ""}}},
      {"helper", "", "void", "", {}},
      {"readPressure", "", "int", "", {}},
      {"other", "x,  , y", "void", "", {{"x", ""}, {"", ""}, {"y", ""}}},
  };
  // In "other", ParamsText keeps the text as written, while Params splits on commas, so the blank
  // between them becomes an unnamed parameter.
  EXPECT_EQ(summaries(driver.Methods), expected);
  // The example lines are joined with CR LF even though the fixture uses LF only, as the next test
  // asserts.
  EXPECT_EQ(driver.ExampleTemplate, "use I2C\r\n// Usar el driver\r\nvar {{INSTANCE}} = {{CLASS}}({{PORT}})");
}

// The fixture is asserted to have no CR, so replacing each LF gives pure-CR and CR-LF copies of
// the same text. Each copy must parse to a record equal to the LF one.
TEST(DriverParserTest, LineEndsLfCrAndCrLfGiveTheSameRecord) {
  const QByteArray lf = readFixture("bme280.zrv");
  ASSERT_FALSE(lf.contains('\r'));
  TDriverParser parser;
  const TDriverMetadata expected = parser.ParseContent(lf);
  ASSERT_TRUE(expected.IsValid);
  for (const char* end : {"\r", "\r\n"}) {
    QByteArray other = lf;
    other.replace("\n", end);
    // On failure, the line end is printed in hex so the failing case can be told apart.
    EXPECT_EQ(parser.ParseContent(other), expected) << "line end " << QByteArray(end).toHex().toStdString();
  }
}

// A @driver tag after the class line does not count, yet the methods below it are still parsed
// into the invalid record.
TEST(DriverParserTest, DriverTagAfterTheClassLineIsMissing) {
  TDriverParser parser;
  const TDriverMetadata driver = parser.ParseFile(fixture("after_class.zrv"));
  EXPECT_FALSE(driver.IsValid);
  EXPECT_EQ(driver.ErrorMessage, QStringLiteral("Falta tag @driver"));
  ASSERT_EQ(driver.Methods.size(), 1u);
  EXPECT_EQ(driver.Methods[0].Name, "ping");
}

TEST(DriverParserTest, ExampleWithoutEndRunsToTheEndOfTheFile) {
  TDriverParser parser;
  const TDriverMetadata driver = parser.ParseFile(fixture("open_example.zrv"));
  ASSERT_TRUE(driver.IsValid);
  EXPECT_EQ(driver.ExampleTemplate, "first line\r\nsecond line");
  EXPECT_EQ(driver.I2CAddress, 32);
  EXPECT_EQ(driver.Chip, "OpenExample");  // no @chip: the driver name
}

// Hex is read after 0x, 0X or $, or when the text has hex letters ("3C" is 60). Digits alone are
// decimal ("60" is 60), and blanks around them are ignored. Every failure gives 0, and so does
// "0", so 0 cannot tell zero from unparsable text.
TEST(DriverParserTest, AddressTexts) {
  const struct {
    const char* text;
    int32_t address;
  } cases[] = {
      {"0x3C", 60}, {"0X3c", 60}, {"3C", 60}, {"$3C", 60}, {"60", 60}, {" 118 ", 118},
      {"0x", 0},    {"", 0},      {"zz", 0},  {"$", 0},    {"0", 0},   {"-5", 0},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(TDriverParser::ParseI2CAddress(item.text), item.address) << item.text;
  }
  // The record stays valid with an address text that gives 0.
  TDriverParser parser;
  // An address text giving 0 is kept as written, and the record stays valid.
  const TDriverMetadata driver = parser.ParseContent("// @driver X\n// @i2c_addr 0x\n");
  EXPECT_TRUE(driver.IsValid);
  EXPECT_EQ(driver.I2CAddrText, "0x");
  EXPECT_EQ(driver.I2CAddress, 0);
}

TEST(DriverParserTest, FailuresAndDefaults) {
  TDriverParser parser;
  // An empty text and a whitespace-only text both fail the same way, and the record still carries
  // every default.
  for (const QByteArray& blank : {QByteArray(), QByteArray(" \t\r\n \n")}) {
    const TDriverMetadata driver = parser.ParseContent(blank);
    EXPECT_FALSE(driver.IsValid);
    EXPECT_EQ(driver.ErrorMessage, QStringLiteral("Contenido vacío"));
    EXPECT_EQ(driver.Version, "1.0.0");
    EXPECT_EQ(driver.Category, "other");
    EXPECT_EQ(driver.Author, "Desconocido");
    EXPECT_EQ(driver.DefaultSDA, -1);
    EXPECT_EQ(driver.DefaultSCL, -1);
  }
  // A @chip with no value falls back to the driver name, as a missing @chip does.
  const TDriverMetadata noAddress = parser.ParseContent("// @driver X\n// @chip\n");
  EXPECT_FALSE(noAddress.IsValid);
  EXPECT_EQ(noAddress.ErrorMessage, QStringLiteral("Falta tag @i2c_addr"));
  EXPECT_EQ(noAddress.Chip, "X");

  const TDriverMetadata missing = parser.ParseFile(QStringLiteral("/nonexistent/DRV_X.zrv"));
  EXPECT_FALSE(missing.IsValid);
  EXPECT_EQ(missing.ErrorMessage, QStringLiteral("Archivo no encontrado: /nonexistent/DRV_X.zrv"));

  QTemporaryDir folder;
  // A folder exists but cannot be read as a file. Only the message prefix is fixed, since the
  // reason after it comes from the system.
  const TDriverMetadata unreadable = parser.ParseFile(folder.path());
  EXPECT_FALSE(unreadable.IsValid);
  EXPECT_TRUE(unreadable.ErrorMessage.startsWith(QStringLiteral("Error al leer archivo: ")))
      << unreadable.ErrorMessage.toStdString();
}

// A pin that is not a number stays -1, "$10" is hex 16, and 0 is a real pin. HasDefaultPins needs
// both pins set, so -1 is the only "unset" value.
TEST(DriverParserTest, DefaultPins) {
  const struct {
    const char* tags;
    int32_t sda, scl;
    bool both;
  } cases[] = {
      {"// @default_sda 21\n", 21, -1, false},
      {"// @default_sda 21\n// @default_scl 0\n", 21, 0, true},
      {"// @default_sda pin\n// @default_scl 22\n", -1, 22, false},
      {"@default_sda $10\n@default_scl 9\n", 16, 9, true},  // tags count on bare lines too
  };
  TDriverParser parser;
  for (const auto& item : cases) {
    const TDriverMetadata driver = parser.ParseContent(QByteArray("// @driver X\n// @i2c_addr 1\n") + item.tags);
    EXPECT_EQ(driver.DefaultSDA, item.sda) << item.tags;
    EXPECT_EQ(driver.DefaultSCL, item.scl) << item.tags;
    EXPECT_EQ(driver.HasDefaultPins, item.both) << item.tags;
  }
}

// A method named read is dropped unless it has a @desc. With one, it is listed with its
// parameters.
TEST(DriverParserTest, ReadIsListedOnlyWithItsDesc) {
  TDriverParser parser;
  const QByteArray header = "// @driver X\n// @i2c_addr 1\nclass X\n";
  EXPECT_TRUE(parser.ParseContent(header + "  // @method read\n  def read(reg)\n").Methods.empty());
  const TDriverMetadata documented =
      parser.ParseContent(header + "  // @method read\n  // @desc Lee\n  def read(reg)\n");
  ASSERT_EQ(documented.Methods.size(), 1u);
  EXPECT_EQ(documented.Methods[0].Desc, "Lee");
  EXPECT_EQ(documented.Methods[0].Params[0].Name, "reg");
}

// The description is compared byte for byte with the input, so invalid UTF-8 bytes such as 0xE1
// and 0xFF pass through unchanged.
TEST(DriverParserTest, BytesThatAreNotUtf8StayAsRead) {
  TDriverParser parser;
  const QByteArray description = "Sensor de \xE1rea \xFF";
  const TDriverMetadata driver =
      parser.ParseContent("// @driver X\n// @i2c_addr 1\n// @description " + description + "\n");
  ASSERT_TRUE(driver.IsValid);
  EXPECT_EQ(driver.Description, description);
}

// Icons match the category without regard to case ("RTC" gives clock). The instance name is the
// lower-cased category for pmu, rtc, sensor, display and radio; any other category gives the
// lower-cased driver name.
TEST(DriverParserTest, CategoryIconAndInstanceName) {
  const struct {
    const char* category;
    const char* icon;
    const char* instance;
  } cases[] = {
      {"pmu", "battery", "pmu"},         {"RTC", "clock", "rtc"},         {"sensor", "thermometer", "sensor"},
      {"display", "monitor", "display"}, {"radio", "radio", "radio"},     {"audio", "speaker", "bme280x"},
      {"misc", "chip", "bme280x"},       {"other", "chip", "bme280x"},    {"", "chip", "bme280x"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(CategoryToIcon(item.category), QLatin1String(item.icon)) << item.category;
    EXPECT_EQ(DefaultInstanceName("BME280x", item.category), item.instance) << item.category;
  }
}

}  // namespace
