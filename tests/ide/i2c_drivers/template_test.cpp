// The new-driver template, the category names and the file-name rule.
#include <gtest/gtest.h>

#include <QFile>

#include "ide/esp32/drivers/driver_parser.h"
#include "ide/esp32/drivers/driver_template.h"

namespace {

// Options for a valid driver. Each test sets the Include flags it needs on top of these.
TDriverInfo bme280Options() {
  TDriverInfo info;
  info.Name = QStringLiteral("Bme280");
  info.Version = QStringLiteral("1.0.0");
  info.Description = QStringLiteral("Sensor ambiental");
  info.CategoryIndex = 2;
  info.Chip = QStringLiteral("BME280");
  info.I2CAddrText = QStringLiteral("0x76");
  info.I2CAddress = 118;
  info.Author = QStringLiteral("User");
  return info;
}

TEST(DriverTemplateTest, MatchesTheFixtureByteForByte) {
  TDriverInfo info = bme280Options();
  info.IncludeRead = true;
  info.IncludeReadWord = true;
  info.IncludeSetBit = true;
  QFile fixture(QStringLiteral(ZORV_TEST_SOURCE_DIR "/tests/ide/i2c_drivers/fixtures/template_bme280.zrv"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  // The fixed date makes the output repeatable, so it can equal the fixture byte for byte.
  EXPECT_EQ(BuildNewDriverTemplate(info, QDate(2025, 1, 31)).toStdString(), fixture.readAll().toStdString());
}

TEST(DriverTemplateTest, EveryOptionSetParsesBackToItsMethods) {
  TDriverParser parser;
  // The four bits of flags switch read, write, readWord and setBit, so all 16 combinations are
  // built and parsed.
  for (int flags = 0; flags < 16; ++flags) {
    TDriverInfo info = bme280Options();
    info.IncludeRead = (flags & 1) != 0;
    info.IncludeWrite = (flags & 2) != 0;
    info.IncludeReadWord = (flags & 4) != 0;
    info.IncludeSetBit = (flags & 8) != 0;
    const QByteArray text = BuildNewDriverTemplate(info, QDate(2025, 1, 31));
    ASSERT_TRUE(text.endsWith("==\r\n"));
    // Equal counts of CR LF and LF mean no line ends with a bare LF.
    ASSERT_EQ(text.count("\r\n"), text.count('\n')) << "every line ends with CR LF";
    const TDriverMetadata driver = parser.ParseContent(text);
    ASSERT_TRUE(driver.IsValid) << flags;
    EXPECT_EQ(driver.DriverName, "Bme280");
    EXPECT_EQ(driver.Category, "sensor");
    EXPECT_EQ(driver.Chip, "BME280");
    EXPECT_EQ(driver.I2CAddress, 118);
    EXPECT_EQ(driver.Author, "User");
    EXPECT_EQ(driver.Date, "2025-01-31");

    QByteArrayList expected;
    if (info.IncludeRead) expected << "read";
    if (info.IncludeWrite) expected << "write";
    if (info.IncludeReadWord) expected << "readWord";
    if (info.IncludeSetBit) expected << "setBit";
    // The methods always follow the order read, write, readWord, setBit, and the example method
    // ejemplo comes last, returning int, in every combination.
    expected << "ejemplo";
    QByteArrayList names;
    for (const TMethodInfo& method : driver.Methods) names << method.Name;
    EXPECT_EQ(names, expected) << "flags " << flags;
    EXPECT_EQ(driver.Methods.back().Returns, "int");
    // The usage example is the same whatever methods are included.
    EXPECT_EQ(driver.ExampleTemplate,
              "use I2C\r\nimport \"{{PATH}}\"\r\n\r\n// Inicializar I2C\r\n"
              "I2C.init({{PORT}}, {{SDA}}, {{SCL}}, 100000)\r\n\r\n// Crear instancia del driver\r\n"
              "var {{INSTANCE}} = {{CLASS}}({{PORT}})\r\n\r\n// Usar el driver\r\n"
              "var valor = {{INSTANCE}}.ejemplo()");
  }
}

TEST(DriverTemplateTest, CategoryNamesAndFileNames) {
  const char* names[] = {"pmu", "rtc", "sensor", "display", "radio", "audio", "misc"};
  // Indices 0 to 6 name the categories; any index outside that range, on either side, gives
  // "other".
  for (int index = 0; index < 7; ++index) EXPECT_EQ(CategoryName(index), QLatin1String(names[index]));
  EXPECT_EQ(CategoryName(7), QStringLiteral("other"));
  EXPECT_EQ(CategoryName(-1), QStringLiteral("other"));
  // The file name is "DRV_" plus the upper-cased name plus ".zrv", with underscores kept.
  EXPECT_EQ(DriverFileName(QStringLiteral("Bme280")), QStringLiteral("DRV_BME280.zrv"));
  EXPECT_EQ(DriverFileName(QStringLiteral("ssd1306_b")), QStringLiteral("DRV_SSD1306_B.zrv"));
}

}  // namespace
