#include "ide/shell/app/forms.h"

#include "ide/language/views/error_list_window.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/ide_globals.h"
#include "ide/shell/core/project_manager.h"
#include "ide/shell/core/windows_vm_config.h"
#include "ide/shell/views/form_registry.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/output_window.h"
#include "ide/shell/views/settings_window.h"
#include "ide/shell/views/windows_config_window.h"

// Each library's windows are registered here by form name; a form that is not
// registered yet is simply not offered (its ribbon command does nothing and a
// saved layout skips it).
void RegisterIdeForms(FormRegistry& forms) {
  forms.registerForm(QLatin1String(FormNames::OutputWin), [](QWidget* parent) { return new TOutputWin(parent); });
  forms.registerForm(QLatin1String(FormNames::FormWindowsCfg), [](QWidget* parent) {
    return new TFormWindowsCfg(*WinConfigManager, [] { return MainIDEForm->projectManager().ProjectDir; }, parent);
  });
  forms.registerForm(
      QLatin1String(FormNames::FormSettings),
      [](QWidget* parent) { return new TFormSettings(MainIDEForm->projectManager(), MainIDEForm->configFolder(), parent); },
      FormPlacement::Window);
  forms.registerForm(QLatin1String(FormNames::FormErrorWindow),
                     [](QWidget* parent) { return new TFormErrorWindow(ErrorManager, parent); });
}
