// ZorvIDE: the dark theme before the first window, the splash for two seconds,
// then the main window. Options for scripts and tests:
//   --quit-after-start            start, show the main window, quit
//   --screenshot=NAME --output=F  save a picture of the main window ("MainWindow")
//                                 or of the form NAME to F, then quit
//   --project=FILE                open this project instead of asking
//   --ribbon-tab=NAME             show that ribbon tab ("Home", "Build", "Config")
//   --no-splash
#include <QApplication>
#include <QCommandLineParser>
#include <QDockWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "ide/music/views/music_tools.h"
#include "ide/app/forms.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/about_box.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/ribbon.h"
#include "ide/shell/views/widget_prompter.h"
#include "ide/shell/views/widget_utils.h"

namespace {

// Defaults: splash on, and 300 ms between showing a window and taking its picture.
struct StartOptions {
  bool quitAfterStart = false;
  bool splash = true;
  QString screenshot;
  QString output;
  QString project;
  QString ribbonTab;
  int delayMs = 300;
};

StartOptions parseOptions(const QApplication& application) {
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption quit(QStringLiteral("quit-after-start"), QStringLiteral("Show the main window, then quit."));
  QCommandLineOption noSplash(QStringLiteral("no-splash"), QStringLiteral("Start without the splash window."));
  QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save a picture of a window and quit."),
                                QStringLiteral("name"));
  QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The picture's file."), QStringLiteral("file"));
  QCommandLineOption project(QStringLiteral("project"), QStringLiteral("The project to open."), QStringLiteral("file"));
  QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Milliseconds before the picture."),
                           QStringLiteral("ms"));
  QCommandLineOption ribbonTab(QStringLiteral("ribbon-tab"), QStringLiteral("The ribbon tab to show."),
                               QStringLiteral("name"));
  parser.addOptions({quit, noSplash, screenshot, output, project, delay, ribbonTab});
  parser.process(application);
  StartOptions options;
  options.quitAfterStart = parser.isSet(quit);
  options.screenshot = parser.value(screenshot);
  options.output = parser.value(output);
  options.project = parser.value(project);
  options.ribbonTab = parser.value(ribbonTab);
  // toInt gives 0 for text that is not a number, so a bad --delay means no wait.
  if (parser.isSet(delay)) options.delayMs = parser.value(delay).toInt();
  // Any scripted run (--no-splash, --quit-after-start or --screenshot) skips the splash and its
  // two-second wait.
  options.splash = !parser.isSet(noSplash) && !options.quitAfterStart && options.screenshot.isEmpty();
  return options;
}

// Saves the picture asked for and ends the program with 0, or 1 on failure.
void takeScreenshot(TMainIDEForm* window, const StartOptions& options) {
  QWidget* target = window;
  if (options.screenshot != QStringLiteral("MainWindow")) {
    // ShowToolWindow gives null for names it does not open; the about box is opened through its
    // command and then looked up.
    target = window->ShowToolWindow(options.screenshot);
    if (target == nullptr && options.screenshot == QStringLiteral("AboutForm")) {
      window->runCommand(QStringLiteral("About"));
      target = qobject_cast<QWidget*>(window->findForm(options.screenshot));
    }
    if (target == nullptr) {
      std::fprintf(stderr, "ZorvIDE: no window named %s\n", options.screenshot.toUtf8().constData());
      QApplication::exit(1);
      return;
    }
    // A docked form is pictured as its floating dock, 900 by 560.
    if (QDockWidget* dock = window->dockOf(options.screenshot)) {
      // A dock of its own, floating at a readable size.
      dock->setFloating(true);
      dock->resize(900, 560);
      target = dock;
    }
  }
  // The picture waits delayMs so the window can lay out and paint; the lambda copies the pointer
  // and options, and exits with 0 on success, 1 on failure.
  QTimer::singleShot(options.delayMs, window, [target, options] {
    bool saved = SaveWidgetPicture(target, options.output);
    if (!saved) std::fprintf(stderr, "ZorvIDE: could not write %s\n", options.output.toUtf8().constData());
    QApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("ZorvIDE"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zorv IDE"));
  QApplication application(argc, argv);
  ApplyDarkTheme(application);
  StartOptions options = parseOptions(application);

  // The prompter is set before any window exists and cleared only after the context is gone.
  WidgetPrompter prompter;
  SetPrompter(&prompter);
  FormRegistry forms;
  RegisterIdeForms(forms);
  InstallMusicTools();

  std::unique_ptr<IdeContext> context;
  std::unique_ptr<TMainIDEForm> window;
  // The context is built before the window, which holds a reference to it; commands are installed
  // before the window shows.
  auto start = [&] {
    context = std::make_unique<IdeContext>();
    window = std::make_unique<TMainIDEForm>(*context, forms);
    InstallIdeCommands(*window);
    window->show();
    if (!options.project.isEmpty()) {
      window->OpenProject(options.project);
    } else if (options.screenshot.isEmpty() && !options.quitAfterStart) {
      window->FormShow();
    }
    // The tab is matched by its exact text; no match, or no --ribbon-tab, leaves the current tab.
    for (int tab = 0; tab < window->ribbon()->count(); ++tab) {
      if (window->ribbon()->tabText(tab) == options.ribbonTab) window->ribbon()->setCurrentIndex(tab);
    }
    if (!options.screenshot.isEmpty()) {
      takeScreenshot(window.get(), options);
    } else if (options.quitAfterStart) {
      // A zero-delay timer closes the window only once the event loop is running.
      QTimer::singleShot(0, window.get(), [&] { window->close(); });
    }
  };

  std::unique_ptr<TSplashForm> splash;
  if (options.splash) {
    splash = std::make_unique<TSplashForm>();
    splash->show();
    // start runs inside the event loop after two seconds and the splash is dropped only once the
    // main window exists; the reference captures stay valid because exec returns inside main.
    QTimer::singleShot(2000, [&] {
      start();
      splash.reset();
    });
  } else {
    start();
  }
  int result = application.exec();
  // Teardown runs in reverse: windows first, then the registry's record of them, then the context
  // their factories referenced.
  window.reset();
  forms.forgetWindows();
  context.reset();
  SetPrompter(nullptr);
  return result;
}
