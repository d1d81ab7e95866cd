// How the explorer reaches the editors: through the ports of the editor
// windows (tool_ports.h), found by form name. Opening a node brings its
// kind's editor up; renames and deletes reach only editors that exist.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ide/shell/core/project/explorer_commands.h"

class PortEditorAccess : public ExplorerEditorAccess {
 public:
  // show: the window of that form name made visible (made first when
  // needed); find: the existing window. Either may give null.
  using WindowByName = std::function<QWidget*(const QString& formName)>;
  PortEditorAccess(WindowByName show, WindowByName find) : show_(std::move(show)), find_(std::move(find)) {}

  void OpenNode(TProjectNode& node) override;
  void NodePathChanged(TProjectNode& node) override;
  void CloseNode(int32_t nodeId, int32_t kind) override;
  // The template chooser and texts the music tools installed.
  std::optional<int> ChooseMusicTemplate() override { return ChooseInstalledMusicTemplate(); }
  QString MusicTemplateText(int templateIndex) override { return InstalledMusicTemplateText(templateIndex); }

 private:
  template <typename Port>
  Port* shown(const char* formName) const {
    return show_ ? dynamic_cast<Port*>(show_(QLatin1String(formName))) : nullptr;
  }
  template <typename Port>
  Port* existing(const char* formName) const {
    return find_ ? dynamic_cast<Port*>(find_(QLatin1String(formName))) : nullptr;
  }

  WindowByName show_;
  WindowByName find_;
};
