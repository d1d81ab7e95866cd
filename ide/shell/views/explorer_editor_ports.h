// How the explorer reaches the editors: the document editor of a node's kind
// (document_editors.h), found by form name. Opening a node brings its kind's
// editor up; renames and deletes reach only editors that exist.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ide/shell/core/project/explorer_commands.h"

class PortEditorAccess : public ExplorerEditorAccess {
 public:
  // show: the window of that form name made visible (made first when
  // needed); find: the existing window. Either may give null. known: whether
  // this build has the form (empty: every form). newFileText: the content of
  // a new file by node kind, from the asset editors (empty: new files start
  // empty).
  using WindowByName = std::function<QWidget*(const QString& formName)>;
  using FormKnown = std::function<bool(const QString& formName)>;
  using NewFileContent = std::function<QByteArray(int32_t nodeType)>;
  PortEditorAccess(WindowByName show, WindowByName find, FormKnown known = nullptr, NewFileContent newFileText = nullptr)
      : show_(std::move(show)), find_(std::move(find)), known_(std::move(known)), newFileText_(std::move(newFileText)) {}

  void OpenNode(TProjectNode& node) override;
  void NodePathChanged(TProjectNode& node) override;
  void CloseNode(int32_t nodeId, int32_t kind) override;
  bool HasEditorFor(int32_t kind) const override;
  void MainFileChanged() override;
  QByteArray NewFileText(int32_t nodeType) override { return newFileText_ ? newFileText_(nodeType) : QByteArray(); }
  // The template chooser and texts the music tools installed.
  std::optional<int> ChooseMusicTemplate() override { return ChooseInstalledMusicTemplate(); }
  QString MusicTemplateText(int templateIndex) override { return InstalledMusicTemplateText(templateIndex); }

 private:
  WindowByName show_;
  WindowByName find_;
  FormKnown known_;
  NewFileContent newFileText_;
};
