/*
 * Code editor window: a tool bar with File and Edit menus, a stack that shows either an empty
 * background or the tab widget, and a status bar with the caret position and file path. Each open
 * file is a TCodeEditorTabData owned by tabs_; it holds its Sheet widget with a TCodeEditor and
 * minimap, and points to a TCodeDocument from documents_. Lookups run by linear scan, from a node
 * id to its document to its tab, or from a widget to its tab. The form observes documents_, and
 * passes edits of the active code file to analysis_, whose analysed callback repaints that tab's
 * error marks. Navigation emits aboutToNavigate before moving, and currentTab_ remembers the last
 * active tab for CurrentTabChanged.
 */
#include "ide/language/editor/source_code_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ide/language/core/analysis/code_project.h"
#include "ide/language/core/editing/editor_marks.h"
#include "ide/language/core/analysis/error_manager.h"
#include "ide/language/editor/code_editor.h"
#include "ide/language/editor/code_hints.h"
#include "ide/language/editor/code_minimap.h"
#include "ide/language/editor/completion_view.h"
#include "ide/language/editor/scintilla_text.h"
#include "ide/language/editor/symbol_filter_box.h"
#include "ide/language/editor_core/code_file_commands.h"
#include "ide/shell/core/debug/debug_manager.h"
#include "ide/shell/core/form_names.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/ide_context.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/icons/icons.h"


namespace {

// Suffix added to a tab caption while its document has unsaved edits; MarkTabModified adds and
// removes exactly this string.
const QString kModifiedMark = QStringLiteral(" *");

// Every information message of the window goes through the prompter under the same title.
void Inform(const QString& text) { GetPrompter().message(MessageKind::Information, QStringLiteral("Code Editor"), text); }

// A null tab gives a null document, for the calls that sync the active tab's node when no tab is
// open.
const TCodeDocument* DocumentOf(const TCodeEditorTabData* tab) { return tab != nullptr ? tab->Document : nullptr; }

// The status bar's file path: shortened in its middle when the editor is
// narrower than the path, so that a long path never widens the editor (and
// the dock layout around it). text() keeps the whole path.
class StatusPathLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // It stretches into the room the status bar has: it asks for little.
  QSize minimumSizeHint() const override {
    // The minimum is only as wide as a short sample path; the height comes from QLabel.
    return {fontMetrics().horizontalAdvance(QStringLiteral("  …/name.zrv")), QLabel::minimumSizeHint().height()};
  }
  // Preferred equals minimum, so a long path never makes the status bar ask for more room; the
  // label only stretches into leftover space.
  QSize sizeHint() const override { return minimumSizeHint(); }

 protected:
  // Paints instead of QLabel. On each paint the text is elided in the middle to the content width,
  // so both ends of the path stay visible and a resize re-elides it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
  }
};

}  // namespace

TFormSourceCode::TFormSourceCode(TProjectManager* project, TErrorManager* errors, TDebugManager* debugger,
                                 QWidget* parent, IdeContext* context)
    : QWidget(parent),
      project_(project),
      errors_(errors),
      debugger_(debugger),
      context_(context),
      navigator_(project),
      analysis_(project, errors, documents_) {
  setObjectName(QStringLiteral("FormSourceCode"));
  setWindowTitle(QStringLiteral("Code Editor"));
  // The analysis asks for the active tab's document each time; it gets null while no tab is open.
  analysis_.activeDocument = [this]() -> TCodeDocument* {
    TCodeEditorTabData* tab = GetActiveTabData();
    return tab != nullptr ? tab->Document : nullptr;
  };
  analysis_.analysed = [this](TCodeDocument& document) {
    TCodeEditorTabData* tab = TabOfDocument(&document);
    // Results for a tab that is not active are dropped; CurrentTabChanged repaints marks when that
    // tab is shown.
    if (tab == nullptr || tab != GetActiveTabData()) return;
    // Painting is off while error and warning ranges change, so the editor repaints once.
    tab->Editor->setUpdatesEnabled(false);
    RefreshErrorMarks(tab);
    tab->Editor->setUpdatesEnabled(true);
    emit fileAnalysed(tab);
  };
  BuildUi();
  SetUpNavigation();
  // Registered here and removed in the destructor, so document events reach DocumentEdited,
  // DocumentSaved and DocumentReloaded.
  documents_.AddObserver(this);
  documents_.beforeQuestion = [this](TCodeDocument& document) {
    // Before documents_ asks a question about a document, that document's tab is brought to the
    // front.
    if (TCodeEditorTabData* tab = TabOfDocument(&document)) pageControl_->setCurrentWidget(tab->Sheet);
  };
  if (project_ != nullptr) {
    // The language services read an open file's text from its tab.
    QPointer<TFormSourceCode> self(this);
    // The callback is stored in the project model. QPointer turns null once this form is
    // destroyed, so a later call returns false instead of using a dead form. It also returns false
    // when the node has no open tab.
    project_->OpenEditorText = [self](TProjectNode& node, std::string& text) {
      TCodeEditorTabData* tab = self != nullptr ? self->TabOfNode(node.Id) : nullptr;
      if (tab == nullptr) return false;
      text = tab->Document->Text();
      return true;
    };
  }
}

// Disconnecting the tab widget first means tab removals during child widget teardown do not run
// CurrentTabChanged on a half-destroyed form.
TFormSourceCode::~TFormSourceCode() {
  // The project model may be gone already (the main window frees it before
  // its docks): nothing here touches it.
  disconnect(pageControl_, nullptr, this, nullptr);
  documents_.RemoveObserver(this);
  // The popups use their tab's completion manager, which goes first.
  for (const auto& tab : tabs_) {
    // Each popup is deleted and nulled before the tab records, and their completion managers, go
    // away with tabs_.
    delete tab->CompletionView;
    tab->CompletionView = nullptr;
  }
}

void TFormSourceCode::BuildUi() {
  // Builds the tool bar, the background/tab stack and the status bar. It then calls TabsChanged so
  // the window starts on the background.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolBar = new QWidget(this);
  toolBar->setObjectName(QStringLiteral("BCPanel1"));
  auto* tools = new QHBoxLayout(toolBar);
  tools->setContentsMargins(4, 2, 4, 2);
  tools->setSpacing(2);
  // A null icon makes a text-only button (File and Edit); any other icon makes an icon-only button
  // whose text shows only in accessibility and tooltips.
  auto button = [&](const QString& name, const QIcon& icon, const QString& text, const QString& hint) {
    auto* b = new QToolButton(toolBar);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    tools->addWidget(b);
    return b;
  };
  auto* fileMenu = new QMenu(this);
  fileMenu->addAction(QStringLiteral("New"), this, &TFormSourceCode::NewFileCommand);
  fileMenu->addAction(QStringLiteral("Open"), this, &TFormSourceCode::OpenFileCommand);
  QAction* save = fileMenu->addAction(QStringLiteral("Save"), this, [this] { SaveFileCommand(); });
  // The shortcut works only while focus is inside this window or its children, such as the
  // editors, because the action is also added to the form itself.
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(save);
  fileMenu->addAction(QStringLiteral("Close"), this, &TFormSourceCode::CloseTabCommand);
  auto* editMenu = new QMenu(this);
  // Turns a no-argument QsciScintilla member function into a slot that runs it on the active
  // editor, and does nothing when no tab is open.
  auto onEditor = [this](void (QsciScintilla::*command)()) {
    return [this, command] {
      if (TCodeEditorTabData* tab = GetActiveTabData()) (tab->Editor->*command)();
    };
  };
  editMenu->addAction(QStringLiteral("Find"), this, &TFormSourceCode::FindCommand);
  editMenu->addAction(QStringLiteral("Copy"), this, onEditor(&QsciScintilla::copy));
  editMenu->addAction(QStringLiteral("Cut"), this, onEditor(&QsciScintilla::cut));
  editMenu->addAction(QStringLiteral("Paste"), this, onEditor(&QsciScintilla::paste));
  // selectAll needs an argument, so it does not fit the onEditor helper.
  editMenu->addAction(QStringLiteral("Select All"), this, [this] {
    if (TCodeEditorTabData* tab = GetActiveTabData()) tab->Editor->selectAll(true);
  });
  editMenu->addAction(QStringLiteral("Font"), this, &TFormSourceCode::FontCommand);
  QToolButton* fileButton = button(QStringLiteral("BCButtonMenuFile"), QIcon(), QStringLiteral("File"), QString());
  fileButton->setMenu(fileMenu);
  fileButton->setPopupMode(QToolButton::InstantPopup);
  QToolButton* editButton = button(QStringLiteral("BCButtonMenuEdit"), QIcon(), QStringLiteral("Edit"), QString());
  editButton->setMenu(editMenu);
  editButton->setPopupMode(QToolButton::InstantPopup);
  tools->addSpacing(8);
  findButton_ = button(QStringLiteral("BCBFind"), style()->standardIcon(QStyle::SP_FileDialogContentsView),
                       QStringLiteral("Find"), QStringLiteral("Find & Replace"));
  connect(button(QStringLiteral("BCBNew"), ZorvIcon(QStringLiteral("new")), QStringLiteral("New"),
                 QStringLiteral("New File")),
          &QToolButton::clicked, this, &TFormSourceCode::NewFileCommand);
  connect(button(QStringLiteral("BCBOpen"), ZorvIcon(QStringLiteral("open")), QStringLiteral("Open"),
                 QStringLiteral("Open File")),
          &QToolButton::clicked, this, &TFormSourceCode::OpenFileCommand);
  connect(button(QStringLiteral("BCBSave"), ZorvIcon(QStringLiteral("save")), QStringLiteral("Save"),
                 QStringLiteral("Save File")),
          &QToolButton::clicked, this, [this] { SaveFileCommand(); });
  connect(button(QStringLiteral("BCBClose"), ZorvIcon(QStringLiteral("close-project")), QStringLiteral("Close"),
                 QStringLiteral("Close Tab")),
          &QToolButton::clicked, this, &TFormSourceCode::CloseTabCommand);
  tools->addSpacing(8);
  backButton_ = button(QStringLiteral("btPrev"), style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"),
                       QStringLiteral("Back"));
  forwardButton_ = button(QStringLiteral("btNext"), style()->standardIcon(QStyle::SP_ArrowForward),
                          QStringLiteral("Forward"), QStringLiteral("Forward"));
  beautifierButton_ = button(QStringLiteral("BCBBeautifier"), ZorvIcon(QStringLiteral("refresh")),
                             QStringLiteral("Format"), QStringLiteral("Code Beautifier"));
  tools->addStretch(1);
  symbolFilter_ = new TSymbolFilterBox(toolBar, this);
  symbolFilter_->setToolTip(QStringLiteral("Type to filter classes, methods, and functions."));
  symbolFilter_->setMaximumWidth(220);
  tools->addWidget(symbolFilter_);
  layout->addWidget(toolBar);

  // The stack holds only the background page and the tab widget; TabsChanged chooses between them.
  stack_ = new QStackedWidget(this);
  background_ = new QWidget(stack_);
  background_->setObjectName(QStringLiteral("pnBackgroundTab"));
  background_->setAutoFillBackground(true);
  background_->setStyleSheet(QStringLiteral("background-color: #211E21;"));
  pageControl_ = new QTabWidget(stack_);
  pageControl_->setObjectName(QStringLiteral("PageControl1"));
  pageControl_->setMovable(true);
  pageControl_->setDocumentMode(true);
  QFont tabFont(QStringLiteral("Consolas"), 9);
  tabFont.setStyleHint(QFont::Monospace);
  pageControl_->tabBar()->setFont(tabFont);
  stack_->addWidget(background_);
  stack_->addWidget(pageControl_);
  layout->addWidget(stack_, 1);
  // Every page switch, including the first tab added and the last one removed, runs
  // CurrentTabChanged.
  connect(pageControl_, &QTabWidget::currentChanged, this, &TFormSourceCode::CurrentTabChanged);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  auto* left = new QLabel(status);
  left->setFixedWidth(20);
  // Same format and reset value that TabsChanged and UpdateStatusCaret use.
  statusCaret_ = new QLabel(QStringLiteral("  1 : 1"), status);
  statusCaret_->setFixedWidth(150);
  statusCaret_->setAlignment(Qt::AlignCenter);
  statusPath_ = new StatusPathLabel(status);
  status->addWidget(left);
  status->addWidget(statusCaret_);
  status->addWidget(statusPath_, 1);
  layout->addWidget(status);
  TabsChanged();
}

// ---- tabs -------------------------------------------------------------------------------

TCodeEditorTabData* TFormSourceCode::GetActiveTabData() const {
  // The current page is a tab's Sheet, mapped back to its record; this gives null while no tab is
  // open.
  return pageControl_->currentWidget() != nullptr ? TabOfWidget(pageControl_->currentWidget()) : nullptr;
}

TCodeEditorTabData* TFormSourceCode::TabOfNode(int32_t nodeId) const {
  // A node with no open document gives null, because CreateTab never stores a tab without a
  // document.
  return TabOfDocument(documents_.Find(nodeId));
}

TCodeEditorTabData* TFormSourceCode::TabOfWidget(const QObject* widget) const {
  // Both the Sheet and the Editor match, so page switches and editor signals find the same record.
  for (const auto& tab : tabs_) {
    if (tab->Sheet == widget || tab->Editor == widget) return tab.get();
  }
  return nullptr;
}

TCodeEditorTabData* TFormSourceCode::TabOfDocument(const TCodeDocument* document) const {
  for (const auto& tab : tabs_) {
    if (tab->Document == document) return tab.get();
  }
  return nullptr;
}

QString TFormSourceCode::TabCaption(const TCodeEditorTabData* tab) const {
  // The caption includes the " *" mark while the document is modified; a sheet not in the tab
  // widget gives an empty string.
  int index = pageControl_->indexOf(tab->Sheet);
  return index >= 0 ? pageControl_->tabText(index) : QString();
}

QString TFormSourceCode::StatusPosition() const { return statusCaret_->text(); }
QString TFormSourceCode::StatusPath() const { return statusPath_->text(); }
bool TFormSourceCode::BackgroundVisible() const { return stack_->currentWidget() == background_; }

QString TFormSourceCode::ActiveFileName() const {
  TCodeEditorTabData* tab = GetActiveTabData();
  return tab != nullptr ? tab->Document->FilePath() : QString();
}

bool TFormSourceCode::HasActiveEditor() const {
  TCodeEditorTabData* tab = GetActiveTabData();
  return tab != nullptr && tab->Editor != nullptr;
}

// Inserts the text as one undo step. Insert leaves the caret after the text, so SetCaret then puts
// it back at the start. For example, inserting "ab" at 2:4 leaves the caret at 2:4.
bool TFormSourceCode::InsertAtCaret(const QString& text) {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || tab->Editor == nullptr) return false;
  // Line breaks become the document's own.
  TScintillaText target(*tab->Editor);
  const TTextPos at = target.Caret();
  target.BeginUndoGroup();
  target.Insert(at, text.toStdString());
  target.EndUndoGroup();
  target.SetCaret(at);
  return true;
}

void TFormSourceCode::TabsChanged() {
  // With tabs, the caret and path texts are left to CurrentTabChanged.
  stack_->setCurrentWidget(tabs_.empty() ? background_ : static_cast<QWidget*>(pageControl_));
  if (tabs_.empty()) {
    statusCaret_->setText(QStringLiteral("  1 : 1"));
    statusPath_->clear();
  }
}

void TFormSourceCode::ShowTabFile(TCodeEditorTabData* tab) {
  // With no project, or no node for the document, the node's size and the status path are left
  // unchanged.
  if (TProjectNode* node = project_ != nullptr ? project_->FindNodeById(tab->Document->NodeId()) : nullptr) {
    node->FileSize = tab->Document->FileSize();
    statusPath_->setText(QStringLiteral("  ") + tab->Document->FilePath());
  }
}

void TFormSourceCode::ActivateTab(TCodeEditorTabData* tab) {
  pageControl_->setCurrentWidget(tab->Sheet);
  tab->Editor->setFocus();
  ShowTabFile(tab);
}

TCodeEditorTabData* TFormSourceCode::CreateTab(TProjectNode* node, const QString& path, bool load) {
  // documents_.Open returning null means no tab is made. A reparse is needed when the node has no
  // tree, has a dirty tree, or the file was not loaded from disk.
  TCodeDocument* document = documents_.Open(node->Id, path, node->IsCodeFile(), load);
  if (document == nullptr) return nullptr;
  document->SetNeedsReparse(!node->CodeUnit.AST || node->CodeUnit.IsASTDirty || !load);
  auto record = std::make_unique<TCodeEditorTabData>();
  TCodeEditorTabData* tab = record.get();
  tab->Document = document;
  // Pushed before the widgets exist, so TabOfWidget finds the record while BuildEditorTab connects
  // signals and adds the page.
  tabs_.push_back(std::move(record));
  BuildEditorTab(tab);
  TabsChanged();
  emit tabCreated(tab);
  return tab;
}

void TFormSourceCode::BuildEditorTab(TCodeEditorTabData* tab) {
  // The sheet has no parent until addTab takes it into the tab widget.
  auto* sheet = new QWidget;
  sheet->setStyleSheet(QStringLiteral("background-color: #211E21;"));
  auto* row = new QHBoxLayout(sheet);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  tab->Sheet = sheet;
  tab->Editor = new TCodeEditor(sheet);
  tab->Minimap = new TCodeMinimap(sheet);
  row->addWidget(tab->Editor, 1);
  row->addWidget(tab->Minimap);
  // The lexer, and below the completion manager and popup, exist only for code files. Completion
  // also needs a project.
  if (tab->Document->IsCodeFile()) tab->Editor->UseZorvLexer();
  tab->Editor->SetEditorFont(EditorFont());
  tab->Document->ShowIn(tab->Editor);
  tab->Minimap->SetEditor(tab->Editor);
  if (tab->Document->IsCodeFile() && project_ != nullptr) {
    tab->CompletionManager = std::make_unique<TCodeCompletionManager>(project_, tab->Document->NodeId());
    tab->CompletionView = new TZORVCompletionView(tab->Editor);
    // After a completion, the active tab is re-analysed and the manager reloads its sources from
    // the node's current code file.
    tab->CompletionView->UseManager(tab->CompletionManager.get(), [this, tab] {
      if (tab == GetActiveTabData()) UpdateAnalysis();
      if (TProjectNode* node = project_->FindNodeById(tab->Document->NodeId())) {
        tab->CompletionManager->RefreshSources(&node->AsCodeFile());
      }
    });
  }
  TCodeEditor* editor = tab->Editor;
  // The handlers capture the editor, not the record, and look the tab up on every signal, so a
  // signal after RemoveTab finds nothing and does nothing.
  connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, [this, editor](int character) {
    if (TCodeEditorTabData* typed = TabOfWidget(editor)) CharAdded(typed, character);
  });
  connect(editor, &QsciScintilla::textChanged, this, [this, editor] {
    if (TCodeEditorTabData* changed = TabOfWidget(editor)) EditorChange(changed);
  });
  connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor] {
    // Only the active editor's caret changes the status bar.
    if (TCodeEditorTabData* active = GetActiveTabData(); active != nullptr && active->Editor == editor) {
      UpdateStatusCaret();
    }
  });
  connect(editor, &TCodeEditor::gutterClicked, this, &TFormSourceCode::GutterClick);
  pageControl_->addTab(sheet, QFileInfo(tab->Document->FilePath()).fileName());
  // The minimap is rebuilt last, after the document has been shown in the editor.
  tab->Minimap->Rebuild();
}

void TFormSourceCode::OpenNode(TProjectNode* node) {
  // aboutToNavigate is emitted only when a tab already exists. The active document is synced to
  // its node before anything else changes.
  const bool firstTab = tabs_.empty();
  if (!firstTab) emit aboutToNavigate();
  SyncNodeFromDocument(project_, DocumentOf(GetActiveTabData()));
  if (node == nullptr) {
    Inform(QStringLiteral("Node not found."));
    return;
  }
  if (!QFileInfo(node->FullPath).isFile()) {
    Inform(QStringLiteral("File not found: ") + node->FullPath);
    return;
  }
  OpenTab(node);
  symbolFilter_->clear();
  // The first tab's start is a place to come back to.
  if (firstTab) PushLocation();
}

void TFormSourceCode::OpenTab(TProjectNode* node) {
  // load is true: an existing node's file is read from disk.
  TCodeEditorTabData* tab = CreateTab(node, node->FullPath, true);
  if (tab == nullptr) return;
  ActivateTab(tab);
  if (tab->Document->IsCodeFile()) UpdateAnalysis();
  if (tab->CompletionManager) tab->CompletionManager->RefreshSources(&node->AsCodeFile());
}

void TFormSourceCode::OpenNodeById(int32_t nodeId) {
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
  if (node == nullptr) {
    Inform(QStringLiteral("Resource not found."));
    return;
  }
  // An already open node is only shown again, through ShowTab.
  if (IsDocumentOpen(nodeId)) {
    ShowTab(nodeId);
    return;
  }
  if (!QFileInfo(node->FullPath).isFile()) {
    Inform(QStringLiteral("File not found: ") + node->FullPath);
    return;
  }
  OpenTab(node);
}

void TFormSourceCode::ShowTab(int32_t nodeId) {
  // A node without a tab returns before aboutToNavigate, so nothing is recorded.
  TCodeEditorTabData* tab = TabOfNode(nodeId);
  if (tab == nullptr) return;
  emit aboutToNavigate();
  SyncNodeFromDocument(project_, DocumentOf(GetActiveTabData()));
  pageControl_->setCurrentWidget(tab->Sheet);
  ShowTabFile(tab);
}

void TFormSourceCode::OpenFile(const QString& path, bool load) {
  if (project_ == nullptr) return;
  SyncNodeFromDocument(project_, DocumentOf(GetActiveTabData()));
  // A new node goes under the project's code folder, or under folder id -1 when there is none.
  TProjectNode* folder = FindCodeFolder(*project_);
  int32_t folderId = folder != nullptr ? folder->Id : -1;
  TProjectNode* node = nullptr;
  // RunGuarded returns false when AddCodeNode fails; the report shows an error box, and no tab is
  // created.
  if (!RunGuarded([&] { node = project_->AddCodeNode(path, folderId); }, ErrorBoxReport(QStringLiteral("Code Editor"))) ||
      node == nullptr) {
    return;
  }
  // The explorer is told of the node only when the context provides one.
  if (auto* explorer = context_ != nullptr ? context_->find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)) : nullptr) {
    explorer->AddTreeNode(folderId, *node);
  }
  TCodeEditorTabData* tab = CreateTab(node, path, load);
  if (tab == nullptr) return;
  // A file just added to the project is always parsed, whatever CreateTab decided.
  tab->Document->SetNeedsReparse(true);
  SyncNodeFromDocument(project_, tab->Document);
  ActivateTab(tab);
  if (tab->Document->IsCodeFile()) UpdateAnalysis();
  if (tab->CompletionManager) tab->CompletionManager->RefreshSources(&node->AsCodeFile());
}

void TFormSourceCode::CreateNewCodeFile(const QString& name) {
  QString path;
  // A non-empty string is the reason creation failed, and it is shown to the user.
  const QString problem = CreateEmptyCodeFile(project_, name, path);
  if (!problem.isEmpty()) {
    Inform(problem);
    return;
  }
  // load is false: the file was just created, so the document starts empty.
  OpenFile(path, false);
}

TFocusReturn TFormSourceCode::FocusBackToEditor() {
  // The active editor is looked up when the guard calls this lambda, so after a tab is closed the
  // focus goes to whichever tab is active then.
  return TFocusReturn([this]() -> QWidget* {
    TCodeEditorTabData* tab = GetActiveTabData();
    return tab != nullptr ? tab->Editor : nullptr;
  });
}

void TFormSourceCode::NewFileCommand() {
  const TFocusReturn focus = FocusBackToEditor();
  std::optional<QString> answer =
      GetPrompter().inputText(QStringLiteral("New File"), QStringLiteral("Enter the name of the new file:"), QString());
  // A cancelled input gives no value, and nothing happens.
  if (!answer) return;
  QString name = *answer;
  const QString problem = CheckNewCodeFileName(project_, name);
  if (!problem.isEmpty()) {
    Inform(problem);
    return;
  }
  CreateNewCodeFile(name);
}

void TFormSourceCode::OpenFileCommand() {
  if (project_ == nullptr) return;
  const TFocusReturn focus = FocusBackToEditor();
  // QDir with an empty path refers to the current directory and always exists, so the empty check
  // is needed to fall back to currentPath.
  QString start = QDir(project_->ProjectDir).exists() && !project_->ProjectDir.isEmpty() ? project_->ProjectDir
                                                                                         : QDir::currentPath();
  QString path = GetPrompter().openFile(QStringLiteral("Open File"), start, QStringLiteral("ZRV Files (*.zrv)"));
  if (path.isEmpty()) return;
  // ChooseOpenFile decides whether the chosen file is refused, already in the project, opened in
  // place, or copied into the code folder first.
  const TOpenFileChoice choice = ChooseOpenFile(*project_, path);
  switch (choice.kind) {
    case TOpenFileChoice::Refuse:
      Inform(choice.message);
      return;
    case TOpenFileChoice::ShowNode:
      if (IsDocumentOpen(choice.nodeId)) {
        ShowTab(choice.nodeId);
      } else {
        emit aboutToNavigate();
        OpenNodeById(choice.nodeId);
      }
      return;
    case TOpenFileChoice::OpenFile:
      emit aboutToNavigate();
      OpenFile(choice.path, true);
      return;
    case TOpenFileChoice::CopyIn:
      if (const QString problem = CopyIntoCodeFolder(project_->ProjectDir, path, choice.path); !problem.isEmpty()) {
        Inform(problem);
        return;
      }
      emit aboutToNavigate();
      OpenFile(choice.path, true);
      return;
  }
}

// ---- saving and closing -----------------------------------------------------------------

void TFormSourceCode::MarkTabModified(TCodeEditorTabData* tab, bool modified) {
  // The mark is added only when the caption has no '*' at all, so repeated edits do not stack
  // marks. Unmarking removes every " *", so "main.zrv *" becomes "main.zrv".
  int index = pageControl_->indexOf(tab->Sheet);
  if (index < 0) return;
  QString caption = pageControl_->tabText(index);
  if (modified && !caption.contains(QLatin1Char('*'))) {
    pageControl_->setTabText(index, caption + kModifiedMark);
  } else if (!modified) {
    pageControl_->setTabText(index, caption.remove(kModifiedMark));
  }
}

bool TFormSourceCode::SaveTab(TCodeEditorTabData* tab) {
  // A tab without an editor counts as not saved.
  return tab != nullptr && tab->Editor != nullptr && documents_.Save(*tab->Document);
}

void TFormSourceCode::DocumentSaved(TCodeDocument& document) {
  TCodeEditorTabData* tab = TabOfDocument(&document);
  if (tab == nullptr) return;
  // The saved-line markers, the tab caption, the node and the explorer tree all follow the save.
  tab->Editor->MarkLinesSaved();
  MarkTabModified(tab, false);
  SyncNodeFromDocument(project_, tab->Document);
  if (auto* explorer = context_ != nullptr ? context_->find<ExplorerPort>(QLatin1String(FormNames::FormExplorer)) : nullptr) {
    explorer->RepaintTree();
  }
}

void TFormSourceCode::DocumentReloaded(TCodeDocument& document) {
  TCodeEditorTabData* tab = TabOfDocument(&document);
  if (tab == nullptr) return;
  MarkTabModified(tab, false);
  SyncNodeFromDocument(project_, tab->Document);
  // Only the active code tab is analysed again; other tabs are left as they are until they are
  // shown.
  if (tab == GetActiveTabData() && document.IsCodeFile()) UpdateAnalysis();
}

bool TFormSourceCode::SaveFileCommand() {
  const TFocusReturn focus = FocusBackToEditor();
  TCodeEditorTabData* tab = GetActiveTabData();
  return tab != nullptr && SaveTab(tab);
}

bool TFormSourceCode::SaveAllTabs() { return documents_.SaveAll(); }

bool TFormSourceCode::SaveDocument(int32_t nodeId) { return documents_.SaveNode(nodeId); }

QFont TFormSourceCode::EditorFont() const {
  // Without a project, the default font is used at size 10.
  QFont font(project_ != nullptr ? project_->EditorFontName : QStringLiteral("Courier New"),
             project_ != nullptr ? project_->EditorFontSize : 10);
  font.setStyleHint(QFont::Monospace);
  return font;
}

void TFormSourceCode::FontCommand() {
  if (project_ == nullptr) return;
  const TFocusReturn focus = FocusBackToEditor();
  const std::optional<FontChoice> chosen =
      GetPrompter().chooseFont(QStringLiteral("Font"), FontChoice{project_->EditorFontName, project_->EditorFontSize});
  // A cancelled dialog, or a blank family name, changes nothing.
  if (!chosen || chosen->family.trimmed().isEmpty()) return;
  project_->EditorFontName = chosen->family;
  // The size is kept within the project's limits; the new font goes to every tab and into the
  // project configuration.
  project_->EditorFontSize = std::clamp(chosen->pointSize, TProjectManager::kMinEditorFontSize,
                                        TProjectManager::kMaxEditorFontSize);
  const QFont font = EditorFont();
  for (const auto& tab : tabs_) tab->Editor->SetEditorFont(font);
  RunGuarded([this] { project_->SaveConfig(); }, ErrorBoxReport(QStringLiteral("Font")));
}

bool TFormSourceCode::HasUnsavedChanges() const { return documents_.HasUnsavedChanges(); }

bool TFormSourceCode::IsDocumentModified(int32_t nodeId) const {
  const TCodeDocument* document = documents_.Find(nodeId);
  return document != nullptr && document->Modified();
}

void TFormSourceCode::ReloadDocument(int32_t nodeId) {
  if (TCodeDocument* document = documents_.Find(nodeId)) documents_.Reload(*document);
}

bool TFormSourceCode::QueryCloseAll() { return documents_.QueryCloseAll(); }

void TFormSourceCode::RemoveTab(TCodeEditorTabData* tab) {
  // tabClosing is emitted while the tab is still whole. Its node is then synced from the
  // document's text.
  emit tabClosing(tab);
  if (TProjectNode* node = SyncNodeFromDocument(project_, tab->Document)) {
    // Discarded edits: the tree came from text that is no longer anywhere.
    if (tab->Document->Modified() && tab->Document->IsCodeFile()) node->CodeUnit.IsASTDirty = true;
  }
  // Cleared before removeTab, whose page switch would otherwise pass this freed tab to
  // analysis_.Leaving.
  if (tab == currentTab_) currentTab_ = nullptr;
  analysis_.Closing(*tab->Document);
  QWidget* sheet = tab->Sheet;
  // The minimap lets go of the editor before the sheet that owns both is deleted.
  tab->Minimap->SetEditor(nullptr);
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [tab](const auto& record) { return record.get() == tab; });
  // Taken out of tabs_ so that lookups during removeTab no longer find it. The local unique_ptr
  // keeps the record alive until the method returns.
  std::unique_ptr<TCodeEditorTabData> record = std::move(*it);
  tabs_.erase(it);
  // Closed while its editor still holds the text: observers may read it.
  documents_.Close(record->Document->NodeId());
  pageControl_->removeTab(pageControl_->indexOf(sheet));
  // removeTab only takes the page out of the tab widget, so the sheet, with its editor and
  // minimap, is deleted here.
  delete sheet;
  TabsChanged();
}

void TFormSourceCode::CloseTabCommand() {
  const TFocusReturn focus = FocusBackToEditor();
  TCodeEditorTabData* tab = GetActiveTabData();
  // A refused QueryClose, for example a cancelled question about unsaved edits, keeps the tab.
  if (tab == nullptr || !documents_.QueryClose(*tab->Document)) return;
  RemoveTab(tab);
}

void TFormSourceCode::CloseNodeTab(int32_t nodeId) {
  if (TCodeEditorTabData* tab = TabOfNode(nodeId)) RemoveTab(tab);
}

// Removes the front tab until none are left; RemoveTab erases each one.
void TFormSourceCode::CloseAllTabs() {
  while (!tabs_.empty()) RemoveTab(tabs_.front().get());
  // The project is closing: its node ids mean other files in the next one.
  history_.Clear();
  UpdateNavButtons();
}

void TFormSourceCode::closeEvent(QCloseEvent* event) {
  // When any document refuses to close, the window stays open and keeps all its tabs.
  if (!QueryCloseAll()) {
    event->ignore();
    return;
  }
  CloseAllTabs();
  event->accept();
}

void TFormSourceCode::UpdateTabAfterRename(int32_t nodeId) {
  TCodeEditorTabData* tab = TabOfNode(nodeId);
  TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
  if (tab == nullptr || node == nullptr) return;
  documents_.Rename(*tab->Document, node->FullPath);
  // Setting the node's name drops any " *" mark, so the mark is added back for a modified
  // document.
  pageControl_->setTabText(pageControl_->indexOf(tab->Sheet), node->Name);
  MarkTabModified(tab, tab->Document->Modified());  // unsaved changes keep their mark
  if (tab == GetActiveTabData()) statusPath_->setText(QStringLiteral("  ") + tab->Document->FilePath());
}

// ---- switching tabs ---------------------------------------------------------------------

void TFormSourceCode::UpdateStatusCaret() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr) return;
  TTextPosition caret = tab->Editor->Caret();
  // Y is the line and X is the column, giving text such as "  12 : 5".
  statusCaret_->setText(QStringLiteral("  %1 : %2").arg(caret.Y).arg(caret.X));
}

// currentTab_ is updated first. The analysis is told a tab was left only when the new tab is a
// different one.
void TFormSourceCode::CurrentTabChanged() {
  TCodeEditorTabData* previous = currentTab_;
  TCodeEditorTabData* tab = GetActiveTabData();
  currentTab_ = tab;
  if (previous != nullptr && previous != tab) analysis_.Leaving(*previous->Document);
  if (tab != nullptr && tab->Editor != nullptr) {
    // The caret, path and marks change with painting off, then the editor gets the focus.
    // activeTabChanged is emitted even when no tab is left, with a null tab.
    tab->Editor->setUpdatesEnabled(false);
    UpdateStatusCaret();
    statusPath_->setText(QStringLiteral("  ") + tab->Document->FilePath());
    if (tab->Document->IsCodeFile()) {
      RefreshErrorMarks(tab);
      RefreshBreakpointMarks();
    }
    tab->Editor->setUpdatesEnabled(true);
    tab->Editor->setFocus();
  }
  emit activeTabChanged(tab, previous);
}

// ---- live analysis ----------------------------------------------------------------------

void TFormSourceCode::EditorChange(TCodeEditorTabData* tab) { tab->Document->NoteEdited(); }

// Marks the tab modified for any document. Only the active code file goes to analysis_, along with
// its current line count.
void TFormSourceCode::DocumentEdited(TCodeDocument& document) {
  TCodeEditorTabData* tab = TabOfDocument(&document);
  if (tab == nullptr) return;
  MarkTabModified(tab, true);
  // An edit made from code in a tab that is not shown is parsed when the tab
  // is shown or left.
  TCodeEditorTabData* active = GetActiveTabData();
  if (active != tab || !document.IsCodeFile()) return;
  analysis_.Edited(active->Editor->Count());
}

void TFormSourceCode::UpdateAnalysis() {
  TCodeEditorTabData* tab = GetActiveTabData();
  // Does nothing for a non-code file or when no tab is open.
  if (tab != nullptr && tab->Document->IsCodeFile()) analysis_.Analyse(*tab->Document);
}

void TFormSourceCode::RefreshErrorMarks(TCodeEditorTabData* tab) {
  if (tab == nullptr || !tab->Document->IsCodeFile() || errors_ == nullptr) return;
  // The path is passed with '/' separators, together with the node id, to collect this file's
  // marks.
  std::string path = QDir::fromNativeSeparators(tab->Document->FilePath()).toStdString();
  TFileMarks marks = FileMarks(*errors_, tab->Document->NodeId(), path);
  tab->Editor->SetErrorRanges(marks.Errors);
  tab->Editor->SetWarningRanges(marks.Warnings);
  // The error lines are also drawn on the minimap, when the tab has one.
  if (tab->Minimap != nullptr) tab->Minimap->SetErrorLines(marks.ErrorLines);
}

// ---- breakpoints, execution line, go to line -------------------------------------------------

void TFormSourceCode::GutterClick(int x, int line) {
  TCodeEditorTabData* tab = GetActiveTabData();
  // Only clicks within the first 20 pixels of the gutter toggle a breakpoint; there must also be a
  // debugger.
  if (tab == nullptr || debugger_ == nullptr || x > 20) return;
  const QString& path = tab->Document->FilePath();
  if (debugger_->HasBreakpoint(path, line)) {
    debugger_->RemoveBreakpoint(path, line);
  } else {
    debugger_->AddBreakpoint(path, line);
  }
  RefreshBreakpointMarks();
}

void TFormSourceCode::RefreshBreakpointMarks() {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr || !tab->Document->IsCodeFile()) return;
  std::vector<int32_t> lines;
  if (debugger_ != nullptr) {
    // Each line from 1 to the editor's line count is asked about; without a debugger the empty
    // list clears all marks.
    for (int32_t line = 1; line <= tab->Editor->Count(); ++line) {
      if (debugger_->HasBreakpoint(tab->Document->FilePath(), line)) lines.push_back(line);
    }
  }
  tab->Editor->SetBreakpointLines(lines);
  if (tab->Minimap != nullptr) tab->Minimap->SetBreakpointLines(lines);
}

void TFormSourceCode::ShowExecutionLine(int32_t nodeId, int line) {
  TCodeEditorTabData* tab = TabOfNode(nodeId);
  if (tab == nullptr) {
    // A file that is not open is opened through OpenNode first. The method returns when the node
    // is unknown or no tab results.
    TProjectNode* node = project_ != nullptr ? project_->FindNodeById(nodeId) : nullptr;
    if (node == nullptr) return;
    OpenNode(node);
    tab = TabOfNode(nodeId);
    if (tab == nullptr) return;
  }
  tab->Editor->SetExecutionLine(line);
  // The line is recorded only when the editor shows an execution line afterwards; otherwise -1 is
  // stored.
  tab->ExecLine = tab->Editor->ExecutionLine() > 0 ? line : -1;
}

void TFormSourceCode::ClearExecutionLines() {
  for (const auto& tab : tabs_) {
    // Only tabs with a recorded line are cleared, by passing 0 to the editor.
    if (tab->ExecLine >= 1) {
      tab->Editor->SetExecutionLine(0);
      tab->ExecLine = -1;
    }
  }
}

void TFormSourceCode::GotoLineCol(int line, int column) {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr) return;
  // The place before the jump is announced first, then the caret moves and the editor repaints.
  emit aboutToNavigate();
  tab->Editor->MoveCaretIntoView(line, column, true);
  tab->Editor->setFocus();
  tab->Editor->viewport()->update();
}

void TFormSourceCode::GotoLine(int line) {
  TCodeEditorTabData* tab = GetActiveTabData();
  if (tab == nullptr) return;
  emit aboutToNavigate();
  // Column 1 of the line, with the flag false, unlike GotoLineCol.
  tab->Editor->MoveCaretIntoView(line, 1, false);
  tab->Editor->setFocus();
  tab->Editor->viewport()->update();
}
