// The code editor window's search panel, Back/Forward history, symbol filter
// and the editors' shared input handling.
#include "ide/language/editor/source_code_form.h"

#include <cctype>

#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "ide/language/core/features/code_navigator.h"
#include "ide/language/core/editing/editor_interactions.h"
#include "ide/language/core/editing/highlighter.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/code_minimap.h"
#include "ide/language/editor/completion_view.h"
#include "ide/language/editor/editor_input.h"
#include "ide/language/editor/search_panel.h"
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/language/editor_core/code_definition.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/ide_context.h"

namespace {

TTextPosition CaretOf(const QsciScintilla* editor) {
  int line = 0;
  int index = 0;
  editor->getCursorPosition(&line, &index);
  return {index + 1, line + 1};
}

}  // namespace

QLineEdit* TFormSourceCode::SymbolFilter() const { return symbolFilter_; }

// Needs BuildUi's buttons, tab widget and symbol filter box already made, since it wires them. The
// input must exist before InstallEditorHooks fills its hooks.
void TFormSourceCode::SetUpNavigation() {
  searchPanel_ = new TSearchPanel(this);
  // A find moves the caret, so the place it leaves is recorded first.
  searchPanel_->onBeforeFind = [this] { PushLocation(); };

  hintController_ = std::make_unique<TCodeHintController>(project_);
  hoverController_ = std::make_unique<TModuleHoverController>(project_);
  input_ = new TEditorInput(this);
  input_->beautifier = &beautifier_;
  InstallEditorHooks();

  // The filter asks for a fresh list: the index is rebuilt from the active tab, then handed back.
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
    // The index is -1 for a click outside any tab, and a click on the current tab does not move,
    // so neither is recorded.
    if (index >= 0 && index != pageControl_->currentIndex()) PushLocation();
  });

  connect(this, &TFormSourceCode::aboutToNavigate, this, &TFormSourceCode::PushLocation);
  connect(this, &TFormSourceCode::tabCreated, this, [this](TCodeEditorTabData* tab) {
    // The second argument tells the input whether the tab holds a code file.
    input_->Attach(tab->Editor, tab->Document->IsCodeFile());
  });
  connect(this, &TFormSourceCode::tabClosing, this, [this](TCodeEditorTabData* tab) {
    // The closing editor is dropped from the input and the search panel, so neither keeps pointing
    // at it after the tab goes.
    HideHints();
    input_->Detach(tab->Editor);
    if (searchPanel_->Editor() == tab->Editor) searchPanel_->SetEditor(nullptr);
  });
  connect(this, &TFormSourceCode::activeTabChanged, this, [this](TCodeEditorTabData* current, TCodeEditorTabData*) {
    // A null current (no tab left) leaves the search panel without an editor and the filter with
    // an empty index.
    searchPanel_->SetEditor(current != nullptr ? current->Editor : nullptr);
    symbolFilter_->HideResults();
    HideHints();
    RebuildSymbolIndex();
  });
  connect(this, &TFormSourceCode::fileAnalysed, this, [this](TCodeEditorTabData* tab) {
    // Analyses of background tabs are ignored: the filter lists only the active tab's symbols.
    if (tab == GetActiveTabData()) RebuildSymbolIndex();
  });
  // Sets the buttons from the history's starting state.
  UpdateNavButtons();
}

void TFormSourceCode::InstallEditorHooks() {
  TEditorHooks& hooks = input_->hooks;
  hooks.chooseFont = [this] { FontCommand(); };
  // Each editor hook takes the sending editor and acts only when it is the active tab's.
  // ActiveTabOf gives null for any other editor, so a key in a background editor does nothing.
  hooks.find = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) FindCommand();
  };
  hooks.toggleMinimap = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) ToggleMinimap();
  };
  hooks.hasDefinition = [this](QsciScintilla* editor, TTextPos place) {
    TCodeEditorTabData* tab = ActiveTabOf(editor);
    TProjectNode* node = SourceNodeOf(tab);
    // SourceNodeOf is null for a null tab, so the check on node also guards the use of tab. The
    // place is reordered to the column-then-line order of TTextPosition.
    return node != nullptr &&
           DefinitionOf(navigator_, *tab->Editor, {place.Column, place.Line}, node->AsCodeFile()).has_value();
  };
  hooks.goToDefinition = [this](QsciScintilla* editor, TTextPos place) {
    if (TCodeEditorTabData* tab = ActiveTabOf(editor)) GoToDefinition(tab->Editor, place.Line, place.Column);
  };
  hooks.hideSymbolList = [this] { symbolFilter_->HideResults(); };
  hooks.hideHints = [this] { HideHints(); };
  hooks.hideHover = [this] { hoverController_->HideHover(); };
  hooks.showCallHint = [this](QsciScintilla* editor) {
    TCodeEditorTabData* tab = ActiveTabOf(editor);
    TProjectNode* node = SourceNodeOf(tab);
    // Non-source tabs, and files the project has no node for, get no call hint, and any open one
    // is hidden.
    if (node == nullptr) {
      hintController_->HideHint();
      return;
    }
    hintController_->ShowCallHint(editor, &node->AsCodeFile());
  };
  hooks.showHover = [this](QsciScintilla* editor, TTextPos place, QPoint screen) {
    TCodeEditorTabData* tab = ActiveTabOf(editor);
    TProjectNode* node = SourceNodeOf(tab);
    if (node == nullptr) {
      hoverController_->HideHover();
      return;
    }
    // With no syntax tree yet, the document is marked for reparse. The analysis then runs at once
    // rather than after the edit pause, so the hover reads a current tree.
    if (!node->CodeUnit.AST) tab->Document->SetNeedsReparse(true);
    if (tab->Document->NeedsReparse()) UpdateAnalysis();
    const TTextPosition pos{place.Column, place.Line};
    const std::string word = TCodeNavigator::GetHoverWordAt(*tab->Editor, pos);
    if (word.empty()) {
      hoverController_->HideHover();
      return;
    }
    hoverController_->ShowHover(word, pos, screen, *tab->Editor, &node->AsCodeFile());
  };
  hooks.pushLocation = [this](QsciScintilla* editor) {
    if (ActiveTabOf(editor) != nullptr) PushLocation();
  };
  hooks.draggedNode = [this](int32_t nodeId) -> std::optional<TDroppedNode> {
    // An id the project does not know, or no project at all, gives no node description.
    TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
    if (node == nullptr) return std::nullopt;
    return TDroppedNode{node->NodeType, node->RelativePath.toStdString()};
  };
  hooks.showWatches = [this] {
    // Without the IDE's context (tests), both watch hooks do nothing.
    if (context_ != nullptr) context_->runCommand(QStringLiteral("Watch"));
  };
  hooks.addWatch = [this](const std::string& expression) {
    if (context_ != nullptr) context_->addWatch(QString::fromStdString(expression));
  };
}

TProjectNode* TFormSourceCode::SourceNodeOf(const TCodeEditorTabData* tab) const {
  // Null for a null tab, a non-code document, a missing project, or a node id the project no
  // longer has.
  return tab != nullptr && tab->Document->IsCodeFile() && project_ != nullptr
             ? project_->FindNodeById(tab->Document->NodeId())
             : nullptr;
}

TCodeEditorTabData* TFormSourceCode::ActiveTabOf(const QObject* editor) const {
  TCodeEditorTabData* tab = GetActiveTabData();
  // Compares by identity only: a background tab's editor gives null.
  return tab != nullptr && tab->Editor == editor ? tab : nullptr;
}

void TFormSourceCode::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The floating panel is placed over the window, so it is repositioned after a resize. An open
  // symbol result list is filtered again.
  if (searchPanel_ != nullptr && searchPanel_->isVisible()) searchPanel_->Place();
  if (symbolFilter_ != nullptr && symbolFilter_->results()->isVisible()) symbolFilter_->FilterSymbols();
}

void TFormSourceCode::HideHints() {
  hintController_->HideHint();
  hoverController_->HideHover();
}

void TFormSourceCode::CharAdded(TCodeEditorTabData* tab, int character) {
  if (character != '.' || tab != GetActiveTabData() || tab->CompletionView == nullptr ||
      tab->CompletionView->IsActive()) {
    return;
  }
  // "name." "call()." "list[i]." open the member list; "1." (a number), and
  // dots in strings and comments do not.
  TCodeEditor* editor = tab->Editor;
  const TTextPosition caret = editor->Caret();
  const std::string line = editor->Line(caret.Y);
  // The caret sits just after the dot; for "obj." the caret column is 5, so dot is index 3 and
  // before is 'j'. Dot 0 has nothing before it.
  const int dot = caret.X - 2;  // 0-based index of the typed "."
  if (dot < 1 || dot >= static_cast<int>(line.size())) return;
  auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  const char before = line[static_cast<size_t>(dot - 1)];
  if (!isWordByte(before) && before != ')' && before != ']') return;
  if (isWordByte(before)) {
    // Walks back to the word's first byte. In "x = 1." it stops at '1', a digit, so no list opens.
    // In "a1." it stops at 'a' and the list opens.
    int start = dot - 1;
    while (start > 0 && isWordByte(line[static_cast<size_t>(start - 1)])) --start;
    if (std::isdigit(static_cast<unsigned char>(line[static_cast<size_t>(start)]))) return;
  }
  // The dot's own position: column caret.X - 1 in 1-based terms. Styling may lag behind typing, so
  // the lexer is run up to just past the dot before its style is read. The comment and string
  // check applies only when the editor has a lexer.
  const long position = editor->PositionOf(caret.Y, caret.X - 1);
  editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, position + 1);
  const int style = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                           static_cast<unsigned long>(position)));
  if (editor->lexer() != nullptr &&
      (style == HighlightAttributeIndex("Comment") || style == HighlightAttributeIndex("String"))) {
    return;
  }
  tab->CompletionView->Execute();
}

// ---- find ---------------------------------------------------------------------------------

void TFormSourceCode::FindCommand() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr) return;
  searchPanel_->SetEditor(tab->Editor);
  // Seeds the panel with the word at the caret.
  searchPanel_->OpenFind(TCodeNavigator::GetWordAtCaret(*tab->Editor, CaretOf(tab->Editor)));
}

// ---- history ------------------------------------------------------------------------------

void TFormSourceCode::PushLocation() {
  TCodeEditorTabData* tab = GetActiveTabData();
  // Nothing is recorded while Back or Forward is moving, for non-code tabs, or for files missing
  // from the project.
  if (history_.Navigating() || tab == nullptr || !tab->Document->IsCodeFile()) return;
  if (project_ == nullptr || project_->FindNodeById(tab->Document->NodeId()) == nullptr) return;
  const TTextPosition caret = tab->Editor->Caret();
  // When Push reports a new entry, the input is told its line. The buttons are refreshed either
  // way.
  if (history_.Push({tab->Document->NodeId(), caret.Y, caret.X})) input_->NoteLocationPushed(caret.Y);
  UpdateNavButtons();
}

void TFormSourceCode::UpdateNavButtons() {
  backButton_->setEnabled(history_.CanGoBack());
  forwardButton_->setEnabled(history_.CanGoForward());
}

void TFormSourceCode::GoBack() {
  // The history hands the entry to GoToLocation. The check on Navigating in PushLocation keeps
  // that jump from being recorded again.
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
  // Nodes that are not code files are skipped silently, without the message.
  if (!node->IsCodeFile()) return;
  if (IsDocumentOpen(node->Id)) {
    ShowTab(node->Id);
  } else {
    OpenNode(node);
  }
  // A file that could not be opened leaves another tab active: it stays put.
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab != nullptr && tab->Document->NodeId() == node->Id) GotoLineCol(location.Line, location.Column);
}

// ---- symbol filter ------------------------------------------------------------------------

void TFormSourceCode::RebuildSymbolIndex() {
  TCodeEditorTabData* tab = GetActiveTabData();
  TProjectNode* node = SourceNodeOf(tab);
  // No syntax tree yet for the node: the filter gets an empty list.
  if (node == nullptr || !node->CodeUnit.AST) {
    symbolFilter_->SetSymbols({});
    return;
  }
  symbolFilter_->SetSymbols(BuildSymbolIndex(node->CodeUnit.AST.get()));
}

void TFormSourceCode::JumpToSymbol(const TSymbolEntry& entry) {
  TCodeEditorTabData* tab = GetActiveTabData();
  // A line of 0 or less has no place to go to. Otherwise the current place is recorded first, so
  // Back returns to it.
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
  // The map is rebuilt only as it becomes visible.
  if (show) tab->Minimap->Rebuild();
}

void TFormSourceCode::FormatCommand() {
  // Held to the end of the command, so the focus returns to the active tab's text when it goes out
  // of scope.
  const TFocusReturn focus = FocusBackToEditor();
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || tab->Editor == nullptr) return;
  TEditorInput::Format(*tab->Editor, beautifier_);
}

void TFormSourceCode::GoToDefinition(TCodeEditor* editor, int line, int column) {
  // The editor need not be the active one; its own tab supplies the file whose scope is searched.
  TCodeEditorTabData* tab = TabOfWidget(editor);
  TProjectNode* node = SourceNodeOf(tab);
  if (node == nullptr) return;
  const std::optional<TCodeLocation> definition = DefinitionOf(navigator_, *editor, {column, line}, node->AsCodeFile());
  if (!definition) return;
  const int targetLine = definition->Line;
  const int targetColumn = definition->Column;
  const int32_t target = definition->NodeId;
  const bool otherFile = target != tab->Document->NodeId();
  if (otherFile) {
    if (IsDocumentOpen(target)) {
      ShowTab(target);
    } else {
      // project_ is not null here, since SourceNodeOf found a node through it.
      OpenNode(project_->FindNodeById(target));
    }
    TCodeEditorTabData* reached = GetActiveTabData();
    // If opening failed, another tab stays active and the jump stops there.
    if (reached == nullptr || reached->Document->NodeId() != target) return;
  }
  GotoLineCol(targetLine, targetColumn);
  if (otherFile) {
    // This is the tab checked above. Only a jump into another file centres the target line;
    // same-file jumps keep GotoLineCol's scrolling.
    TCodeEditor* shown = GetActiveTabData()->Editor;
    shown->SetTopLine(CenteredTopLine(targetLine, shown->VisibleLineCount()));
  }
}
