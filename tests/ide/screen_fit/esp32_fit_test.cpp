// The ESP32 tools window as a person opens it from the ribbon, docked where
// the IDE docks it, on a screen of a given size (screen_fit_screen.h): on each
// of its six pages (the Display page with each bus) every command button
// shows whole within the window and the screen without scrolling, no page
// scrolls sideways, no label is cut (the device strip's profile id included),
// and the Deploy page's warnings and values wrap within the page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "ide/esp32/views/deploy_page.h"
#include "ide/esp32/views/display_page.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/support/file_bytes.h"
#include "ide/support/ide_main_window.h"
#include "esp32_fit_checks.h"
#include "screen_fit_checks.h"
#include "screen_fit_screen.h"

namespace esp32_fit_test {

// The IDE as ZorvIDE makes it, a small project open, the ESP32 tools opened
// through the ribbon's command.
class Esp32FitIde : public Esp32Ide {
 public:
  Esp32FitIde() {
    showWindow();
    TProjectManager& project = newProject(QStringLiteral("Board"));
    const QString path = project.ProjectDir + QStringLiteral("/Code/Main.zrv");
    WriteFileMakingFolders(path,
                           "// The board greets and counts.\n"
                           "func greet(name)\n"
                           "  println(\"Hello, \", name, \"!\")\n"
                           "end\n\n"
                           "greet(\"ESP32\")\n"
                           "for (var i = 1; i <= 3; i++)\n"
                           "  println(\"count: \", i)\n"
                           "end\n");
    // The project's main file, open in the code editor as a project opens.
    TProjectNode* main = project.AddCodeNode(path, project.FindFolderByName(QStringLiteral("Code"))->Id);
    EXPECT_NE(main, nullptr);
    if (main != nullptr) {
      project.MainFileId = main->Id;
      project.MainFileName = main->RelativePath;
    }
    project.SaveProject();
    openProject();
    openFromRibbon();
  }
};

// The scroll area that shows the widget.
QScrollArea* AreaOf(QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
  }
  return nullptr;
}

TEST(ScreenFitEsp32, EveryPageShowsEveryCommandButtonWhole) {
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  ASSERT_NE(ide.dock, nullptr);
  EXPECT_EQ(ide.window->dockWidgetArea(ide.dock), Qt::RightDockWidgetArea);
  for (const auto& [page, name] : kEsp32Pages) {
    ide.showPage(page);
    SCOPED_TRACE(QStringLiteral("the %1 page on %2").arg(QLatin1String(name), ScreenText()).toStdString());
    ExpectShownWhole(ide);
  }
}

// The Display page shows other fields for each bus (the widest rows: QSPI's
// five data lines, MIPI-DSI's link and timing values).
TEST(ScreenFitEsp32, TheDisplayPageFitsWithEveryBus) {
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  ide.showPage(TFormESP32::DisplayPage);
  for (const char* bus : kDisplayBuses) {
    SCOPED_TRACE(QStringLiteral("the Display page with %1 on %2").arg(QLatin1String(bus), ScreenText()).toStdString());
    ide.esp32->Settings().displayBus.setText(QLatin1String(bus));
    ide.esp32->ShowSettings();
    ide.settle();
    ASSERT_EQ(ide.esp32->display->CbDisplayBus->currentText(), QLatin1String(bus));
    ExpectShownWhole(ide);
  }
}

// In the default layout with a project opened, every field of each page shows
// its text whole and every label its text, nothing cut across.
TEST(ScreenFitEsp32, EveryPageShowsEveryFieldAndLabelWhole) {
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  ExpectEveryPageWhole(ide, QStringLiteral("a project opened"));
}

// The device strip's details name the selected profile by its id, one word
// wider than the strip (no break after its last hyphen, a digit follows):
// every character of it lies within the lines the label lays out, and the
// label is as high as those lines and shown whole.
TEST(ScreenFitEsp32, TheDeviceDetailsShowTheWholeProfileId) {
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  SCOPED_TRACE(ScreenText().toStdString());
  TESP32Device device;
  ASSERT_TRUE(ide.esp32->GetSelectedDevice(device));
  device.profile_id = QStringLiteral("default-esp32-20261216165751697-9F9A");
  ide.esp32->ApplyDeviceToControls(device, false);
  ide.settle();
  QLabel* details = ide.esp32->lblDeviceDetails;
  ASSERT_EQ(details->text(), TESP32DeviceStore::DeviceSummary(device));
  const QString& id = device.profile_id;
  const int start = static_cast<int>(details->text().indexOf(id));
  ASSERT_GE(start, 0);
  const QRect room = LabelTextRect(*details);
  ASSERT_GT(details->fontMetrics().horizontalAdvance(id), room.width()) << id.toStdString();
  const std::unique_ptr<QTextLayout> lines = WrappedLines(*details, room.width());
  // A character's right edge: how far the line's text up to it reaches
  // (the layout's own positions stop at the line's width).
  const QFontMetricsF metrics(details->font());
  QString beyond;
  qreal bottom = 0;
  for (int position = start; position < start + id.size(); ++position) {
    const QTextLine line = lines->lineForTextPosition(position);
    ASSERT_TRUE(line.isValid()) << position;
    const qreal right =
        metrics.horizontalAdvance(details->text().mid(line.textStart(), position + 1 - line.textStart()));
    if (right > room.width()) beyond += details->text().at(position);
    bottom = std::max(bottom, line.y() + line.height());
  }
  EXPECT_TRUE(beyond.isEmpty()) << "\"" << beyond.toStdString() << "\" of \"" << id.toStdString()
                                << "\" ends beyond the label's " << room.width() << " pixels";
  EXPECT_GE(room.height(), bottom) << RectText(room).toStdString();
  EXPECT_EQ(details->visibleRegion().intersected(room), QRegion(room))
      << RegionText(details->visibleRegion()).toStdString() << " of " << RectText(room).toStdString();
}

// Settings that give many warnings: no port, an i80 display without pins,
// audio and the network switched on without what they need.
void ManyWarnings(TFormESP32& form) {
  Esp32Settings& settings = form.Settings();
  settings.displayBus.setText(QStringLiteral("i80"));
  settings.audioEnable = true;
  settings.audioBackend.setText(QStringLiteral("i2s"));
  settings.audioBclk = QStringLiteral("-1");
  settings.mqttEnable = true;
  settings.ntpEnable = true;
  settings.flashSize.setText(QStringLiteral("Auto detect"));
  form.ShowSettings();
}

TEST(ScreenFitEsp32, DeployWarningsWrapWithinThePage) {
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  ManyWarnings(*ide.esp32);
  ide.showPage(TFormESP32::DeployPage);
  const QString when = QStringLiteral("the Deploy page on ") + ScreenText();
  SCOPED_TRACE(when.toStdString());
  Esp32DeployPage& deploy = *ide.esp32->deploy;
  QLabel* warnings = deploy.lblWarnings;
  ASSERT_TRUE(warnings->text().startsWith(QStringLiteral("Warnings: ")));
  ASSERT_GE(warnings->text().count(QLatin1Char('\n')), 10);
  ExpectNoSidewaysScrolling(ide);
  QScrollArea* area = AreaOf(warnings);
  ASSERT_NE(area, nullptr);
  // Each label keeps its whole text: as wide as its longest word, as high as
  // its lines at its width, and within the view across.
  const QRect view(area->viewport()->mapTo(ide.window.get(), QPoint(0, 0)), area->viewport()->size());
  std::vector<QLabel*> labels(deploy.valueLabels.begin(), deploy.valueLabels.end());
  labels.push_back(warnings);
  for (QLabel* label : labels) {
    const std::string text = label->text().left(40).toStdString();
    const QRect placed(label->mapTo(ide.window.get(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(placed.left() >= view.left() && placed.right() <= view.right())
        << text << " at " << RectText(placed).toStdString() << " in the view " << RectText(view).toStdString();
    if (label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << text;
    } else {
      EXPECT_GE(label->width(), label->sizeHint().width()) << text;
    }
  }
  // Scrolled to them, the warnings show whole.
  ASSERT_LE(warnings->height(), area->viewport()->height());
  area->ensureWidgetVisible(warnings, 0, 0);
  ide.settle();
  EXPECT_EQ(warnings->visibleRegion(), QRegion(warnings->rect()))
      << RectText(warnings->visibleRegion().boundingRect()).toStdString() << " of "
      << RectText(warnings->rect()).toStdString();
  // The buttons stay whole with the long warnings.
  const ButtonCount count = CountWholeButtons(ide);
  EXPECT_EQ(count.whole, count.expected) << count.cut.join(QStringLiteral("; ")).toStdString();
}

// The main window as a person sees it with the ESP32 tools opened on their
// Deploy page, a few settings giving warnings (saved only when
// ZORV_SCREENSHOT_DIR is set, as esp32_deploy_WIDTHxHEIGHT.png).
TEST(ScreenFitEsp32, DeployScreenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);  // as ZorvIDE starts
  Esp32FitIde ide;
  ASSERT_NE(ide.esp32, nullptr);
  Esp32Settings& settings = ide.esp32->Settings();
  settings.wifiEnable = true;
  settings.wifiSsid = QStringLiteral("workshop");
  settings.mqttEnable = true;
  ide.esp32->ShowSettings();
  ide.showPage(TFormESP32::DeployPage);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(ide.window.get()));
  ExpectShownWhole(ide);
  ide.savePicture(folder, QStringLiteral("esp32_deploy"));
}

}  // namespace esp32_fit_test
