// The code editor window ("Code Editor"): one tab per open project file, each
// with its editor and minimap over a document of TCodeDocuments (which holds
// the open, save, reload, rename and close rules); the live analysis of the
// active source tab (TCodeAnalysis: parse, types and semantic check a pause
// after the last edit, on a worker thread) and its marks; breakpoints from
// the gutter through the debug manager; the execution line. What New File
// and Open File decide is code_file_commands.h. The window keeps the widgets
// and forwards under its operations' names.
//
// Unsaved work is never lost without a question: closing a tab, the window,
// the project or the IDE asks Save/Discard/Cancel for each modified tab, and a
// save that fails keeps the tab modified. Saves are atomic.
//
// Moving through the text: the floating find and replace panel (Find button,
// Ctrl+F), Back and Forward over the places the caret jumped from, and the
// symbol filter in the tool bar. The editors' pointer, keyboard and drop
// handling (hints, Ctrl+click to the definition, zoom, drops from the
// explorer) is one TEditorInput shared by every tab.
#pragma once

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/features/code_navigator.h"
#include "ide/language/core/features/completion.h"
#include "ide/language/core/editing/formatter.h"
#include "ide/language/core/features/navigation_history.h"
#include "ide/language/core/features/symbol_filter.h"
#include "ide/language/editor_core/code_analysis.h"
#include "ide/language/editor_core/code_documents.h"
#include "ide/language/editor/focus_return.h"
#include "ide/shell/core/tool_ports.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TCodeEditor;
class TCodeMinimap;
class TDebugManager;
class TErrorManager;
class IdeContext;
class TProjectManager;
class TProjectNode;
class TEditorInput;
class TSearchPanel;
class TSymbolFilterBox;
class TCodeHintController;
class TModuleHoverController;
class TZORVCompletionView;

// One tab: the views of one open document.
struct TCodeEditorTabData {
  TCodeDocument* Document = nullptr;  // owned by the window's documents
  QWidget* Sheet = nullptr;  // the tab's page (owned by the tab widget)
  TCodeEditor* Editor = nullptr;
  TCodeMinimap* Minimap = nullptr;
  std::unique_ptr<TCodeCompletionManager> CompletionManager;  // source files only
  TZORVCompletionView* CompletionView = nullptr;  // source files only; the editor's child
  int ExecLine = -1;  // the execution line shown; -1 for none
};

class TFormSourceCode : public QWidget, public CodeEditorPort, private TCodeDocumentObserver {
  Q_OBJECT

 public:
  // Any of the three may be null (tests); the IDE's context, when given,
  // reaches the explorer and the watch window.
  TFormSourceCode(TProjectManager* project, TErrorManager* errors, TDebugManager* debugger,
                  QWidget* parent = nullptr, IdeContext* context = nullptr);
  ~TFormSourceCode() override;

  // ---- what the shell and the other windows call
  void OpenNodeById(int32_t nodeId);
  void ShowTab(int32_t nodeId);
  void CloseNodeTab(int32_t nodeId);
  // Also forgets Back and Forward (the shell closes the project after it).
  void CloseAllTabs();
  // False when a save failed.
  bool SaveAllTabs();
  void UpdateTabAfterRename(int32_t nodeId);

  // DocumentEditorPort, forwarded to the above.
  void OpenDocument(int32_t nodeId) override { OpenNodeById(nodeId); }
  bool IsDocumentOpen(int32_t nodeId) const override { return TabOfNode(nodeId) != nullptr; }
  void ActivateDocument(int32_t nodeId) override { ShowTab(nodeId); }
  void RenameDocument(int32_t nodeId) override { UpdateTabAfterRename(nodeId); }
  void CloseDocument(int32_t nodeId) override { CloseNodeTab(nodeId); }
  // In place: the tab stays where it is.
  void ReloadDocument(int32_t nodeId) override;
  void CloseAllDocuments() override { CloseAllTabs(); }
  bool SaveDocument(int32_t nodeId) override;
  bool SaveAllDocuments() override { return SaveAllTabs(); }
  QString DocumentNewLinkTarget(int32_t nodeId) const override { return documents_.NewLinkTarget(nodeId); }
  bool HasUnsavedChanges() const override;
  bool IsDocumentModified(int32_t nodeId) const override;

  // CodeEditorPort.
  QString ActiveFileName() const override;
  void RefreshBreakpointMarks() override;
  void GotoLine(int line) override;
  void GotoLineCol(int line, int column) override;
  void ShowExecutionLine(int32_t nodeId, int line) override;
  void ClearExecutionLines() override;
  bool HasActiveEditor() const override;
  bool InsertAtCaret(const QString& text) override;
  // Asks Save/Discard/Cancel for every modified tab (saving those answered
  // Yes); false when the user cancelled or a save failed.
  bool QueryCloseAll() override;

  void OpenNode(TProjectNode* node);
  // A file that has no node yet: added to the project's Code folder and opened.
  void OpenFile(const QString& path, bool load);
  void CreateNewCodeFile(const QString& name);

  // ---- the window's commands (buttons and menus)
  // Each command that may ask leaves the window active and the focus in the
  // active tab's text afterwards (TFocusReturn: a box closing need not give
  // them back, and Ctrl+S would do nothing until the text was clicked).
  void NewFileCommand();
  void OpenFileCommand();
  // Saves the active tab even when unmodified; false when the write failed.
  bool SaveFileCommand();
  // Closes the active tab, asking first when it has unsaved changes.
  void CloseTabCommand();

  // Writes the tab atomically; false (message shown, tab still modified) on failure.
  bool SaveTab(TCodeEditorTabData* tab);

  // ---- tabs
  TCodeEditorTabData* GetActiveTabData() const;
  TCodeEditorTabData* TabOfNode(int32_t nodeId) const;
  // The tab whose page or editor that is.
  TCodeEditorTabData* TabOfWidget(const QObject* widget) const;
  TCodeEditorTabData* TabOfDocument(const TCodeDocument* document) const;
  // The open documents the tabs show.
  TCodeDocuments& Documents() { return documents_; }
  const std::vector<std::unique_ptr<TCodeEditorTabData>>& Tabs() const { return tabs_; }
  QTabWidget* PageControl() const { return pageControl_; }
  QString TabCaption(const TCodeEditorTabData* tab) const;
  QString StatusPosition() const;
  QString StatusPath() const;
  // True while no tab is open and the background panel shows.
  bool BackgroundVisible() const;

  // ---- live analysis of the active source tab
  // The tab's text changed (an edit of the user's or from code).
  void EditorChange(TCodeEditorTabData* tab);
  // Analyses the active source tab now and draws its marks.
  void UpdateAnalysis();
  // The analysis timer, the worker and their figures.
  TCodeAnalysis& Analysis() { return analysis_; }

  // A gutter click: toggles the breakpoint of the line when x <= 20.
  void GutterClick(int x, int line);


  // Edit > Font: the chosen font goes to every tab, new ones too, and into
  // the IDE's settings.
  void FontCommand();
  // The font of the tabs, from the IDE's settings.
  QFont EditorFont() const;

  // ---- search, history and the symbol filter
  // The Find button and Ctrl+F: the selection or the word at the caret in
  // the search panel.
  void FindCommand();
  // Records the active source tab's caret for Back (not while Back or
  // Forward moves, nor for a move within the current entry's line).
  void PushLocation();
  void GoBack();
  void GoForward();
  // Shows a history entry's file and place; "File not found" in the output
  // when the project no longer has its file.
  void GoToLocation(const TCodeLocation& location);
  // The active source file's classes, methods and functions for the filter.
  void RebuildSymbolIndex();
  void JumpToSymbol(const TSymbolEntry& entry);

  // ---- editor commands
  // Ctrl+Shift+M: shows or hides the active tab's minimap.
  void ToggleMinimap();
  // The Format button: formats the active editor (a message when it does not parse).
  void FormatCommand();
  // Ctrl+click: the definition of the word at a place, in its file.
  void GoToDefinition(TCodeEditor* editor, int line, int column);

  // Tool bar widgets.
  QToolButton* BackButton() const { return backButton_; }
  QToolButton* ForwardButton() const { return forwardButton_; }
  QToolButton* BeautifierButton() const { return beautifierButton_; }
  QLineEdit* SymbolFilter() const;
  TSymbolFilterBox* SymbolFilterBox() const { return symbolFilter_; }
  TSearchPanel* SearchPanel() const { return searchPanel_; }
  TNavigationHistory& History() { return history_; }
  TEditorInput& Input() { return *input_; }
  TZORVBeautifierAST& Beautifier() { return beautifier_; }
  // The call-signature hint (200 ms after the caret stops) and the hover
  // hint (400 ms after the mouse rests on a new place).
  TCodeHintController& HintController() { return *hintController_; }
  TModuleHoverController& HoverController() { return *hoverController_; }

 signals:
  // Before the caret or the active tab moves somewhere else (a history point).
  void aboutToNavigate();
  void tabCreated(TCodeEditorTabData* tab);
  // After the active tab changed; previous is null when it is gone.
  void activeTabChanged(TCodeEditorTabData* current, TCodeEditorTabData* previous);
  // After an analysis of the tab (its symbols and marks are current).
  void fileAnalysed(TCodeEditorTabData* tab);
  void tabClosing(TCodeEditorTabData* tab);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildUi();
  // Held by a command that may ask: the focus back in the active tab's text.
  TFocusReturn FocusBackToEditor();
  // A new tab for the node's file, activated and analysed.
  void OpenTab(TProjectNode* node);
  TCodeEditorTabData* CreateTab(TProjectNode* node, const QString& path, bool load);
  void BuildEditorTab(TCodeEditorTabData* tab);
  void ActivateTab(TCodeEditorTabData* tab);
  void ShowTabFile(TCodeEditorTabData* tab);
  // The caption's " *" after an edit, gone after a save or reload.
  void MarkTabModified(TCodeEditorTabData* tab, bool modified);
  // TCodeDocumentObserver.
  void DocumentEdited(TCodeDocument& document) override;
  void DocumentSaved(TCodeDocument& document) override;
  void DocumentReloaded(TCodeDocument& document) override;
  void RemoveTab(TCodeEditorTabData* tab);
  void TabsChanged();
  void CurrentTabChanged();
  void UpdateStatusCaret();
  // The marks of the tab's diagnostics, after an analysis of the active tab.
  void RefreshErrorMarks(TCodeEditorTabData* tab);
  // The search panel, history, symbol filter and editor input, wired to the
  // tabs' signals.
  void SetUpNavigation();
  void InstallEditorHooks();
  void UpdateNavButtons();
  void HideHints();
  // A character typed in a tab's editor: "." after a name opens the completion.
  void CharAdded(TCodeEditorTabData* tab, int character);
  // The project node of a source tab; null for other tabs.
  TProjectNode* SourceNodeOf(const TCodeEditorTabData* tab) const;
  // The active tab's editor when the sender is it; null otherwise.
  TCodeEditorTabData* ActiveTabOf(const QObject* editor) const;

  TProjectManager* project_;
  TErrorManager* errors_;
  TDebugManager* debugger_;
  IdeContext* context_;
  TCodeNavigator navigator_;
  TCodeDocuments documents_;
  // After the documents: it goes first.
  TCodeAnalysis analysis_;
  std::vector<std::unique_ptr<TCodeEditorTabData>> tabs_;
  TCodeEditorTabData* currentTab_ = nullptr;

  QStackedWidget* stack_ = nullptr;
  QWidget* background_ = nullptr;
  QTabWidget* pageControl_ = nullptr;
  QLabel* statusCaret_ = nullptr;
  QLabel* statusPath_ = nullptr;
  QToolButton* findButton_ = nullptr;
  QToolButton* backButton_ = nullptr;
  QToolButton* forwardButton_ = nullptr;
  QToolButton* beautifierButton_ = nullptr;
  TSymbolFilterBox* symbolFilter_ = nullptr;
  TSearchPanel* searchPanel_ = nullptr;
  TEditorInput* input_ = nullptr;
  TNavigationHistory history_;
  TZORVBeautifierAST beautifier_;
  std::unique_ptr<TCodeHintController> hintController_;
  std::unique_ptr<TModuleHoverController> hoverController_;
};

// The single code editor window; null while none is open.