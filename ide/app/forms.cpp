/*
 * Registers each IDE window with the form registry as a factory keyed by form name, plus the
 * update-check ribbon commands on the main window. Most factories take the IdeContext and reach
 * other forms through it (find, show, findForm) only inside lambdas run later, not at
 * construction, so forms can be built in any order. Those lambdas capture the context, or managers
 * it returns, by reference, so the context must outlive every form the registry creates.
 */
#include "ide/app/forms.h"

#include "ide/editors/core/new_asset_files.h"
#include "ide/editors/views/image_editor_form.h"
#include "ide/esp32/driver_views/driver_manager_window.h"
#include "ide/esp32/views/esp32_window.h"
#include "ide/editors/views/sprite_editor_form.h"
#include "ide/editors/views/tilemap_editor_form.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/language/views/error_list_window.h"
#include "ide/esp32/core/device_profile_store.h"
#include "ide/music/preview/music_preview.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"
#include "ide/shell/core/settings/update_check.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/shell/core/build/windows_vm_config.h"
#include "ide/shell/core/debug/debug_manager.h"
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
#include "ide/simulator/views/simulator_window.h"
#include "ide/shell/views/windows_config_window.h"

namespace {

// The error list as the main window reaches it.
class ErrorListForm : public TFormErrorWindow, public ErrorWindowPort {
 public:
  using TFormErrorWindow::TFormErrorWindow;
  // Adapts the port interface to the form's own Refresh; the source editor reaches it through a
  // dynamic_cast after each analysis.
  void RefreshErrors() override { Refresh(); }
};

}  // namespace

// Each library's windows are registered here by form name, each factory
// given the IDE's context; a form that is not registered is not in this build
// (its ribbon command and explorer actions are disabled, a saved layout skips
// it).
void RegisterIdeForms(FormRegistry& forms) {
  // The output window needs nothing from the context, so it uses the factory form that takes only
  // the parent.
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormWindowsCfg), [](IdeContext& context, QWidget* parent) {
    TProjectManager& project = context.projectManager();
    // The lambda holds a reference to the context's project manager and reads ProjectDir at each
    // call, so a project opened after the window is built is still seen.
    return new TFormWindowsCfg(context.windowsConfig(), [&project] { return project.ProjectDir; }, parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormSpriteEditor), [](IdeContext& context, QWidget* parent) {
    // The explorer is looked up through the context each time the editor needs it, not stored when
    // the editor is built.
    return new TFormSpriteEditor(
        context.projectManager(),
        [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); }, parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormWatch), [](IdeContext& context, QWidget* parent) {
    auto* watch = new TFormWatch(parent);
    // The watch window gets the context's debug manager by pointer; the context owns it.
    watch->SetDebugManager(&context.debugManager());
    return watch;
  });
  // Opens as a separate window rather than with the default placement; the layout buttons run the
  // main window's commands by name through the context.
  forms.registerForm(
      QLatin1String(FormNames::FormSettings),
      [](IdeContext& context, QWidget* parent) {
        auto* settings = new TFormSettings(context.projectManager(), context.configFolder(), parent);
        settings->LoadLayout = [&context] { context.runCommand(QStringLiteral("LoadLayout")); };
        settings->SaveLayout = [&context] { context.runCommand(QStringLiteral("SaveLayout")); };
        return settings;
      },
      FormPlacement::Window);
  // Jumping shows the source editor, which may be null, opens the file, and moves the cursor only
  // if the document really ended up open.
  forms.registerForm(QLatin1String(FormNames::FormErrorWindow), [](IdeContext& context, QWidget* parent) {
    auto* window = new ErrorListForm(&context.errorManager(), parent);
    window->onJump = [&context](int32_t fileId, int32_t line, int32_t column) {
      auto* editor = context.show<CodeEditorPort>(QLatin1String(FormNames::FormSourceCode));
      if (editor == nullptr) return;
      editor->OpenDocument(fileId);
      if (editor->IsDocumentOpen(fileId)) editor->GotoLineCol(line, column);
    };
    return window;
  });
  forms.registerForm(QLatin1String(FormNames::FormSourceCode), [](IdeContext& context, QWidget* parent) {
    auto* editor = new TFormSourceCode(&context.projectManager(), &context.errorManager(), &context.debugManager(),
                                       parent, &context);
    // The editor is the connection's context object, so the handler goes away with the editor; the
    // error list refreshes only if it exists, implements the port and is visible.
    QObject::connect(editor, &TFormSourceCode::fileAnalysed, editor, [&context] {
      QObject* errors = context.findForm(QLatin1String(FormNames::FormErrorWindow));
      auto* port = dynamic_cast<ErrorWindowPort*>(errors);
      auto* widget = qobject_cast<QWidget*>(errors);
      if (port != nullptr && widget != nullptr && widget->isVisible()) port->RefreshErrors();
    });
    return editor;
  });
  forms.registerForm(QLatin1String(FormNames::FormImageEditorFinal), [](IdeContext& context, QWidget* parent) {
    return new TFormImageEditorFinal(
        context.projectManager(),
        [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); }, parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormExplorer), [](IdeContext& context, QWidget* parent) {
    auto* explorer = new TFormExplorer(context.projectManager(), parent);
    // The explorer gets four services: show a tool by name, find an existing form without showing
    // it, ask whether a name is registered, and the starting text of new asset files; qobject_cast
    // gives null for anything not a widget.
    explorer->adoptEditors(std::make_unique<PortEditorAccess>(
        [&context](const QString& name) { return qobject_cast<QWidget*>(context.showTool(name)); },
        [&context](const QString& name) { return qobject_cast<QWidget*>(context.findForm(name)); },
        [&context](const QString& name) { return context.hasForm(name); }, NewAssetFileText));
    return explorer;
  });
  forms.registerForm(QLatin1String(FormNames::SourceControlForm), [](IdeContext& context, QWidget* parent) {
    auto* git = new TSourceControlForm(context.projectManager(), parent);
    // A branch switch or pull changed files that editors may have open.
    git->setChangedFilesHandler([&context](const QStringList& files) {
      // Only a main IDE form can reload; any other window leaves the handler doing nothing.
      if (auto* shell = dynamic_cast<TMainIDEForm*>(context.windows())) shell->ReloadChangedFiles(files);
    });
    return git;
  });
  // Like the settings form, the wizard opens as a separate window.
  forms.registerForm(
      QLatin1String(FormNames::FormProjectWizard),
      [](IdeContext& context, QWidget* parent) { return new TFormProjectWizard(context.projectManager(), parent); },
      FormPlacement::Window);
  forms.registerForm(QLatin1String(FormNames::FormESP32), [](IdeContext& context, QWidget* parent) {
    return new TFormESP32(context.projectManager(), parent);
  });
  forms.registerForm(QLatin1String(FormNames::frmZorvSim), [](IdeContext& context, QWidget* parent) {
    // The simulator reads the project directory afresh at each call.
    return new TfrmZorvSim([&context] { return context.projectManager().ProjectDir; }, context.prompter(), parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormTodoWindow), [](IdeContext& context, QWidget* parent) {
    // The to-do list gets a function that shows the source editor on demand.
    return new TFormTodoWindow(
        &context.projectManager(),
        [&context] { return context.show<CodeEditorPort>(QLatin1String(FormNames::FormSourceCode)); }, parent,
        &context.todoManager());
  });
  forms.registerForm(QLatin1String(FormNames::FormI2CDriverManager), [](IdeContext& context, QWidget* parent) {
    TDriverManagerServices services;
    // The drivers folder is fixed when the form is built; the other services are functions
    // evaluated at each use.
    services.DriversFolder = TFormI2CDriverManager::GetDriversFolder(context.configFolder());
    services.Project = &context.projectManager();
    services.Editor = [&context] { return context.find<CodeEditorPort>(QLatin1String(FormNames::FormSourceCode)); };
    services.Explorer = [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); };
    services.AgentSettings = [&context] { return I2CAgentSettingsOf(context.projectManager()); };
    return new TFormI2CDriverManager(std::move(services), parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormTilemapEditor), [](IdeContext& context, QWidget* parent) {
    return new TFormTilemapEditor(
        context.projectManager(),
        [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); }, parent);
  });
  forms.registerForm(QLatin1String(FormNames::FormMusicEditor), [](IdeContext& context, QWidget* parent) {
    TProjectManager& project = context.projectManager();
    auto* form = new TFormMusicEditor(
        project, [&context] { return context.find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)); },
        [&project] {
          // The active device profile's rate, read afresh each time; 22050 without a project.
          if (project.ProjectDir.isEmpty()) return 22050;
          return GetDeviceProfileSampleRate(project.ProjectDir, project.ActiveEsp32ProfileId, 22050);
        },
        MusicPreview(), parent);
    // Dialogs are installed after construction, on the finished form.
    form->InstallDialogs();
    return form;
  });
}

void InstallIdeCommands(TMainIDEForm& window) {
  // A manual check against the project's update server, reporting this build's version.
  window.setCommandHandler(QStringLiteral("Updates"), [&window] {
    CheckForUpdatesManual(window.projectManager().UpdateServer, QLatin1String(kIdeVersion));
  });
  // The start-up check also passes the project's CheckForUpdates setting along.
  window.setCommandHandler(QStringLiteral("UpdatesOnStart"), [&window] {
    StartUpdateCheck(window.projectManager().UpdateServer, QLatin1String(kIdeVersion),
                     window.projectManager().CheckForUpdates);
  });
}
