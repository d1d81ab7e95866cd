/*
 * Builds the IDE's form catalogue. RegisterIdeForms gives FormRegistry one factory per form name,
 * each creating its window under the given parent and wiring it to the main window, the project
 * manager or other forms. Links between forms are resolved when used, through MainIDEForm and
 * FormRegistry lookups, so forms can be created in any order. InstallIdeCommands attaches the two
 * update-check commands to a main window.
 */
#include "ide/shell/app/forms.h"

#include "ide/language/editor/source_code_form.h"
#include "ide/language/views/error_list_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_globals.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/core/settings/update_check.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/views/about_box.h"
#include "ide/shell/views/explorer_editor_ports.h"
#include "ide/shell/views/explorer_form.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/project_wizard.h"
#include "ide/shell/views/settings_window.h"
#include "ide/shell/views/source_control_form.h"
#include "ide/shell/views/todo_window.h"
#include "ide/shell/views/watch_window.h"
#include "ide/shell/views/windows_config_window.h"

namespace {

// The error list as the main window reaches it.
class ErrorListForm : public TFormErrorWindow, public ErrorWindowPort {
 public:
  using TFormErrorWindow::TFormErrorWindow;
  // Lets the main window refresh the error list through ErrorWindowPort without knowing the form
  // type.
  void RefreshErrors() override { Refresh(); }
};

}  // namespace

// Each library's windows are registered here by form name; a form that is not
// registered yet is simply not offered (its ribbon command does nothing and a
// saved layout skips it).
void RegisterIdeForms(FormRegistry& forms) {
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormWindowsCfg), [](QWidget* parent) {
    // The project folder is read through a callback at each use, so the window follows the project
    // loaded at that time.
    return new TFormWindowsCfg(*WinConfigManager, [] { return MainIDEForm->projectManager().ProjectDir; }, parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormWatch), [](QWidget* parent) { return new TFormWatch(parent); });
  // Settings and the project wizard pass FormPlacement::Window; the other registrations take the
  // registry's default placement.
  forms.registerForm(
      QLatin1String(FormNames::FormSettings),
      [](QWidget* parent) { return new TFormSettings(MainIDEForm->projectManager(), MainIDEForm->configFolder(), parent); },
      FormPlacement::Window);
  forms.registerForm(QLatin1String(FormNames::FormErrorWindow), [](QWidget* parent) {
    auto* window = new ErrorListForm(ErrorManager, parent);
    window->onJump = [](int32_t fileId, int32_t line, int32_t column) {
      // Jumping shows, and if needed creates, the source code window; if that window is not a
      // CodeEditorPort nothing happens.
      auto* editor = dynamic_cast<CodeEditorPort*>(MainIDEForm->ShowToolWindow(QLatin1String(FormNames::FormSourceCode)));
      if (editor == nullptr) return;
      editor->OpenNodeById(fileId);
      // The cursor moves only when the file is open after OpenNodeById.
      if (editor->IsNodeOpen(fileId)) editor->GotoLineCol(line, column);
    };
    return window;
  });
  forms.registerForm(QLatin1String(FormNames::FormSourceCode), [](QWidget* parent) {
    auto* editor = new TFormSourceCode(&MainIDEForm->projectManager(), ErrorManager, nullptr, parent);
    // With the editor as the context object, the connection ends when the editor is destroyed.
    QObject::connect(editor, &TFormSourceCode::fileAnalysed, editor, [] {
      // find only looks up an existing error window, so analysis never creates one; a hidden
      // window is not refreshed.
      auto* errors = dynamic_cast<TFormErrorWindow*>(FormRegistry::instance().find(QLatin1String(FormNames::FormErrorWindow)));
      if (errors != nullptr && errors->isVisible()) errors->Refresh();
    });
    return editor;
  });
  forms.registerForm(QLatin1String(FormNames::FormExplorer), [](QWidget* parent) {
    auto* explorer = new TFormExplorer(MainIDEForm->projectManager(), parent);
    // The explorer gets two lookups: the first shows or creates a tool window, the second only
    // returns one that already exists.
    explorer->adoptEditors(std::make_unique<PortEditorAccess>(
        [](const QString& name) { return MainIDEForm != nullptr ? MainIDEForm->ShowToolWindow(name) : nullptr; },
        [](const QString& name) { return FormRegistry::instance().find(name); }));
    return explorer;
  });
  forms.registerForm(QLatin1String(FormNames::SourceControlForm), [](QWidget* parent) {
    auto* git = new TSourceControlForm(MainIDEForm->projectManager(), parent);
    // A branch switch or pull changed files that editors may have open.
    git->setChangedFilesHandler([](const QStringList& files) {
      // Without a main window the changed files are ignored.
      if (MainIDEForm != nullptr) MainIDEForm->ReloadChangedFiles(files);
    });
    return git;
  });
  forms.registerForm(
      QLatin1String(FormNames::FormProjectWizard),
      [](QWidget* parent) { return new TFormProjectWizard(MainIDEForm->projectManager(), parent); },
      FormPlacement::Window);
  forms.registerForm(QLatin1String(FormNames::FormTodoWindow), [](QWidget* parent) {
    return new TFormTodoWindow(
        &MainIDEForm->projectManager(),
        [] {
          return MainIDEForm != nullptr
                     ? dynamic_cast<CodeEditorPort*>(MainIDEForm->ShowToolWindow(QLatin1String(FormNames::FormSourceCode)))
                     : nullptr;
        },
        parent);
  });
}

void InstallIdeCommands(TMainIDEForm& window) {
  // Handlers capture the window by reference, so they must not run after it is destroyed.
  window.setCommandHandler(QStringLiteral("Updates"), [&window] {
    CheckForUpdatesManual(window.projectManager().UpdateServer, QLatin1String(kIdeVersion));
  });
  window.setCommandHandler(QStringLiteral("UpdatesOnStart"), [&window] {
    // The start-up check also passes the project manager's CheckForUpdates setting.
    StartUpdateCheck(window.projectManager().UpdateServer, QLatin1String(kIdeVersion),
                     window.projectManager().CheckForUpdates);
  });
}
