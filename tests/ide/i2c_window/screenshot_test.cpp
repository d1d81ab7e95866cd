// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/i2c_drivers.sh): the
// library window with a selected driver on each of its pages, and the
// new-driver dialog with an AI preview and its warnings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>

#include "ide/esp32/driver_views/new_driver_dialog.h"
#include "ide/shell/views/widget_utils.h"
#include "tests/ide/i2c_window/driver_fixture.h"

namespace {

TEST(I2CDriverPictures, LibraryWindowScreenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Without the variable the test is skipped, so ordinary test runs write no picture files.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  // A fixed window size gives each saved picture the same dimensions from run to run.
  window.resize(1180, 640);
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  const char* pages[] = {"i2c_drivers_info.png", "i2c_drivers_methods.png", "i2c_drivers_code.png"};
  // Tab index page is saved under pages[page], and the bound of 3 matches the three names, so the
  // first three tabs are captured in that order.
  for (int page = 0; page < 3; ++page) {
    window.Pages()->setCurrentIndex(page);
    // Lets the tab switch be processed and painted before the widget is captured.
    QApplication::processEvents();
    ASSERT_TRUE(SaveWidgetPicture(&window, QDir(folder).filePath(QLatin1String(pages[page]))));
  }
}

TEST(I2CDriverPictures, NewDriverDialogScreenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);
  DriverLibraryFixture fixture;
  TfrmI2CNewDriver dialog(fixture.agent);
  dialog.SetDriversFolder(fixture.library);
  dialog.NameEdit()->setText(QStringLiteral("Bme280"));
  dialog.NotesEdit()->setText(QStringLiteral("mode=normal;code=valid;progress=3;warnings=3"));
  dialog.show();
  // The spy is made before the click, so a finished signal sent while btnGenerateAIClick runs is
  // still counted.
  QSignalSpy finished(&dialog, &TfrmI2CNewDriver::generationFinished);
  dialog.btnGenerateAIClick();
  // wait runs the event loop for up to 60000 ms; a false result fails the test instead of saving a
  // picture of an unfinished dialog.
  ASSERT_TRUE(finished.wait(60000));
  dialog.btnDetailsViewClick(2);
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&dialog, QDir(folder).filePath(QStringLiteral("i2c_new_driver.png"))));
}

}  // namespace
