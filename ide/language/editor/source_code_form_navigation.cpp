// The code editor window's search panel, Back/Forward history, symbol filter
// and the editors' shared input handling.
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "ide/language/core/code_navigator.h"
#include "ide/language/core/editor_interactions.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/code_minimap.h"
#include "ide/language/editor/editor_input.h"
#include "ide/language/editor/search_panel.h"
#include "ide/language/editor/source_code_form.h"
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/shell/core/debug_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project_manager.h"
#include "ide/shell/views/main_window.h"
#include "ide/shell/views/watch_window.h"

namespace {

TTextPosition CaretOf(const QsciScintilla* editor) {
  int line = 0;
  int index = 0;
  editor->getCursorPosition(&line, &index);
  return {index + 1, line + 1};
}

}  // namespace

QLineEdit* TFormSourceCode::SymbolFilter() const { return symbolFilter_; }

void TFormSourceCode::SetUpNavigation() {
  searchPanel_ = new TSearchPanel(this);
  searchPanel_->onBeforeFind = [this] { PushLocation(); };

  input_ = new TEditorInput(this);
  input_->beautifier = &beautifier_;
  InstallEditorHooks();

  symbolFilter_->rebuildSymbols = [this] {
    RebuildSymbolIndex();
    return symbolFilter_->Symbols();
  };
  symbolFilter_->onJump = [this](const TSymbolEntry& entry) { JumpToSymbol(entry); };

  connect(findButton_, &QToolButton::clicked, this, &TFormSourceCode::FindCommand);
  connect(backButton_, &QToolButton::clicked, this, &TFormSourceCode::GoBack);
  connect(forwardButton_, &QToolButton::clicked, this, &TFormSourceCode::GoForward);
  connect(beautifierButton_, &QToolButton::clicked, this, &TFormSourceCode::FormatCommand);
  // A click on another tab leaves the current place: recorded before the switch.
  connect(pageControl_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0 && index != pageControl_->currentIndex()) PushLocation();
  });

  connect(this, &TFormSourceCode::aboutToNavigate, this, &TFormSourceCode::PushLocation);
  connect(this, &TFormSourceCode::tabCreated, this, [this](TCodeEditorTabData* tab) {
    input_->Attach(tab->Editor, tab->IsCodeFile);
  });
  connect(this, &TFormSourceCode::tabClosing, this, [this](TCodeEditorTabData* tab) {
    input_->Detach(tab->Editor);
    if (searchPanel_->Editor() == tab->Editor) searchPanel_->SetEditor(nullptr);
  });
  connect(this, &TFormSourceCode::activeTabChanged, this, [this](TCodeEditorTabData* current, TCodeEditorTabData*) {
    searchPanel_->SetEditor(current != nullptr ? current->Editor : nullptr);
    symbolFilter_->HideResults();
    RebuildSymbolIndex();
  });
  connect(this, &TFormSourceCode::fileAnalysed, this, [this](TCodeEditorTabData* tab) {
    if (tab == GetActiveTabData()) RebuildSymbolIndex();
  });
  UpdateNavButtons();
}

void TFormSourceCode::InstallEditorHooks() {
  TEditorHooks& hooks = input_->hooks;
  hooks.find = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) FindCommand();
  };
  hooks.toggleMinimap = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) ToggleMinimap();
  };
  hooks.hasDefinition = [this](QsciScintilla* editor, TTextPos place) {
    TCodeEditorTabData* tab = ActiveTabOf(editor);
    return tab != nullptr && HasDefinition(tab->Editor, place.Line, place.Column);
  };
  hooks.goToDefinition = [this](QsciScintilla* editor, TTextPos place) {
    if (TCodeEditorTabData* tab = ActiveTabOf(editor)) GoToDefinition(tab->Editor, place.Line, place.Column);
  };
  hooks.hideSymbolList = [this] { symbolFilter_->HideResults(); };
  hooks.pushLocation = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) PushLocation();
  };
  hooks.draggedNode = [this](int32_t nodeId) -> std::optional<TDroppedNode> {
    TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
    if (node == nullptr) return std::nullopt;
    return TDroppedNode{node->NodeType, node->RelativePath.toStdString()};
  };
  hooks.showWatches = [] {
    if (MainIDEForm != nullptr) MainIDEForm->runCommand(QStringLiteral("Watch"));
  };
  hooks.addWatch = [this](const std::string& expression) {
    if (FormWatch == nullptr) return;
    if (!FormWatch->isVisible() && MainIDEForm != nullptr) MainIDEForm->runCommand(QStringLiteral("Watch"));
    FormWatch->AddWatch(QString::fromStdString(expression));
    if (Debugger() != nullptr && Debugger()->Active) FormWatch->RefreshWatches();
  };
}

TCodeEditorTabData* TFormSourceCode::ActiveTabOf(const QObject* editor) const {
  TCodeEditorTabData* tab = GetActiveTabData();
  return tab != nullptr && tab->Editor == editor ? tab : nullptr;
}

void TFormSourceCode::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (searchPanel_ != nullptr && searchPanel_->isVisible()) searchPanel_->Place();
  if (symbolFilter_ != nullptr && symbolFilter_->results()->isVisible()) symbolFilter_->FilterSymbols();
}

// ---- find ---------------------------------------------------------------------------------

void TFormSourceCode::FindCommand() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr) return;
  searchPanel_->SetEditor(tab->Editor);
  searchPanel_->OpenFind(TCodeNavigator::GetWordAtCaret(*tab->Editor, CaretOf(tab->Editor)));
}

// ---- history ------------------------------------------------------------------------------

void TFormSourceCode::PushLocation() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (history_.Navigating() || tab == nullptr || !tab->IsCodeFile) return;
  if (project_ == nullptr || project_->FindNodeById(tab->NodeId) == nullptr) return;
  const TTextPosition caret = tab->Editor->Caret();
  if (history_.Push({tab->NodeId, caret.Y, caret.X})) input_->NoteLocationPushed(caret.Y);
  UpdateNavButtons();
}

void TFormSourceCode::UpdateNavButtons() {
  backButton_->setEnabled(history_.CanGoBack());
  forwardButton_->setEnabled(history_.CanGoForward());
}

void TFormSourceCode::GoBack() {
  history_.Back([this](const TCodeLocation& location) { GoToLocation(location); });
  UpdateNavButtons();
}

void TFormSourceCode::GoForward() {
  history_.Forward([this](const TCodeLocation& location) { GoToLocation(location); });
  UpdateNavButtons();
}

void TFormSourceCode::GoToLocation(const TCodeLocation& location) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(location.NodeId) : nullptr;
  if (node == nullptr) {
    LogOutputNoYield(QStringLiteral("File not found"), LogColors::LightRed);
    return;
  }
  if (!node->IsCodeFile()) return;
  if (IsNodeOpen(node->Id)) {
    ShowTab(node->Id);
  } else {
    OpenNode(node);
  }
  // A file that could not be opened leaves another tab active: it stays put.
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab != nullptr && tab->NodeId == node->Id) GotoLineCol(location.Line, location.Column);
}

// ---- symbol filter ------------------------------------------------------------------------

void TFormSourceCode::RebuildSymbolIndex() {
  TCodeEditorTabData* tab = GetActiveTabData();
  TProjectNode* node = tab != nullptr && tab->IsCodeFile && project_ != nullptr ? project_->FindNodeById(tab->NodeId)
                                                                                : nullptr;
  if (node == nullptr || !node->CodeUnit.AST) {
    symbolFilter_->SetSymbols({});
    return;
  }
  symbolFilter_->SetSymbols(BuildSymbolIndex(node->CodeUnit.AST.get()));
}

void TFormSourceCode::JumpToSymbol(const TSymbolEntry& entry) {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || entry.Line <= 0) return;
  PushLocation();
  TCodeEditor* editor = tab->Editor;
  editor->SetCaret(entry.Line, entry.Column);
  editor->SetTopLine(CenteredTopLine(entry.Line, editor->VisibleLineCount()));
  editor->setFocus();
}

// ---- editor commands ----------------------------------------------------------------------

void TFormSourceCode::ToggleMinimap() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || tab->Minimap == nullptr) return;
  const bool show = tab->Minimap->isHidden();
  tab->Minimap->setVisible(show);
  if (show) tab->Minimap->Rebuild();
}

void TFormSourceCode::FormatCommand() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || tab->Editor == nullptr) return;
  TEditorInput::Format(*tab->Editor, beautifier_);
}

void TFormSourceCode::AddWatchCommand() {
  if (TCodeEditorTabData* tab = GetActiveTabData()) input_->AddWatch(*tab->Editor);
}

bool TFormSourceCode::HasDefinition(TCodeEditor* editor, int line, int column) {
  TCodeEditorTabData* tab = TabOfEditor(editor);
  TProjectNode* node = tab != nullptr && tab->IsCodeFile && project_ != nullptr ? project_->FindNodeById(tab->NodeId)
                                                                                : nullptr;
  if (node == nullptr) return false;
  const TTextPosition place{column, line};
  if (TCodeNavigator::GetWordAtCaret(*editor, place).empty()) return false;
  TCodeFile* declFile = nullptr;
  return navigator_.FindDefinition(*editor, place, &node->AsCodeFile(), declFile) != nullptr;
}

void TFormSourceCode::GoToDefinition(TCodeEditor* editor, int line, int column) {
  TCodeEditorTabData* tab = TabOfEditor(editor);
  TProjectNode* node = tab != nullptr && tab->IsCodeFile && project_ != nullptr ? project_->FindNodeById(tab->NodeId)
                                                                                : nullptr;
  if (node == nullptr) return;
  TCodeFile* declFile = nullptr;
  TSymbolNode* declaration = navigator_.FindDefinition(*editor, {column, line}, &node->AsCodeFile(), declFile);
  if (declaration == nullptr || declFile == nullptr || declaration->Line() <= 0) return;
  // Opening another file re-parses it: the declaration may not outlive that.
  const int targetLine = declaration->Line();
  const int targetColumn = declaration->Col();
  const int32_t target = declFile->Id();
  const bool otherFile = target != tab->NodeId;
  if (otherFile) {
    if (IsNodeOpen(target)) {
      ShowTab(target);
    } else {
      OpenNode(project_->FindNodeById(target));
    }
    TCodeEditorTabData* reached = GetActiveTabData();
    if (reached == nullptr || reached->NodeId != target) return;
  }
  GotoLineCol(targetLine, targetColumn);
  if (otherFile) {
    TCodeEditor* shown = GetActiveTabData()->Editor;
    shown->SetTopLine(CenteredTopLine(targetLine, shown->VisibleLineCount()));
  }
}
