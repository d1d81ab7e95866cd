// The Deploy page: the summary rows at their places, in two columns when the
// page is wide and in one when it is narrow, the values and warnings of a
// check shown in their colours, and the actions in view under the summary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/views/deploy_page.h"
#include "ide/support/qt_text.h"

namespace {

QRgb Colour(const QLabel* label) { return Esp32DeployPage::TextColour(label).rgb() & 0xFFFFFF; }

// The page shown at that size, laid out.
void ShowAt(Esp32DeployPage& page, int width, int height) {
  page.resize(width, height);
  page.show();
  QApplication::processEvents();
}

TEST(Esp32DeployPage, RowsStandInTwoColumnsAtFixedPlaces) {
  Esp32DeployPage page;
  ShowAt(page, 1000, 600);
  EXPECT_TRUE(page.TwoColumns());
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
  ShowAt(page, 1000, 600);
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

// A check with long values (a MIPI-DSI display, a device profile not saved)
// and many warnings.
ConfigCheckResult LongCheck() {
  ConfigCheckResult check = CheckWithWarnings();
  check.rows[static_cast<int>(SummaryRow::Display)].text =
      "ST7703  720x720  -  MIPI_DSI  -  2 lanes  -  1000 Mbps  -  DPI 38 MHz  -  AUX VO3 2500 mV";
  check.rows[static_cast<int>(SummaryRow::Device)].text = "Workshop bench board (modified)";
  for (int pin = 0; pin < 8; ++pin) {
    check.warnings << QStringLiteral("Display bus is i80 but D%1 is not configured.").arg(pin);
  }
  return check;
}

// Narrower than the two columns need (the page where the IDE docks the
// window): the warnings first, then one column of rows whose values wrap
// beside their captions, nothing beside the page's view, and both actions
// whole under the summary, which scrolls.
TEST(Esp32DeployPage, ANarrowPageStandsInOneColumnAndKeepsTheActionsInView) {
  Esp32DeployPage page;
  EXPECT_LE(page.minimumSizeHint().width(), 320);
  const ConfigCheckResult check = LongCheck();
  page.ShowCheck(check);
  ShowAt(page, 340, 480);
  EXPECT_FALSE(page.TwoColumns());
  EXPECT_EQ(page.summaryArea->horizontalScrollBar()->maximum(), 0);
  const int panelWidth = page.summaryPanel->width();
  EXPECT_LE(panelWidth, page.summaryArea->viewport()->width());

  const QLabel* warnings = page.lblWarnings;
  EXPECT_LT(warnings->y() + warnings->height(), page.captionLabels[0]->y());
  EXPECT_GE(warnings->height(), warnings->heightForWidth(warnings->width()));
  EXPECT_LE(warnings->x() + warnings->width(), panelWidth);
  int bottom = warnings->y() + warnings->height();
  const int valueX = page.valueLabels[0]->x();
  for (int row = 0; row < kSummaryRowCount; ++row) {
    SCOPED_TRACE(Text(SummaryCaptions()[row]));
    const QLabel* caption = page.captionLabels[row];
    const QLabel* value = page.valueLabels[row];
    EXPECT_EQ(caption->x(), page.captionLabels[0]->x());
    EXPECT_GE(caption->y(), bottom);
    EXPECT_EQ(value->x(), valueX);
    EXPECT_EQ(value->y(), caption->y());
    EXPECT_GE(value->x(), caption->x() + caption->sizeHint().width());
    EXPECT_LE(value->x() + value->width(), panelWidth);
    EXPECT_GE(value->height(), value->heightForWidth(value->width()));
    bottom = value->y() + value->height();
  }
  EXPECT_GT(page.valueLabels[static_cast<int>(SummaryRow::Display)]->height(),
            page.valueLabels[0]->fontMetrics().lineSpacing());
  EXPECT_LE(bottom, page.summaryPanel->height());
  // The summary scrolls; the actions stay whole within the page.
  EXPECT_GT(page.summaryArea->verticalScrollBar()->maximum(), 0);
  for (QPushButton* button : {page.btSaveVMFirmware1, page.btSaveLittleFS}) {
    EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << Text(button->text());
    EXPECT_TRUE(page.rect().contains(QRect(button->mapTo(&page, QPoint(0, 0)), button->size())))
        << Text(button->text());
  }

  // Wide again, the same check stands in two columns when every value fits.
  ConfigCheckResult shorter = check;
  shorter.rows[static_cast<int>(SummaryRow::Display)].text = "ILI9341  240x320  ·  SPI";
  shorter.rows[static_cast<int>(SummaryRow::Device)].text = "Bench (modified)";
  page.ShowCheck(shorter);
  ShowAt(page, 1000, 700);
  EXPECT_TRUE(page.TwoColumns());
  EXPECT_EQ(page.captionLabels[0]->pos(), QPoint(62, 36));
  EXPECT_GE(page.lblWarnings->y(), page.valueLabels[7]->y() + page.valueLabels[7]->height());
}

}  // namespace
