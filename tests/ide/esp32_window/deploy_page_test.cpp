// The Deploy page: the summary rows at their places, the values and warnings
// of a check shown in their colours, and pictures of both states.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/views/deploy_page.h"
#include "ide/support/qt_text.h"

namespace {

QRgb Colour(const QLabel* label) { return Esp32DeployPage::TextColour(label).rgb() & 0xFFFFFF; }

TEST(Esp32DeployPage, RowsStandInTwoColumnsAtFixedPlaces) {
  Esp32DeployPage page;
  page.resize(1000, 600);
  const struct {
    SummaryRow row;
    int x, y;
  } places[] = {
      {SummaryRow::Chip, 62, 36},     {SummaryRow::ComPort, 62, 56},   {SummaryRow::FlashSize, 62, 116},
      {SummaryRow::ZorvApp, 62, 142}, {SummaryRow::Device, 62, 182},   {SummaryRow::DeviceId, 380, 36},
      {SummaryRow::Config, 380, 56},  {SummaryRow::Display, 380, 82}, {SummaryRow::Ntp, 380, 182},
  };
  for (const auto& place : places) {
    const int row = static_cast<int>(place.row);
    SCOPED_TRACE(Text(SummaryCaptions()[row]));
    const QLabel* caption = page.captionLabels[row];
    const QLabel* value = page.valueLabels[row];
    EXPECT_EQ(Text(caption->text()), Text(SummaryCaptions()[row]));
    EXPECT_EQ(caption->pos(), QPoint(place.x, place.y));
    EXPECT_EQ(value->pos(), QPoint(place.x + 118, place.y));
    EXPECT_EQ(caption->font().pointSize(), 9);
    EXPECT_EQ(Colour(caption), 0xB0B0B0u);
    EXPECT_EQ(Text(value->text()), "-");
    EXPECT_EQ(Colour(value), 0xFFFFFFu);
  }
  EXPECT_EQ(page.lblWarnings->x(), 62);
  EXPECT_GE(page.lblWarnings->y(), 182 + page.valueLabels[0]->height() + 10);
  EXPECT_TRUE(page.lblWarnings->wordWrap());
  EXPECT_TRUE(page.lblWarnings->text().isEmpty());
  EXPECT_EQ(Text(page.btSaveVMFirmware1->text()), "Flash Firmware");
  EXPECT_EQ(Text(page.btSaveLittleFS->text()), "Upload Program");
}

ConfigCheckResult CheckWithWarnings() {
  Esp32Settings settings;
  ApplyDefaults(settings);
  settings.wifiEnable = true;
  settings.ntpEnable = true;
  settings.ntpServer = "127.0.0.1";
  settings.zorvApp = "game";
  return ValidateConfiguration(settings, ConfigCheckContext());
}

TEST(Esp32DeployPage, ShowsTheValuesAndWarningsOfACheck) {
  Esp32DeployPage page;
  page.resize(1000, 600);
  const ConfigCheckResult check = CheckWithWarnings();
  page.ShowCheck(check);
  for (int row = 0; row < kSummaryRowCount; ++row) {
    SCOPED_TRACE(Text(SummaryCaptions()[row]));
    EXPECT_EQ(Text(page.valueLabels[row]->text()), Text(check.rows[row].text));
    EXPECT_EQ(Colour(page.valueLabels[row]), SummaryColourRgb(check.rows[row].colour));
  }
  EXPECT_EQ(Text(page.valueLabels[static_cast<int>(SummaryRow::ComPort)]->text()), "(not selected)");
  EXPECT_EQ(Colour(page.valueLabels[static_cast<int>(SummaryRow::ComPort)]), 0xFF4E4Eu);
  EXPECT_EQ(Text(page.valueLabels[static_cast<int>(SummaryRow::WiFi)]->text()), "Enabled (no SSID!)");
  EXPECT_TRUE(page.lblWarnings->text().startsWith("Warnings: No COM port selected - cannot flash.\n"));
  EXPECT_TRUE(page.lblWarnings->text().endsWith("WiFi enabled but SSID is empty.\n"));
  EXPECT_EQ(Colour(page.lblWarnings), 0xFFB000u);
  // Every warning on its own line fits in the label's height.
  EXPECT_GE(page.lblWarnings->height(), check.warnings.size() * page.lblWarnings->fontMetrics().lineSpacing());

  ConfigCheckResult ready;
  page.ShowCheck(ready);
  EXPECT_EQ(Text(page.lblWarnings->text()), "Configuration looks ready for deployment.");
  EXPECT_EQ(Colour(page.lblWarnings), 0x80D860u);
}

}  // namespace
