// ZorvIDE itself: it starts offscreen and quits cleanly, and the shell's
// shared pieces (icons, about box, form registry) hold together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "ide/shell/views/about_box.h"
#include "ide/shell/views/form_registry.h"
#include "ide/icons/icons.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// ZORV_TEST_BIN_DIR must expand to a string literal, because it is joined to "/ZorvIDE" at compile
// time.
QString programPath() { return QStringLiteral(ZORV_TEST_BIN_DIR "/ZorvIDE"); }

// Copies the test's environment and redirects HOME and the XDG config and data folders into the
// temporary folder. Whatever the IDE creates therefore lands there and is removed with it. The
// offscreen platform lets it run without a display.
QProcessEnvironment privateHome(const QTemporaryDir& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

TEST(Program, StartsOffscreenAndQuitsCleanly) {
  QTemporaryDir home;
  QProcess ide;
  ide.setProcessEnvironment(privateHome(home));
  // This flag makes the IDE start up and then exit by itself, so the test only has to wait for it
  // to finish.
  ide.start(programPath(), {QStringLiteral("--quit-after-start")});
  // The 60-second limit covers a full start-up and shutdown; the error string explains a failure
  // to start.
  ASSERT_TRUE(ide.waitForFinished(60000)) << ide.errorString().toStdString();
  EXPECT_EQ(ide.exitStatus(), QProcess::NormalExit) << ide.readAllStandardError().toStdString();
  EXPECT_EQ(ide.exitCode(), 0) << ide.readAllStandardError().toStdString();
  // It made its folders.
  EXPECT_TRUE(QDir(home.filePath(QStringLiteral(".config/ZorvIDE"))).exists());
  EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Documents/ZORVProjects"))).exists());
}

TEST(Program, TakesAScreenshotOfTheMainWindow) {
  QTemporaryDir home;
  QProcess ide;
  ide.setProcessEnvironment(privateHome(home));
  QString picture = home.filePath(QStringLiteral("main.png"));
  // The picture is written into the private home, so it is removed with the temporary folder.
  ide.start(programPath(), {QStringLiteral("--screenshot=MainWindow"), QStringLiteral("--output=") + picture,
                            QStringLiteral("--delay=50")});
  ASSERT_TRUE(ide.waitForFinished(60000));
  EXPECT_EQ(ide.exitCode(), 0) << ide.readAllStandardError().toStdString();
  QImage image(picture);
  EXPECT_FALSE(image.isNull());
  // The window as large as the offscreen screen (800 pixels wide) allows, frame included.
  EXPECT_GE(image.width(), 700);
  // The bounds allow for the window frame on a screen 800 pixels wide.
  EXPECT_LE(image.width(), 800);
}

TEST(Icons, EveryIconDrawsSomething) {
  for (const QString& name : IconNames()) {
    // Each icon is drawn at 24 × 24 and must have at least one pixel that is not fully
    // transparent. Both loops stop at the first such pixel.
    QImage image = ZorvIcon(name).pixmap(24, 24).toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y) {
      for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) != 0;
    }
    EXPECT_TRUE(painted) << name.toStdString();
  }
  TDataModule1 module;
  EXPECT_EQ(module.IconList.size(), 19);
  EXPECT_EQ(module.IconNodeList.size(), 19);
  ASSERT_EQ(module.ImgBreakpointsList.size(), 1);
  QImage mark = module.ImgBreakpointsList[0].pixmap(16, 16).toImage();
  // The single breakpoint mark must be pure red at its centre pixel.
  EXPECT_EQ(QColor(mark.pixel(8, 8)), QColor(0xFF, 0x00, 0x00));
}

TEST(AboutBox, ShowsTheProductAndVersion) {
  TAboutForm about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About ZORV"));
  QStringList texts;
  // Collects the text of every label, so each expected line must match one label's text exactly.
  for (QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
  for (const char* expected : {"ZORV IDE", "INTEGRATED DEVELOPMENT ENVIRONMENT", "Version 0.9.6",
                               "IDE for ESP32 and Windows Development"}) {
    EXPECT_TRUE(texts.contains(QLatin1String(expected))) << expected;
  }
}

TEST(SplashForm, IsABorderless1024By660Window) {
  TSplashForm splash;
  EXPECT_EQ(splash.size(), QSize(1024, 660));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash.objectName(), QStringLiteral("SplashForm"));
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/splash.sh).
TEST(SplashForm, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // Skips unless the variable names a folder to write into.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  TSplashForm splash;
  splash.show();
  // Lets the shown splash paint before its picture is taken.
  QApplication::processEvents();
  EXPECT_TRUE(SaveWidgetPicture(&splash, folder + QStringLiteral("/splash.png")));
}

TEST(FormRegistry, MakesEachFormOnceAndForgetsDeletedOnes) {
  FormRegistry forms;
  int made = 0;
  forms.registerForm(QStringLiteral("FormThing"), [&made](QWidget* parent) {
    ++made;
    return new QLabel(parent);
  });
  // find never runs the factory; only obtain builds a form.
  EXPECT_EQ(forms.find(QStringLiteral("FormThing")), nullptr);
  QWidget* first = forms.obtain(QStringLiteral("FormThing"));
  ASSERT_NE(first, nullptr);
  // obtain gives a new form the registered name as its object name.
  EXPECT_EQ(first->objectName(), QStringLiteral("FormThing"));
  // A second obtain returns the same form without calling the factory again.
  EXPECT_EQ(forms.obtain(QStringLiteral("FormThing")), first);
  EXPECT_NE(forms.findAs<QLabel>(QStringLiteral("FormThing")), nullptr);
  delete first;
  // Once the form is deleted, the registry no longer finds it, so the next obtain builds a new one
  // and the factory has run twice.
  EXPECT_EQ(forms.find(QStringLiteral("FormThing")), nullptr);
  QWidget* second = forms.obtain(QStringLiteral("FormThing"));
  EXPECT_EQ(made, 2);
  delete second;
  // An unregistered name gives null rather than a form.
  EXPECT_EQ(forms.obtain(QStringLiteral("Unknown")), nullptr);
}

}  // namespace
