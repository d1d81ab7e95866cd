/*
 * Shows the loaded project's git repository in four stacked views: one that offers to initialize a
 * repository, a main view with the staged and unstaged files, branches and commit box, one that
 * connects a remote, and a commit history. CheckRepository is the entry point: it drops git_ and
 * every list, then picks a view, and creates git_ only when the folder has a .git. Quick
 * operations call git_ directly and use Pump so the log repaints first. Fetch, pull, push, merge
 * and remote branch deletion run as GitBackgroundCommand; when one finishes, CheckRepository
 * rebuilds everything and CommandFinished is emitted.
 */
#include "ide/shell/views/source_control_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

#include "ide/shell/core/git/git_command.h"
#include "ide/shell/core/git/git_safety.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/new_project.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"
#include "ide/icons/icons.h"
#include "ide/icons/colours.h"
#include "ide/widgets/flow_layout.h"
#include "ide/widgets/scrolling_area.h"

namespace {

// Log colour of the lines that announce a git command (fetch, pull, push).
constexpr LogColor kCommand = 0x82D3FF;
// Set as real text in the box, not as a placeholder, so a commit made without editing the box uses
// this sentence as its message.
const QString kInitialCommitText = QStringLiteral("Briefly describe the changes made.");
// A function so that CheckRepository can put this text back after a repository refusal replaced it
// on the init view's label.
QString NotUnderControlText() { return QStringLiteral("This project is not under version control yet."); }

// Data roles on column 0 of a history row, read by HistoryMarkerDelegate; RowRole holds the row's
// index in records_. Both enums start at UserRole + 1, but they are set on different lists.
enum HistoryRole { LaneRole = Qt::UserRole + 1, MergeRole, RefsRole, RowRole };
enum ItemRole { BranchIndexRole = Qt::UserRole + 1 };

// Lets pending events run, so a log line or changed label shows before the blocking git call that
// follows; user input is handled meanwhile too.
void Pump() { QCoreApplication::processEvents(); }

void Tell(const QString& text) { GetPrompter().message(MessageKind::Information, QStringLiteral("Version Control"), text); }
void Fail(const QString& text) { GetPrompter().message(MessageKind::Error, QStringLiteral("Version Control"), text); }

// A name from the repository that git would read as an option is refused
// before anything runs.
bool Refused(const QString& name) {
  // Returns true when refused, so callers can write "if (Refused(name)) return;"; the refusal is
  // already shown to the user.
  if (!IsOptionLike(name)) return false;
  Fail(OptionLikeRefusal(name));
  return true;
}

// A path a merge stopped on shows as a conflict whatever its two letters say
// (AA, DU, ...), and stays among the unstaged files until it is staged.
TGitFileStatus ShownStatus(const TGitStatusEntry& entry) {
  // Otherwise the work tree's letter wins: "MM" shows the work tree's M, and "M " (index only)
  // shows the index's M.
  if (IsUnmerged(entry)) return fsUpdatedButUnmerged;
  return entry.WorkTreeStatus != fsUnmodified ? entry.WorkTreeStatus : entry.IndexStatus;
}

bool IsStaged(const TGitStatusEntry& entry) {
  return !IsUnmerged(entry) && entry.IndexStatus != fsUnmodified && entry.IndexStatus != fsUntracked;
}

// The default branch also covers entries with unmodified status, such as the clean tracked files
// RefreshStatus lists.
QColor StatusColour(TGitFileStatus status) {
  switch (status) {
    case fsModified: return RgbColour(0xE0E05C);
    case fsAdded: return RgbColour(0x87E387);
    case fsDeleted: return RgbColour(0xFA8181);
    case fsRenamed:
    case fsCopied: return RgbColour(0xA9D0F0);
    case fsUpdatedButUnmerged: return RgbColour(0xFFA855);
    case fsUntracked: return RgbColour(0xAADDFF);
    case fsIgnored: return RgbColour(0x808080);
    default: return RgbColour(0xCCCCCC);
  }
}

// A list gives up its preferred height for a few rows of its own: in a low
// column the lists share what the buttons leave, and no button goes out of
// view (the view scrolls only when even that does not fit).
void ShareTheHeight(QWidget* list) {
  // With an Ignored vertical policy the layout does not ask for the list's size hint, so every row
  // the list holds no longer adds to the column's height.
  list->setSizePolicy(list->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
  // The floor that keeps a few rows visible however low the column gets.
  list->setMinimumHeight(70);
}

// Widths are applied to the first widths.size() columns only; any later column keeps its default
// width. Each list allows several selected rows, picked whole.
QTreeWidget* MakeList(QWidget* parent, const QStringList& columns, const QList<int>& widths) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  ShareTheHeight(list);
  return list;
}

// The first column takes the room the others leave, and the others fit their
// texts: in a narrow column they stay in view, and a long path is shortened
// in its middle, keeping its folder and its name.
void FirstColumnTakesTheRest(QTreeWidget* list) {
  QHeaderView* header = list->header();
  header->setStretchLastSection(false);
  // Column 0 stretches; with the last section no longer stretching, the rest take their content
  // width.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int i = 1; i < list->columnCount(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
  // ElideMiddle applies to every column, not only the path column.
  list->setTextElideMode(Qt::ElideMiddle);
}

// Empties lists on construction and lays their rows out at the end of the
// scope that refills them. Left to the next paint, the layout would run
// inside it (the header asks the list for the width of a column fitted to its
// texts), and the repaint of the whole list that the layout asks for is lost
// when the list is painted in the same pass, as it is after a selected row
// went away: the rows below it would keep showing what they showed before.
class Refill {
 public:
  // Declared const at the top of each refilling method, so the destructor lays out the rows after
  // the last row is added, also on an early return. The lists are the form's children and outlive
  // it.
  Refill(std::initializer_list<QTreeWidget*> lists) : lists_(lists) {
    for (QTreeWidget* list : lists_) list->clear();
  }
  ~Refill() {
    for (QTreeWidget* list : lists_) list->doItemsLayout();
  }
  Refill(const Refill&) = delete;
  Refill& operator=(const Refill&) = delete;

 private:
  std::vector<QTreeWidget*> lists_;
};

// Only the view in front counts for the window's size: a wide view behind it
// must not make the one shown wider than its column, which would cut off its
// right side.
void SizeToTheViewInFront(QStackedWidget* views) {
  // Every view but the current one gets Ignored in both directions, so its hint counts for
  // nothing.
  for (int i = 0; i < views->count(); ++i) {
    const bool front = i == views->currentIndex();
    views->widget(i)->setSizePolicy(front ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                    front ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }
  // Makes the enclosing scrolling area recompute its size from the new policies.
  views->updateGeometry();
}

// The graph column: one marker per commit in its lane's colour, a square for
// a merge, outlined in white when the commit carries branch or tag names.
class HistoryMarkerDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base paint draws background, selection and text first; the marker is drawn on top and
    // only in column 0.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0) return;
    // Eight lane colours; lanes past the eighth reuse them, so lane 9 gets the same colour as lane
    // 1.
    static const uint32_t colours[] = {0x82B3FF, 0x87E387, 0xE0E05C, 0xA9D0F0, 0xFFA855, 0xE0A0E0, 0xC0C0C0, 0x00FFFF};
    // A negative lane is drawn in lane 0.
    const int lane = std::max(0, index.data(LaneRole).toInt());
    // Lanes are 10 pixels apart, starting 10 pixels in: lane 2 in a cell starting at x = 0 is
    // centred at 30, and its marker spans 25 to 35. With column 0 at 50 pixels, lanes 0 to 3 fit
    // whole.
    const QPoint centre(lane * 10 + option.rect.left() + 10, option.rect.center().y());
    const QRect marker(centre.x() - 5, centre.y() - 5, 10, 10);
    // save/restore keeps the brush, pen and antialiasing from reaching later cells painted with
    // the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(RgbColour(colours[lane % 8]));
    const bool refs = !index.data(RefsRole).toString().isEmpty();
    // A white 2-pixel outline marks a commit that has refs; the rest get a thin black one.
    painter->setPen(refs ? QPen(Qt::white, 2) : QPen(Qt::black, 1));
    // MergeRole is set by LoadHistory for commits with two or more parents.
    if (index.data(MergeRole).toBool()) {
      painter->drawRect(marker);
    } else {
      painter->drawEllipse(marker);
    }
    painter->restore();
  }
};

}  // namespace

// Builds the four views in a fixed order (init, main, remote set-up, history), each a page of
// views_, and finally lets CheckRepository choose the page and fill the lists.
TSourceControlForm::TSourceControlForm(TProjectManager& project, QWidget* parent)
    : QWidget(parent), project_(project) {
  setObjectName(QStringLiteral("SourceControlForm"));
  setWindowTitle(QStringLiteral("Version Control"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  views_ = new QStackedWidget;
  // The views scroll when the column is low rather than make it taller.
  layout->addWidget(NewScrollingArea(views_, this));
  // Each button's object name is its text, which button() later looks up with findChild: Refresh
  // and LoadHistory find "Fetch", "Pull", "Push", "Remote Config" and "History" this way, so
  // changing one of those texts breaks those lookups.
  auto addButton = [](QWidget* parent, QLayout* row, const QString& text, auto handler, QObject* context) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(text);
    QObject::connect(button, &QPushButton::clicked, context, handler);
    row->addWidget(button);
    return button;
  };

  // Init view.
  initView_ = new QWidget(views_);
  auto* initLayout = new QVBoxLayout(initView_);
  initLayout->addStretch(1);
  initText_ = new QLabel(NotUnderControlText(), initView_);
  initText_->setAlignment(Qt::AlignCenter);
  initText_->setWordWrap(true);
  initLayout->addWidget(initText_);
  auto* initRow = new QHBoxLayout;
  initRow->addStretch(1);
  // Kept so that CheckRepository can disable it when the folder's .git is refused.
  initButton_ =
      addButton(initView_, initRow, QStringLiteral("Initialize Repository"), [this] { InitializeRepository(); }, this);
  initRow->addStretch(1);
  initLayout->addLayout(initRow);
  // Stretch 1 above and 2 below puts the text and button about a third of the way down.
  initLayout->addStretch(2);
  views_->addWidget(initView_);

  // Main view.
  mainView_ = new QWidget(views_);
  auto* mainLayout = new QVBoxLayout(mainView_);
  // The commands wrap onto more rows rather than widen the column.
  auto* top = new FlowLayout;
  branchCombo_ = new QComboBox(mainView_);
  branchCombo_->setMinimumWidth(160);
  // activated is emitted only when the user picks an entry, not when RefreshBranches calls
  // setCurrentIndex, so refilling the combo never starts a checkout.
  connect(branchCombo_, &QComboBox::activated, this, &TSourceControlForm::BranchChosen);
  top->addWidget(branchCombo_);
  addButton(mainView_, top, QStringLiteral("New Branch"), [this] { NewBranch(); }, this);
  addButton(mainView_, top, QStringLiteral("Fetch"), [this] { Fetch(); }, this);
  addButton(mainView_, top, QStringLiteral("Pull"), [this] { Pull(); }, this);
  addButton(mainView_, top, QStringLiteral("Push"), [this] { Push(); }, this);
  addButton(mainView_, top, QStringLiteral("History"), [this] { ShowHistoryView(); }, this);
  // No text, so its object name is set again below; "Refresh" is what button() would look for.
  auto* refresh = addButton(mainView_, top, QString(), [this] { Refresh(); }, this);
  refresh->setObjectName(QStringLiteral("Refresh"));
  refresh->setIcon(ZorvIcon(QStringLiteral("refresh")));
  refresh->setToolTip(QStringLiteral("Refresh"));
  mainLayout->addLayout(top);

  // The same two actions for both status lists: Stage always takes the unstaged list's selection
  // and Unstage the staged list's, whichever list the menu opened on.
  auto statusMenu = [this](QTreeWidget* list) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      QMenu menu(list);
      // Actions are added with this form as receiver; the menu is modal and is destroyed when exec
      // returns.
      menu.addAction(QStringLiteral("Stage"), this, &TSourceControlForm::StageSelected);
      menu.addAction(QStringLiteral("Unstage"), this, &TSourceControlForm::UnstageSelected);
      menu.exec(list->viewport()->mapToGlobal(at));
    });
  };
  mainLayout->addWidget(new QLabel(QStringLiteral("Staged"), mainView_));
  staged_ = MakeList(mainView_, {QStringLiteral("File"), QStringLiteral("Status")}, {250, 100});
  FirstColumnTakesTheRest(staged_);
  statusMenu(staged_);
  mainLayout->addWidget(staged_, 1);
  auto* stagedRow = new QHBoxLayout;
  addButton(mainView_, stagedRow, QStringLiteral("Remote Config"), [this] { ShowRemoteConfig(); }, this);
  addButton(mainView_, stagedRow, QStringLiteral("Unstage"), [this] { UnstageSelected(); }, this);
  stagedRow->addStretch(1);
  mainLayout->addLayout(stagedRow);
  mainLayout->addWidget(new QLabel(QStringLiteral("Unstaged"), mainView_));
  unstaged_ = MakeList(mainView_, {QStringLiteral("File"), QStringLiteral("Status")}, {250, 100});
  FirstColumnTakesTheRest(unstaged_);
  statusMenu(unstaged_);
  mainLayout->addWidget(unstaged_, 1);
  auto* unstagedRow = new QHBoxLayout;
  addButton(mainView_, unstagedRow, QStringLiteral("Stage"), [this] { StageSelected(); }, this);
  addButton(mainView_, unstagedRow, QStringLiteral("Stage All"), [this] { StageAll(); }, this);
  unstagedRow->addStretch(1);
  mainLayout->addLayout(unstagedRow);
  // Capped at 70 pixels and outside ShareTheHeight, so the three lists share the remaining height.
  commitMessage_ = new QPlainTextEdit(kInitialCommitText, mainView_);
  commitMessage_->setMaximumHeight(70);
  mainLayout->addWidget(commitMessage_);
  auto* commitRow = new QHBoxLayout;
  commitRow->addStretch(1);
  addButton(mainView_, commitRow, QStringLiteral("Commit"), [this] { CommitChanges(); }, this);
  mainLayout->addLayout(commitRow);
  branches_ = MakeList(mainView_, {QStringLiteral("Branch"), QStringLiteral("Tipo")}, {250, 100});
  FirstColumnTakesTheRest(branches_);
  // One branch at a time: SelectedBranch reads only the current item.
  branches_->setSelectionMode(QAbstractItemView::SingleSelection);
  branches_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The slot takes no arguments; it reads the current item, which the double click has already
  // made current.
  connect(branches_, &QTreeWidget::itemDoubleClicked, this, &TSourceControlForm::CheckoutSelectedBranch);
  connect(branches_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(branches_);
    menu.addAction(QStringLiteral("Switch to this branch (checkout)"), this, &TSourceControlForm::CheckoutSelectedBranch);
    menu.addAction(QStringLiteral("Merge into current branch..."), this, &TSourceControlForm::MergeBranch);
    menu.addAction(QStringLiteral("Delete local branch..."), this, &TSourceControlForm::DeleteLocalBranch);
    menu.addAction(QStringLiteral("Delete remote branch..."), this, &TSourceControlForm::DeleteRemoteBranch);
    menu.exec(branches_->viewport()->mapToGlobal(at));
  });
  mainLayout->addWidget(branches_, 1);
  views_->addWidget(mainView_);

  // Remote set-up view.
  remoteView_ = new QWidget(views_);
  auto* remoteLayout = new QVBoxLayout(remoteView_);
  remoteLayout->addStretch(1);
  auto* remoteTitle = new QLabel(QStringLiteral("Connect a remote repository (origin) and push this project to it."), remoteView_);
  remoteTitle->setObjectName(QStringLiteral("RemotePrompt"));
  remoteTitle->setAlignment(Qt::AlignCenter);
  remoteTitle->setWordWrap(true);
  remoteLayout->addWidget(remoteTitle);
  remoteUrl_ = new QLineEdit(remoteView_);
  remoteUrl_->setPlaceholderText(QStringLiteral("https://host/owner/project.git"));
  remoteLayout->addWidget(remoteUrl_);
  auto* remoteRow = new QHBoxLayout;
  remoteRow->addStretch(1);
  addButton(remoteView_, remoteRow, QStringLiteral("Connect and Push"), [this] { ConnectAndPush(); }, this);
  addButton(remoteView_, remoteRow, QStringLiteral("Cancel"), [this] { ShowMainView(); }, this);
  remoteRow->addStretch(1);
  remoteLayout->addLayout(remoteRow);
  // A busy indicator shown only while ConnectAndPush adds the remote; a range of 0 to 0 makes the
  // bar run without a value.
  loading_ = new QWidget(remoteView_);
  auto* loadingLayout = new QVBoxLayout(loading_);
  loadingStatus_ = new QLabel(loading_);
  loadingStatus_->setAlignment(Qt::AlignCenter);
  auto* progress = new QProgressBar(loading_);
  progress->setRange(0, 0);
  loadingLayout->addWidget(loadingStatus_);
  loadingLayout->addWidget(progress);
  loading_->hide();
  remoteLayout->addWidget(loading_);
  remoteLayout->addStretch(2);
  views_->addWidget(remoteView_);

  // History view.
  historyView_ = new QWidget(views_);
  auto* historyLayout = new QVBoxLayout(historyView_);
  auto* historyTop = new QHBoxLayout;
  branchName_ = new QLabel(QStringLiteral("Branch: "), historyView_);
  commitCount_ = new QLabel(QStringLiteral("Total Commits: 0"), historyView_);
  historyTop->addWidget(branchName_);
  historyTop->addWidget(commitCount_);
  historyTop->addStretch(1);
  addButton(historyView_, historyTop, QStringLiteral("Back"), [this] { ShowMainView(); }, this);
  historyLayout->addLayout(historyTop);
  // Column 5 holds the hash that LoadCommitDetails reads back; column 0 holds no text and is
  // painted by the delegate.
  history_ = MakeList(historyView_,
                      {QString(), QStringLiteral("Branch"), QStringLiteral("Message"), QStringLiteral("Author"),
                       QStringLiteral("Date"), QStringLiteral("Hash")},
                      {50, 0, 350, 120, 150, 100});
  // Without a minimum of 0 the header would not let column 1 shrink to the width of 0 set below.
  history_->header()->setMinimumSectionSize(0);
  history_->setColumnWidth(1, 0);  // the branch names show when the user widens it
  history_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Parented to history_, so it is deleted with the list.
  history_->setItemDelegateForColumn(0, new HistoryMarkerDelegate(history_));
  // All rows share one height, so the list need not measure each row to lay them out.
  history_->setUniformRowHeights(true);
  // Clicking the current row again reloads its details; currentItemChanged covers keyboard moves
  // and the clear in LoadHistory.
  connect(history_, &QTreeWidget::itemClicked, this, &TSourceControlForm::LoadCommitDetails);
  connect(history_, &QTreeWidget::currentItemChanged, this, [this] { LoadCommitDetails(); });
  historyLayout->addWidget(history_, 3);
  commitInfo_ = new QTextEdit(historyView_);
  commitInfo_->setReadOnly(true);
  ShareTheHeight(commitInfo_);
  historyLayout->addWidget(commitInfo_, 1);
  changedFiles_list_ = MakeList(historyView_, {QStringLiteral("File"), QStringLiteral("Status")}, {250, 120});
  FirstColumnTakesTheRest(changedFiles_list_);
  historyLayout->addWidget(changedFiles_list_, 1);
  views_->addWidget(historyView_);
  // Policies are redone on every page change, so each time only the page in front sizes the
  // column.
  connect(views_, &QStackedWidget::currentChanged, this, [this] { SizeToTheViewInFront(views_); });
  SizeToTheViewInFront(views_);

  // Runs last, after every widget it touches exists.
  CheckRepository();
}

TSourceControlForm::~TSourceControlForm() = default;

// Finds a button by the object name addButton gave it.
QPushButton* TSourceControlForm::button(const QString& text) const { return findChild<QPushButton*>(text); }

QString TSourceControlForm::ProjectFolder() const {
  // Empty when no project is loaded or it has no folder; callers take an empty result as "no
  // project".
  if (!project_.HasProject() || project_.ProjectDir.isEmpty()) return QString();
  // The absolute path is the folder git runs in and the value StartChangingWorkTree compares after
  // a command.
  return QDir(project_.ProjectDir).absolutePath();
}

TSourceControlForm::View TSourceControlForm::currentView() const {
  // views_ is hidden when there is no project folder; any page other than the first three is
  // reported as History.
  if (views_->isHidden()) return View::None;
  QWidget* current = views_->currentWidget();
  if (current == initView_) return View::Init;
  if (current == mainView_) return View::Main;
  if (current == remoteView_) return View::AddRemote;
  return View::History;
}

// --- repository state ---------------------------------------------------------------

void TSourceControlForm::ProjectChanged() { CheckRepository(); }

void TSourceControlForm::CheckRepository() {
  // Everything tied to the previous repository goes first, so no list shows another project's data
  // when the new folder has no repository.
  git_.reset();
  history_->clear();
  records_.clear();
  hashToRow_.clear();
  branchRecords_.clear();
  // Without git_ these only empty their lists.
  RefreshStatus();
  RefreshBranches();
  LoadCommitDetails();
  const QString folder = ProjectFolder();
  if (folder.isEmpty()) {
    views_->hide();
    return;
  }
  views_->show();
  // A .git that leads git elsewhere: the init view says why, and offers nothing.
  const QString refusal = RepositoryRefusal(folder);
  initText_->setText(refusal.isEmpty() ? NotUnderControlText() : refusal);
  initButton_->setEnabled(refusal.isEmpty());
  if (!refusal.isEmpty()) {
    LogLine(refusal, LogColors::Red);
    views_->setCurrentWidget(initView_);
  } else if (QFileInfo(folder + QStringLiteral("/.git")).exists()) {
    git_ = std::make_unique<TGitManager>(folder);
    views_->setCurrentWidget(mainView_);
    // Fills the lists and sets the remote buttons for the new git_.
    Refresh();
  } else {
    views_->setCurrentWidget(initView_);
  }
}

void TSourceControlForm::Refresh() {
  // Without git_, CheckRepository runs instead; it calls Refresh back only after creating git_, so
  // the two cannot loop.
  if (git_ == nullptr) {
    CheckRepository();
    return;
  }
  const bool remote = git_->HasRemote();
  // Fetch, pull and push need a remote; without one the Remote Config button takes their place.
  for (const char* name : {"Fetch", "Pull", "Push"}) button(QLatin1String(name))->setEnabled(remote);
  button(QStringLiteral("Remote Config"))->setVisible(!remote);
  RefreshStatus();
  RefreshBranches();
}

void TSourceControlForm::FillStatusList(QTreeWidget* list, const TGitStatusEntry& entry) {
  // Giving the list as parent appends the row at the end, so rows keep the order of the calls.
  auto* item = new QTreeWidgetItem(list, {entry.Path, FileStatusToText(ShownStatus(entry))});
  item->setForeground(0, StatusColour(ShownStatus(entry)));
  item->setForeground(1, StatusColour(ShownStatus(entry)));
}

void TSourceControlForm::RefreshStatus() {
  // Status entries are kept by path, the first one winning for a duplicate path; order keeps the
  // paths in the order git reported them.
  const Refill refill{staged_, unstaged_};
  if (git_ == nullptr) return;
  std::map<QString, TGitStatusEntry> byPath;
  std::vector<QString> order;
  for (const TGitStatusEntry& entry : git_->GetStatus()) {
    if (byPath.emplace(entry.Path, entry).second) order.push_back(entry.Path);
  }
  auto place = [&](const TGitStatusEntry& entry) { FillStatusList(IsStaged(entry) ? staged_ : unstaged_, entry); };
  // Every tracked file is listed, clean ones included; then the others.
  for (const QString& path : git_->ListTrackedFiles()) {
    auto found = byPath.find(path);
    if (found != byPath.end()) {
      place(found->second);
      byPath.erase(found);
    } else {
      TGitStatusEntry clean;
      clean.Path = path;
      place(clean);
    }
  }
  for (const QString& path : order) {
    auto found = byPath.find(path);
    if (found != byPath.end()) place(found->second);
  }
}

void TSourceControlForm::RefreshBranches() {
  // The combo is not a QTreeWidget, so it is cleared here by hand.
  const Refill refill{branches_};
  branchCombo_->clear();
  if (git_ == nullptr) return;
  // Stored so that the index kept on each row, in both the list and the combo, can be mapped back
  // to its branch.
  branchRecords_ = git_->GetBranches();
  for (size_t i = 0; i < branchRecords_.size(); ++i) {
    const TGitBranch& branch = branchRecords_[i];
    auto* item = new QTreeWidgetItem(branches_, {(branch.IsCurrent ? QStringLiteral("* ") : QStringLiteral("  ")) +
                                                     branch.DisplayName,
                                                 branch.IsRemote ? QStringLiteral("Remote") : QStringLiteral("Local")});
    // The record's index, read back by SelectedBranch and BranchChosen.
    item->setData(0, BranchIndexRole, static_cast<int>(i));
    branchCombo_->addItem(branch.DisplayName, static_cast<int>(i));
    // count() - 1 is the entry just added, so the combo ends up showing the current branch.
    if (branch.IsCurrent) branchCombo_->setCurrentIndex(branchCombo_->count() - 1);
  }
}

// --- staging and committing ---------------------------------------------------------

void TSourceControlForm::StageSelected() {
  if (git_ == nullptr) return;
  QStringList files;
  // Column 0 holds the path as git reported it, and that path is what gets staged.
  for (QTreeWidgetItem* item : unstaged_->selectedItems()) files << item->text(0);
  if (files.isEmpty()) return;
  if (git_->StageFiles(files)) {
    // Refresh rather than RefreshStatus, so the remote buttons are set again as well.
    Refresh();
  } else {
    Fail(QStringLiteral("Error staging files."));
  }
}

void TSourceControlForm::UnstageSelected() {
  if (git_ == nullptr) return;
  QStringList files;
  for (QTreeWidgetItem* item : staged_->selectedItems()) files << item->text(0);
  if (files.isEmpty()) return;
  if (git_->UnstageFiles(files)) {
    Refresh();
  } else {
    Fail(QStringLiteral("Error unstaging files."));
  }
}

void TSourceControlForm::StageAll() {
  if (git_ == nullptr) return;
  QStringList leftOut;
  // Paths PathsToStageAll leaves out are not staged and are named in the log instead.
  const QStringList files = TGitManager::PathsToStageAll(git_->GetStatus(), leftOut);
  if (!leftOut.isEmpty()) {
    LogLine(QStringLiteral("Left out of Stage All (they hold passwords): ") + leftOut.join(QStringLiteral(", ")),
            LogColors::Yellow);
  }
  if (!files.isEmpty()) git_->StageFiles(files);
  // Only the status lists are refilled; the branch list and remote buttons are left as they are.
  RefreshStatus();
}

void TSourceControlForm::CommitChanges() {
  if (git_ == nullptr) return;
  // Trimmed, so a message of only spaces or newlines counts as empty.
  const QString message = commitMessage_->toPlainText().trimmed();
  if (message.isEmpty()) {
    Tell(QStringLiteral("Please enter a commit message."));
    commitMessage_->setFocus();
    return;
  }
  if (git_->Commit(message)) {
    // Cleared on success, so the next commit starts with an empty box rather than the initial
    // text.
    commitMessage_->clear();
    Refresh();
  } else {
    Fail(QStringLiteral("Error committing changes."));
  }
}

// --- branches ----------------------------------------------------------------------

const TGitBranch* TSourceControlForm::SelectedBranch() const {
  // The pointer returned points into branchRecords_ and stays valid until RefreshBranches assigns
  // it again; a stored index outside the vector gives null.
  QTreeWidgetItem* item = branches_->currentItem();
  if (item == nullptr) return nullptr;
  const int index = item->data(0, BranchIndexRole).toInt();
  return index >= 0 && static_cast<size_t>(index) < branchRecords_.size() ? &branchRecords_[static_cast<size_t>(index)]
                                                                          : nullptr;
}

void TSourceControlForm::CheckoutSelectedBranch() {
  const TGitBranch* branch = SelectedBranch();
  // Nothing happens for the current branch or while no branch is selected.
  if (git_ == nullptr || branch == nullptr || branch->IsCurrent) return;
  if (branch->IsRemote) {
    Tell(QStringLiteral("For now, only local branches can be checked out from the IDE."));
    return;
  }
  const QString name = branch->Name;
  if (Refused(name)) return;
  LogOutput(QStringLiteral("Switching to branch \"") + name + QStringLiteral("\"..."), LogColors::Yellow, false);
  Pump();
  QStringList changed;
  if (git_->CheckoutBranch(name, changed)) {
    LogOutput(QStringLiteral("Branch switch completed."), LogColors::DarkGreen, false);
    // The files the checkout changed go to the changedFiles_ callback, when one is set, before the
    // lists are refreshed.
    if (!changed.isEmpty() && changedFiles_) changedFiles_(changed);
    Refresh();
  }
}

void TSourceControlForm::BranchChosen(int index) {
  if (git_ == nullptr || index < 0) return;
  // The combo item's data is the record index RefreshBranches stored.
  const int record = branchCombo_->itemData(index).toInt();
  if (record < 0 || static_cast<size_t>(record) >= branchRecords_.size()) return;
  // A copy, so it stays valid when RefreshBranches below assigns branchRecords_ again.
  const TGitBranch branch = branchRecords_[static_cast<size_t>(record)];
  if (branch.IsCurrent) return;
  if (branch.IsRemote) {
    Tell(QStringLiteral("To work on a remote branch, first create a local branch that tracks it. For now, only local "
                        "branches can be checked out."));
    // The combo already shows the chosen branch; refilling it puts the current branch back in
    // view.
    RefreshBranches();
    return;
  }
  if (Refused(branch.Name)) {
    RefreshBranches();
    return;
  }
  LogOutput(QStringLiteral("Switching to branch \"") + branch.Name + QStringLiteral("\"..."), LogColors::Yellow, true);
  Pump();
  QStringList changed;
  if (git_->CheckoutBranch(branch.Name, changed)) {
    LogOutput(QStringLiteral("Branch switch completed."), LogColors::DarkGreen, false);
    if (!changed.isEmpty() && changedFiles_) changedFiles_(changed);
    Refresh();
  } else {
    RefreshBranches();
  }
}

void TSourceControlForm::NewBranch() {
  if (git_ == nullptr) return;
  std::optional<QString> name =
      GetPrompter().inputText(QStringLiteral("Crear Nueva Rama"), QStringLiteral("Nombre de la nueva rama:"), QString());
  if (!name || name->trimmed().isEmpty() || Refused(*name)) return;
  LogOutput(QStringLiteral("Creando y cambiando a la rama \"") + *name + QStringLiteral("\"..."), LogColors::Yellow, true);
  Pump();
  if (git_->CreateBranch(*name)) {
    LogOutput(QStringLiteral("Branch created successfully."), LogColors::DarkGreen, true);
    Refresh();
  }
}

void TSourceControlForm::DeleteLocalBranch() {
  const TGitBranch* branch = SelectedBranch();
  if (git_ == nullptr || branch == nullptr) return;
  if (branch->IsRemote) {
    Tell(QStringLiteral("This option is only available for local branches."));
    return;
  }
  if (branch->IsCurrent) {
    Tell(QStringLiteral("You cannot delete the branch you are currently on."));
    return;
  }
  const QString name = branch->Name;
  if (Refused(name)) return;
  if (!GetPrompter().confirm(QStringLiteral("Delete Local Branch"),
                             QStringLiteral("Are you sure you want to delete the local branch \"") + name +
                                 QStringLiteral("\"?"))) {
    return;
  }
  // Refresh runs only on success; a failed delete leaves the lists as they were.
  if (git_->DeleteLocalBranch(name, false)) {
    LogOutput(QStringLiteral("Local branch \"") + name + QStringLiteral("\" deleted."), LogColors::DarkGreen, false);
    Refresh();
  }
}

void TSourceControlForm::MergeBranch() {
  const TGitBranch* branch = SelectedBranch();
  if (git_ == nullptr || branch == nullptr) return;
  // The selected branch is compared by name with the branch git reports as current.
  const QString current = git_->GetCurrentBranch();
  if (branch->Name == current) {
    Tell(QStringLiteral("You cannot merge a branch into itself."));
    return;
  }
  if (branch->IsRemote) {
    Tell(QStringLiteral("Please merge the local version of the branch."));
    return;
  }
  const QString name = branch->Name;
  if (Refused(name)) return;
  if (!GetPrompter().confirm(QStringLiteral("Merge Branch"), QStringLiteral("Are you sure you want to merge branch \"") +
                                                                 name + QStringLiteral("\" into your current branch \"") +
                                                                 current + QStringLiteral("\"?"))) {
    return;
  }
  LogOutput(QStringLiteral("Merging branch \"%1\" into \"%2\"...").arg(name, current), LogColors::Yellow, false);
  Pump();
  // --end-of-options keeps git from reading the name as an option. The merge runs in the
  // background, and the files it changes are reported when it ends.
  StartChangingWorkTree({QStringLiteral("merge"), QStringLiteral("--end-of-options"), name});
}

void TSourceControlForm::DeleteRemoteBranch() {
  const TGitBranch* branch = SelectedBranch();
  if (git_ == nullptr || branch == nullptr) return;
  if (!branch->IsRemote) {
    Tell(QStringLiteral("This option is only available for remote branches."));
    return;
  }
  // "origin/feature/x": the remote is the part before the first '/'.
  std::optional<RemoteBranchName> split = SplitRemoteBranch(branch->DisplayName);
  // Both parts go on git's command line, so both are checked; a name that does not split is
  // dropped without a message.
  if (!split || Refused(split->remote) || Refused(split->branch)) return;
  const QString question = QStringLiteral("DESTRUCTIVE ACTION ON THE SERVER!\n\nAre you sure you want to delete the branch \"") +
                           split->branch + QStringLiteral("\" from remote \"") + split->remote + QStringLiteral("\"?");
  if (!GetPrompter().confirm(QStringLiteral("Delete Remote Branch"), question)) return;
  LogOutput(QStringLiteral("Deleting remote branch \"") + split->branch + QStringLiteral("\"..."), LogColors::Yellow, false);
  Pump();
  // The branch list is refreshed when the command ends, through CheckRepository in
  // StartBackground.
  StartBackground({QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--end-of-options"), split->remote,
                   split->branch});
}

// --- remotes -----------------------------------------------------------------------

void TSourceControlForm::StartBackground(const QStringList& arguments) {
  // The command is named after its first argument, e.g. "push", and runs once.
  StartBackground(arguments.value(0), {arguments});
}

void TSourceControlForm::StartBackground(const QString& name, std::vector<QStringList> runs,
                                         std::function<void(int)> whenDone) {
  const QString folder = ProjectFolder();
  // Runs in the project folder as it is now; later project changes do not move it.
  auto* command = new GitBackgroundCommand(name, std::move(runs), folder);
  // running_ counts commands started and not yet finished.
  ++running_;
  // On finish, whenDone runs first, then CheckRepository rebuilds git_ and the views, then
  // CommandFinished is emitted; a caller's callback still sees the form as it was before the
  // rebuild.
  connect(command, &GitBackgroundCommand::Finished, this, [this, whenDone = std::move(whenDone)](int exitCode) {
    --running_;
    if (whenDone) whenDone(exitCode);
    CheckRepository();
    emit CommandFinished(exitCode);
  });
  command->Start();
}

void TSourceControlForm::StartChangingWorkTree(const QStringList& arguments) {
  const QString folder = ProjectFolder();
  // Read before git starts: what the editors are compared against after it.
  const TGitManager::WorkTreeMark mark = TGitManager(folder).MarkWorkTree();
  StartBackground(arguments.value(0), {arguments}, [this, folder, mark](int exitCode) {
    // The project may have changed meanwhile: its editors hold other files.
    if (folder.isEmpty() || ProjectFolder() != folder) return;
    // Whether the command succeeded is passed on with the mark.
    const QStringList changed = TGitManager(folder).ChangedSince(mark, exitCode == 0);
    if (!changed.isEmpty() && changedFiles_) changedFiles_(changed);
  });
}

void TSourceControlForm::Fetch() {
  if (ProjectFolder().isEmpty()) {
    Tell(QStringLiteral("No valid Zorv project is loaded."));
    return;
  }
  LogOutput(QStringLiteral("Running \"git fetch\" ..."), kCommand, true);
  // Each remote on its own: the fetch "fetch --all" starts for each remote is
  // not told which upload program to run, and runs the one the repository
  // names. Without a list, the default remote.
  const QString folder = ProjectFolder();
  std::vector<QStringList> runs;
  std::optional<QStringList> remotes;
  // When the repository is refused, or GetRemotes gives no value, the list stays unset and one
  // plain "fetch --prune" runs instead.
  if (RepositoryRefusal(folder).isEmpty()) remotes = TGitManager(folder).GetRemotes();
  if (!remotes) runs.push_back({QStringLiteral("fetch"), QStringLiteral("--prune")});
  for (const QString& remote : remotes.value_or(QStringList())) {
    // Example: remotes "origin" and "-x" give one run, "fetch --prune --end-of-options origin";
    // "-x" is logged and skipped.
    if (IsOptionLike(remote)) {
      LogLine(OptionLikeRefusal(remote), LogColors::Red);
      continue;
    }
    runs.push_back({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("--end-of-options"), remote});
  }
  StartBackground(QStringLiteral("fetch"), std::move(runs));
}

void TSourceControlForm::Pull() {
  if (ProjectFolder().isEmpty()) return;
  LogOutput(QStringLiteral("Running \"git pull\" ..."), kCommand, true);
  // Built from a new manager for the folder, so Pull does not depend on git_; the pull changes the
  // work tree and its changed files are reported.
  StartChangingWorkTree(TGitManager(ProjectFolder()).PullArguments());
}

void TSourceControlForm::Push() {
  if (git_ == nullptr) return;
  LogOutput(QStringLiteral("Running \"git push\" ..."), kCommand, true);
  Pump();
  QStringList arguments = {QStringLiteral("push")};
  // With no upstream the first push sets it: on branch "main" the arguments become "push
  // --set-upstream --end-of-options origin main".
  if (!git_->HasUpstream()) {
    const QString branch = git_->GetCurrentBranch();
    if (Refused(branch)) return;
    if (!branch.isEmpty()) {
      LogOutput(QStringLiteral("No hay rama de seguimiento. Realizando push inicial para \"") + branch + QStringLiteral("\"..."),
                LogColors::Yellow, false);
      arguments = {QStringLiteral("push"), QStringLiteral("--set-upstream"), QStringLiteral("--end-of-options"),
                   QStringLiteral("origin"), branch};
    } else {
      // With no branch name the arguments stay a plain "push".
      LogOutput(QStringLiteral("ADVERTENCIA: No se pudo determinar la rama actual. Intentando un push simple."), LogColors::Red, false);
    }
  }
  StartBackground(arguments);
}

void TSourceControlForm::ShowRemoteConfig() {
  // The loader may still show from an earlier connect attempt.
  loading_->hide();
  views_->setCurrentWidget(remoteView_);
  remoteUrl_->setFocus();
}

void TSourceControlForm::ConnectAndPush() {
  if (git_ == nullptr) return;
  const QString url = remoteUrl_->text().trimmed();
  // An address git accepts, passed to it as one argument.
  if (!IsAcceptedRemoteUrl(url)) {
    Tell(QStringLiteral("Please enter a valid repository URL"));
    return;
  }
  loadingStatus_->setText(QStringLiteral("Adding remote \"origin\"..."));
  loading_->show();
  loading_->raise();
  Pump();
  if (git_->AddRemote(QStringLiteral("origin"), url)) {
    LogOutput(QStringLiteral("Remote successfully added. Starting initial push..."), LogColors::Yellow, true);
    Pump();
    // Push finds no upstream and sets it. When that background push ends, CheckRepository sets the
    // main page, which leaves this view and its loader.
    Push();
  } else {
    Fail(QStringLiteral("Error adding the remote server."));
    // On failure the view stays open with the URL, for another try.
    loading_->hide();
  }
}

void TSourceControlForm::InitializeRepository() {
  const QString folder = ProjectFolder();
  if (folder.isEmpty()) {
    Tell(QStringLiteral("No valid Zorv project is loaded."));
    return;
  }
  // The same check CheckRepository shows on the init view, repeated here in case the folder
  // changed since.
  const QString refusal = RepositoryRefusal(folder);
  if (!refusal.isEmpty()) {
    Fail(refusal);
    return;
  }
  TGitManager git(folder);
  LogOutput(QStringLiteral("Initializing local repository..."), LogColors::Yellow, false);
  Pump();
  // Written before the repository is created, so the first commit includes it.
  AddGitIgnore(folder);
  if (!git.InitRepository()) {
    Fail(QStringLiteral("Error initializing the repository."));
    return;
  }
  LogOutput(QStringLiteral("Repository initialized. Creating first commit..."), LogColors::Yellow, false);
  Pump();
  if (git.CreateInitialCommit(QStringLiteral("First commit"))) {
    LogOutput(QStringLiteral("First commit created successfully."), LogColors::DarkGreen, false);
    // Rebuilds the form: the new .git now selects the main view and creates git_.
    CheckRepository();
  } else {
    Fail(QStringLiteral("Error creating the initial commit. Check the console."));
  }
}

void TSourceControlForm::AddGitIgnore(const QString& folder) {
  const QString path = folder + QStringLiteral("/.gitignore");
  // An existing .gitignore, or anything else already at that path, is kept.
  if (PathTaken(path)) return;
  // An empty project gets none: its first commit fails, as it always did,
  // rather than commit a .gitignore alone.
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  // The iterator is set to find files, hidden and system ones included, in every subfolder; no
  // entry at all means the project is empty.
  if (!files.hasNext()) return;
  QString error;
  // The text comes from the builder for the IDE folder.
  const QByteArray text = NewProjectBuilder(project_.IdeFolder).GitIgnoreText().toUtf8();
  if (WriteProjectFileStaged(folder, path, text, &error)) {
    LogLine(QStringLiteral("Created .gitignore."), LogColors::Yellow);
  } else {
    LogLine(QStringLiteral("Could not create .gitignore: ") + error, LogColors::Red);
  }
}

// --- history -----------------------------------------------------------------------

void TSourceControlForm::ShowHistoryView() {
  // The page is switched before loading so the history view is already showing while LoadHistory
  // fills it.
  views_->setCurrentWidget(historyView_);
  LoadHistory();
}

void TSourceControlForm::ShowMainView() {
  // Without git_ the main page would show empty lists, so the init page is shown.
  views_->setCurrentWidget(git_ != nullptr ? mainView_ : initView_);
}

void TSourceControlForm::LoadHistory() {
  if (git_ == nullptr) return;
  QPushButton* historyButton = button(QStringLiteral("History"));
  // Row painting is off while the list is refilled and back on at the end.
  history_->setUpdatesEnabled(false);
  history_->clear();
  records_.clear();
  hashToRow_.clear();
  // Disabled during the load, so clicks handled while Pump runs cannot start a second load.
  historyButton->setEnabled(false);
  historyButton->setText(QStringLiteral("Cargando..."));
  Pump();
  LogOutput(QStringLiteral("Cargando historial de commits..."), LogColors::Yellow, true);
  branchName_->setText(QStringLiteral("Branch: %1").arg(git_->GetCurrentBranch()));
  commitCount_->setText(QStringLiteral("Total Commits: %1").arg(git_->GetCommitCount()));
  Pump();
  // records_ holds the commits in row order; row i of the list is records_[i].
  records_ = git_->GetHistory(200);
  if (records_.empty()) {
    LogOutput(QStringLiteral("No hay commits en el historial o error al cargar."), LogColors::Red, true);
  } else {
    // Sets each commit's Lane, which the delegate reads through LaneRole.
    AssignLanes(records_);
    for (size_t row = 0; row < records_.size(); ++row) {
      const TGitHistoryCommitData& commit = records_[row];
      auto* item = new QTreeWidgetItem(history_, {QString(), commit.Refs, commit.Subject, commit.Author,
                                                  commit.Date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), commit.Hash});
      item->setData(0, LaneRole, commit.Lane);
      item->setData(0, MergeRole, commit.Parents.size() >= 2);
      item->setData(0, RefsRole, commit.Refs);
      item->setData(0, RowRole, static_cast<int>(row));
      // Maps each hash to its row in records_ and the list.
      hashToRow_[commit.Hash] = static_cast<int>(row);
    }
  }
  history_->setUpdatesEnabled(true);
  historyButton->setEnabled(true);
  historyButton->setText(QStringLiteral("History"));
}

void TSourceControlForm::LoadCommitDetails() {
  // The changed-files list is emptied even when no commit is current.
  const Refill refill{changedFiles_list_};
  commitInfo_->clear();
  QTreeWidgetItem* item = history_->currentItem();
  if (git_ == nullptr || item == nullptr) return;
  QStringList info;
  std::optional<std::vector<TGitFileChange>> changes;
  // The hash comes from column 5 of the current row.
  if (!git_->GetCommitDetails(item->text(5), info, changes)) {
    commitInfo_->append(QStringLiteral("Error loading commit details."));
    return;
  }
  commitInfo_->setPlainText(info.join(QLatin1Char('\n')));
  // Without a change list only the commit text is shown and the list stays empty.
  if (changes) {
    for (const TGitFileChange& change : *changes) {
      new QTreeWidgetItem(changedFiles_list_, {change.FilePath, FileStatusToText(change.Status)});
    }
  }
}
