// The ESP32 tools window in the layouts the IDE makes on its own, on the
// screen of screen_fit_screen.h, over a fresh configuration folder: at first
// start before any project is open, for a new user who creates the HelloZorv
// example in the project wizard (its code open in the editor beside), and on
// the next start with the layout saved then restored. Opened from the ribbon,
// each page (the Display page with each bus) shows every button, field and
// label whole, and nothing scrolls sideways.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ide/esp32/views/esp32_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/project_wizard.h"
#include "ide/shell/views/widget_utils.h"
#include "esp32_fit_checks.h"
#include "screen_fit_checks.h"

namespace esp32_layouts_fit_test {

// The example a new user starts from, and the name the wizard offers for it.
constexpr const char* kExample = "HelloZorv";

// Runs answer on the project wizard once it shows (as the IDE's start shows
// it, modal, in its own event loop); the wizard is left by answer's choice,
// or cancelled when that did not close it.
void AnswerTheWizard(const std::function<void(TFormProjectWizard&)>& answer, int turns = 100) {
  QTimer::singleShot(0, qApp, [answer, turns] {
    auto* wizard = qobject_cast<TFormProjectWizard*>(QApplication::activeModalWidget());
    if (wizard == nullptr) {
      if (turns > 0) {
        AnswerTheWizard(answer, turns - 1);
      } else {
        ADD_FAILURE() << "the project wizard never showed";
      }
      return;
    }
    answer(*wizard);
    if (wizard->isVisible()) {
      ADD_FAILURE() << "the wizard is still open";
      wizard->reject();
    }
  });
}

// The wizard's list entry whose first field is that name, chosen.
void ChooseEntry(QListWidget* list, const QString& name) {
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->text().section(QLatin1Char('|'), 0, 0) == name) {
      list->setCurrentRow(row);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << name.toStdString() << " in the wizard's list";
}

// ZorvIDE over a fresh configuration folder, started as a person starts it.
class NewUserIde : public Esp32Ide {
 public:
  NewUserIde() { showWindow(); }

  // The start's project wizard: the HelloZorv example created under the
  // projects folder with the name the wizard offers; the IDE opens it and
  // its program in the code editor.
  void createTheExample() {
    // A project left by an earlier test of this program under the same home.
    QDir(window->projectManager().ProjectsFolder + QLatin1Char('/') + QLatin1String(kExample)).removeRecursively();
    AnswerTheWizard([this](TFormProjectWizard& wizard) {
      ChooseEntry(wizard.exampleList(), QLatin1String(kExample));
      prompter.answerText(QLatin1String(kExample));
      wizard.CreateFromExampleEntry();  // as a double click on the entry does
    });
    window->FormShow();
    settle();
    ASSERT_EQ(window->projectManager().ProjectName, QLatin1String(kExample));
    auto* code = form<QWidget>(FormNames::FormSourceCode);
    auto* editor = dynamic_cast<CodeEditorPort*>(code);
    ASSERT_TRUE(code != nullptr && code->isVisible() && editor != nullptr);
    ASSERT_TRUE(editor->ActiveFileName().endsWith(QStringLiteral("HelloZorv.zrv")));
  }

  // The next start: the wizard's recent entry opens the example again.
  void reopenTheExample() {
    AnswerTheWizard([](TFormProjectWizard& wizard) {
      ChooseEntry(wizard.recentList(), QLatin1String(kExample));
      wizard.OpenRecentEntry();
    });
    window->FormShow();
    settle();
    ASSERT_EQ(window->projectManager().ProjectName, QLatin1String(kExample));
  }
};

// The window docked at the right, as the IDE docks it, in front.
void ExpectDockedAtTheRight(const Esp32Ide& ide) {
  ASSERT_NE(ide.esp32, nullptr);
  ASSERT_NE(ide.dock, nullptr);
  EXPECT_EQ(ide.window->dockWidgetArea(ide.dock), Qt::RightDockWidgetArea);
  EXPECT_FALSE(ide.dock->isFloating());
  EXPECT_TRUE(ide.esp32->isVisible());
}

TEST(ScreenFitEsp32Layouts, FirstStartBeforeAnyProject) {
  NewUserIde ide;
  ide.openFromRibbon();
  ExpectDockedAtTheRight(ide);
  ExpectEveryPageWhole(ide, QStringLiteral("first start, no project"));
}

TEST(ScreenFitEsp32Layouts, NewUserWithTheExampleProject) {
  NewUserIde ide;
  ide.createTheExample();
  ide.openFromRibbon();
  ExpectDockedAtTheRight(ide);
  ExpectEveryPageWhole(ide, QStringLiteral("the HelloZorv example"));
}

// The layout saved with the window open (the settings' Save Layout) comes
// back on the next start, the window made by its form name before the
// project opens.
TEST(ScreenFitEsp32Layouts, TheSavedLayoutOnTheNextStart) {
  NewUserIde ide;
  ide.createTheExample();
  ide.openFromRibbon();
  ide.window->runCommand(QStringLiteral("SaveLayout"));
  ide.restart();
  ide.findWindow();
  ExpectDockedAtTheRight(ide);
  ide.reopenTheExample();
  ExpectEveryPageWhole(ide, QStringLiteral("the restored layout"));
}

// The main window as a new user sees it with the example project open and
// the ESP32 tools opened from the ribbon on their Hardware page (saved only
// when ZORV_SCREENSHOT_DIR is set, as esp32_hardware_WIDTHxHEIGHT.png).
TEST(ScreenFitEsp32Layouts, HardwareScreenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ApplyDarkTheme(*qApp);  // as ZorvIDE starts
  NewUserIde ide;
  ide.createTheExample();
  ide.openFromRibbon();
  ExpectDockedAtTheRight(ide);
  ide.showPage(TFormESP32::HardwarePage);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(ide.window.get()));
  ExpectEverythingWhole(ide);
  ide.savePicture(folder, QStringLiteral("esp32_hardware"));
}

}  // namespace esp32_layouts_fit_test
