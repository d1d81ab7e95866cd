/*
 * Builds and drives a two-tab project dialog: a start tab with recent and example lists drawn as
 * cards, and a configuration tab for a new project. Both lists store each entry as one "a|b|c"
 * string that the card delegate paints and the open and create handlers split again, so the field
 * order written by LoadRecentProjects and LoadExampleProjects must match what OpenRecentEntry and
 * CreateFromExampleEntry read. Creating and copying go through builder_, while a chosen recent
 * project is written straight into the shared TProjectManager before accept(). The Finish button
 * is kept in step with the name, folder and current tab through ValidateInputs.
 */
#include "ide/shell/views/project_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/shell/core/settings/ide_paths.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/project/recent_projects.h"
#include "ide/icons/colours.h"

namespace {

// Used as the window title and as the caption of every prompt shown from the dialog.
const QString kCaption = QStringLiteral("Project Wizard");

// All card and header text uses this family; only size and weight vary, and EntryHeight measures
// with the same fonts so the row height fits what paint draws.
QFont EntryFont(int points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// An entry of the recent or example list: "title|second line|third line" in
// a rounded card with a coloured dot and a badge.
class ProjectEntryDelegate : public QStyledItemDelegate {
 public:
  // examples_ picks the dot colour, the badge colour and the badge word ("CREATE" for examples,
  // "OPEN" for recents).
  ProjectEntryDelegate(bool examples, QObject* parent) : QStyledItemDelegate(parent), examples_(examples) {}

  // Three stacked text lines plus 20 pixels: the 4-pixel inset at top and bottom, 4 pixels of top
  // padding and the 2-pixel gap after each line use 18 of them.
  static int EntryHeight() {
    return QFontMetrics(EntryFont(13, true)).height() + QFontMetrics(EntryFont(10, false)).height() +
           QFontMetrics(EntryFont(9, false)).height() + 20;
  }

  // Every row is as wide as the view offers and one card high; setUniformItemSizes in
  // MakeEntryList lets the list assume this for all rows.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), EntryHeight());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // save and restore bracket the pen, brush, font and hint changes so the next row starts from
    // the view's painter state.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    // Fills the whole row with the same colour as the list's style sheet background, so the margin
    // around the rounded card blends into the list.
    painter->fillRect(rect, RgbColour(0x38313C));
    // Text with fewer than three fields is drawn whole as the title with empty second and third
    // lines; fields past the third are ignored.
    const QStringList fields = index.data().toString().split(QLatin1Char('|'));
    QString title = index.data().toString(), second, third;
    if (fields.size() >= 3) {
      title = fields[0].trimmed();
      second = fields[1].trimmed();
      third = fields[2].trimmed();
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QRect inner = rect.adjusted(4, 4, -4, -4);
    painter->setPen(QPen(selected ? RgbColour(0x4085D0) : RgbColour(0x4D5B6B), 2));
    painter->setBrush(selected ? RgbColour(0x2B6CB0) : RgbColour(0x3C4A5A));
    painter->drawRoundedRect(inner, 5, 5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(examples_ ? RgbColour(0xE19942) : RgbColour(0x48BB78));
    // The 10-pixel dot spans x 18 to 28 from the row's left edge, just left of the text column
    // that starts at 35.
    painter->drawEllipse(QRect(rect.left() + 18, rect.top() + 18, 10, 10));

    const int left = rect.left() + 35;
    // The text column stops 90 pixels short of the card's right edge to keep clear of the badge.
    const int right = inner.right() - 90;
    int y = inner.top() + 4;
    auto line = [&](const QString& text, const QFont& font, const QColor& colour) {
      painter->setFont(font);
      painter->setPen(colour);
      const QFontMetrics metrics(font);
      // The width is clamped to 10 pixels so a very narrow row still gets a valid rectangle; text
      // too long for the column is cut with an ellipsis at the right.
      painter->drawText(QRect(left, y, std::max(10, right - left), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        metrics.elidedText(text, Qt::ElideRight, std::max(10, right - left)));
      y += metrics.height() + 2;
    };
    line(title, EntryFont(13, true), Qt::white);
    line(second, EntryFont(10, false), RgbColour(0xA0AEC0));
    line(third, EntryFont(9, false), RgbColour(0xB0B0B0));
    painter->setFont(EntryFont(10, true));
    painter->setPen(examples_ ? RgbColour(0xE19942) : RgbColour(0x8BD1FF));
    // The badge's left edge depends on the word: 80 pixels from the card's right edge for
    // "CREATE", 65 for the shorter "OPEN".
    const int badgeLeft = inner.right() - (examples_ ? 80 : 65);
    painter->drawText(QRect(badgeLeft, inner.top() + 6, 80, QFontMetrics(painter->font()).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, examples_ ? QStringLiteral("CREATE") : QStringLiteral("OPEN"));
    painter->restore();
  }

 private:
  bool examples_;
};

// The header: the product's picture when it is shipped, else a drawn banner.
class WizardHeader : public QWidget {
 public:
  // The height is fixed at 72 pixels; the picture is loaded from the path here, and a path that
  // does not load leaves a null pixmap.
  WizardHeader(const QString& picture, QWidget* parent) : QWidget(parent), picture_(picture) { setFixedHeight(72); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A loaded picture is stretched over the header's full rectangle.
    if (!picture_.isNull()) {
      painter.drawPixmap(rect(), picture_);
      return;
    }
    // Fallback banner: a horizontal gradient, a title in the upper band and a one-line tagline in
    // the lower band.
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, RgbColour(0x2B6CB0));
    gradient.setColorAt(1, RgbColour(0x38313C));
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(EntryFont(18, true));
    painter.drawText(rect().adjusted(20, 8, -20, -26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Project Wizard"));
    painter.setFont(EntryFont(10, false));
    painter.setPen(RgbColour(0xD0D8E0));
    painter.drawText(rect().adjusted(20, 38, -20, -6), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Start a new Zorv project, open a recent one or begin from an example."));
  }

 private:
  QPixmap picture_;
};

// The list owns its delegate; per-pixel scrolling suits the tall card rows.
QListWidget* MakeEntryList(bool examples, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setItemDelegate(new ProjectEntryDelegate(examples, list));
  list->setStyleSheet(QStringLiteral("QListWidget { background: #38313C; border: none; }"));
  list->setUniformItemSizes(true);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  return list;
}

}  // namespace

// builder_ is rooted at ideFolder, or at the executable's folder when that is empty; configFolder_
// is passed unchanged to the recent-list functions.
TFormProjectWizard::TFormProjectWizard(TProjectManager& project, QWidget* parent, const QString& ideFolder,
                                       const QString& configFolder)
    : QDialog(parent),
      project_(project),
      builder_(ideFolder.isEmpty() ? ApplicationExecutableFolder() : ideFolder),
      configFolder_(configFolder) {
  setObjectName(QStringLiteral("FormProjectWizard"));
  setWindowTitle(kCaption);
  resize(760, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // When the picture file is missing from builder_'s resources folder, the header draws its own
  // banner instead.
  layout->addWidget(new WizardHeader(builder_.ResourcesDir() + QStringLiteral("HeadProjectWizard02.png"), this));
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_, 1);

  // Start page.
  auto* start = new QWidget(pages_);
  auto* startLayout = new QVBoxLayout(start);
  auto* buttons = new QHBoxLayout;
  auto* newProject = new QPushButton(QStringLiteral(" New Project"), start);
  auto* loadProject = new QPushButton(QStringLiteral(" Load Project"), start);
  newProject->setObjectName(QStringLiteral("BCButtonNewProject"));
  loadProject->setObjectName(QStringLiteral("BCButtonLoadProject1"));
  buttons->addWidget(newProject);
  buttons->addWidget(loadProject);
  buttons->addStretch(1);
  startLayout->addLayout(buttons);
  auto* lists = new QHBoxLayout;
  auto* recentColumn = new QVBoxLayout;
  recentColumn->addWidget(new QLabel(QStringLiteral("Recent projects"), start));
  recents_ = MakeEntryList(false, start);
  recentColumn->addWidget(recents_);
  auto* exampleColumn = new QVBoxLayout;
  exampleColumn->addWidget(new QLabel(QStringLiteral("Examples"), start));
  examples_ = MakeEntryList(true, start);
  exampleColumn->addWidget(examples_);
  lists->addLayout(recentColumn, 1);
  lists->addLayout(exampleColumn, 1);
  startLayout->addLayout(lists, 1);
  // Tab index 0 is the start page; ShowStartPage, UpdateFinishButton and NewProjectClicked rely on
  // this order.
  pages_->addTab(start, QStringLiteral("Start"));

  // Configuration page.
  auto* configuration = new QWidget(pages_);
  auto* form = new QFormLayout(configuration);
  name_ = new QLineEdit(configuration);
  folder_ = new QLineEdit(configuration);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), configuration);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse);
  author_ = new QLineEdit(NewProjectBuilder::DefaultAuthor(), configuration);
  version_ = new QLineEdit(QStringLiteral("1.0.0"), configuration);
  description_ = new QPlainTextEdit(configuration);
  git_ = new QCheckBox(QStringLiteral("Initialize Git repository"), configuration);
  readme_ = new QCheckBox(QStringLiteral("Create README.md file"), configuration);
  license_ = new QCheckBox(QStringLiteral("Add license:"), configuration);
  licenses_ = new QComboBox(configuration);
  auto* licenseRow = new QHBoxLayout;
  licenseRow->addWidget(license_);
  licenseRow->addWidget(licenses_, 1);
  form->addRow(QStringLiteral("Project name:"), name_);
  form->addRow(QStringLiteral("Project folder:"), folderRow);
  form->addRow(QStringLiteral("Author:"), author_);
  form->addRow(QStringLiteral("Version:"), version_);
  form->addRow(QStringLiteral("Description:"), description_);
  form->addRow(git_);
  form->addRow(readme_);
  form->addRow(licenseRow);
  auto* finishRow = new QHBoxLayout;
  finishRow->addStretch(1);
  finish_ = new QPushButton(QStringLiteral("Finish"), configuration);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), configuration);
  finishRow->addWidget(finish_);
  finishRow->addWidget(cancel);
  form->addRow(finishRow);
  // Tab index 1 is the configuration page; UpdateFinishButton enables Finish only while it is
  // current.
  pages_->addTab(configuration, QStringLiteral("Project Configuration"));

  connect(newProject, &QPushButton::clicked, this, &TFormProjectWizard::NewProjectClicked);
  // Closes with kLoadProjectResult (6) so the caller, not the wizard, shows the open dialog.
  connect(loadProject, &QPushButton::clicked, this, [this] { done(kLoadProjectResult); });
  // A click in one list clears the other's selection, so only one card looks selected across both
  // lists.
  connect(recents_, &QListWidget::itemClicked, this, [this] { examples_->clearSelection(); });
  connect(examples_, &QListWidget::itemClicked, this, [this] { recents_->clearSelection(); });
  connect(recents_, &QListWidget::itemDoubleClicked, this, &TFormProjectWizard::OpenRecentEntry);
  connect(examples_, &QListWidget::itemDoubleClicked, this, &TFormProjectWizard::CreateFromExampleEntry);
  // Switching tabs re-evaluates Finish, which stays disabled on the start page.
  connect(pages_, &QTabWidget::currentChanged, this, &TFormProjectWizard::UpdateFinishButton);
  connect(name_, &QLineEdit::textChanged, this, &TFormProjectWizard::ProjectNameChanged);
  connect(folder_, &QLineEdit::textChanged, this, &TFormProjectWizard::UpdateFinishButton);
  connect(browse, &QPushButton::clicked, this, &TFormProjectWizard::BrowseClicked);
  // The licence combo is enabled only while its checkbox is checked; LoadLicenses sets the same
  // state at start.
  connect(license_, &QCheckBox::toggled, licenses_, &QWidget::setEnabled);
  connect(finish_, &QPushButton::clicked, this, &TFormProjectWizard::FinishClicked);
  connect(cancel, &QPushButton::clicked, this, &TFormProjectWizard::CancelClicked);

  // The lists and licences are filled after the connections exist; the final UpdateFinishButton
  // leaves Finish disabled because tab 0 is current.
  LoadRecentProjects();
  LoadExampleProjects();
  LoadLicenses();
  pages_->setCurrentIndex(0);
  UpdateFinishButton();
}

TFormProjectWizard::~TFormProjectWizard() = default;

int TFormProjectWizard::ShowWizard(bool newProjectPage) {
  // The flag is set before exec() because showEvent runs inside exec() and would otherwise switch
  // back to the start tab; NewProjectClicked has already moved to tab 1 and cleared the name.
  openOnConfiguration_ = newProjectPage;
  if (newProjectPage) NewProjectClicked();
  return exec();
}

void TFormProjectWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The recent list is re-read every time the dialog is shown, so entries added or removed since
  // the last showing appear.
  LoadRecentProjects();
  // The flag is consumed once, so a later showing of the same dialog opens on the start tab.
  if (openOnConfiguration_) {
    openOnConfiguration_ = false;
  } else {
    ShowStartPage();
  }
}

void TFormProjectWizard::ShowStartPage() { pages_->setCurrentIndex(0); }

// The parent folder under which the folder preview and example copies are placed, as
// NewProjectBuilder derives it from the project manager.
QString TFormProjectWizard::ProjectsFolder() const { return NewProjectBuilder::ProjectsFolder(project_); }

// --- lists -----------------------------------------------------------------------

void TFormProjectWizard::LoadRecentProjects() {
  recents_->clear();
  for (const TRecentProjectInfo& entry : LoadRecentList(configFolder_)) {
    // Each row is "name|folder|relative time", the order OpenRecentEntry splits again.
    recents_->addItem(entry.Name + QLatin1Char('|') + entry.Path + QLatin1Char('|') + RelativeTimeText(entry.Timestamp));
  }
}

void TFormProjectWizard::LoadExampleProjects() {
  examples_->clear();
  bool exists = false;
  const std::vector<ExampleProject> examples = builder_.ExampleProjects(&exists);
  if (!exists) {
    // The placeholder's third field is a single space, which trims to empty, so double-clicking it
    // makes CreateFromExampleEntry return without prompting.
    examples_->addItem(QStringLiteral("Examples directory not found| | |"));
    return;
  }
  for (const ExampleProject& example : examples) {
    // Each row is "title|description|folder", the order CreateFromExampleEntry reads back.
    examples_->addItem(example.title + QLatin1Char('|') + example.description + QLatin1Char('|') + example.folder);
  }
}

void TFormProjectWizard::LoadLicenses() {
  licenses_->clear();
  QString reason;
  const QStringList names = builder_.LicenseNames(&reason);
  // With no licences the checkbox is unchecked, disabled and relabelled with builder_'s reason, so
  // FinishClicked never asks for a licence.
  if (names.isEmpty()) {
    license_->setChecked(false);
    license_->setEnabled(false);
    license_->setText(reason);
    license_->setToolTip(reason);
    licenses_->setEnabled(false);
    return;
  }
  licenses_->addItems(names);
  // Preselects "MIT" when listed; otherwise indexOf gives -1, which max turns into 0, the first
  // licence.
  licenses_->setCurrentIndex(std::max<int>(0, static_cast<int>(names.indexOf(QStringLiteral("MIT")))));
  license_->setEnabled(true);
  licenses_->setEnabled(license_->isChecked());
}

void TFormProjectWizard::OpenRecentEntry() {
  QListWidgetItem* item = recents_->currentItem();
  if (item == nullptr) return;
  const QStringList fields = item->text().split(QLatin1Char('|'));
  if (fields.size() < 2) return;
  const QString folder = fields[1];
  const QString name = fields[0];
  // The project file is expected at folder/name.zpr, e.g. folder "/home/u/Blink" and name "Blink"
  // give "/home/u/Blink/Blink.zpr".
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".zpr");
  if (QFileInfo::exists(path)) {
    // The project manager is set directly and the dialog accepted, so the caller opens the project
    // it now names.
    project_.ProjectDir = folder;
    project_.ProjectName = name;
    accept();
    return;
  }
  GetPrompter().message(MessageKind::Warning, kCaption,
                        QStringLiteral("Could not open the project.\n\nFile \"%1\" was not found.\n"
                                       "The project may have been moved, renamed, or deleted.")
                            .arg(path));
  // Declining keeps the stale entry in both the recent file and the list.
  if (GetPrompter().confirm(kCaption, QStringLiteral("¿Do you want to remove this entry from the recent projects list?"))) {
    RemoveRecentProject(folder, configFolder_);
    // takeItem hands ownership of the item back, so it is deleted here.
    delete recents_->takeItem(recents_->row(item));
  }
}

void TFormProjectWizard::CreateFromExampleEntry() {
  QListWidgetItem* item = examples_->currentItem();
  if (item == nullptr) return;
  const QStringList fields = item->text().split(QLatin1Char('|'));
  // Rows without a folder field, such as the placeholder, do nothing.
  if (fields.size() < 3 || fields[2].trimmed().isEmpty()) return;
  const QString title = fields[0].trimmed();
  const QString description = fields[1].trimmed();
  const QString exampleFolder = fields[2].trimmed();
  // The example's title is offered as the default name; a cancelled prompt gives no value and
  // nothing happens.
  std::optional<QString> name = GetPrompter().inputText(QStringLiteral("Create Project from Example"),
                                                        QStringLiteral("Name for the new project:"), title);
  if (!name) return;
  if (!NewProjectBuilder::IsValidProjectName(*name)) {
    GetPrompter().message(MessageKind::Warning, kCaption, QStringLiteral("The project name is not valid."));
    return;
  }
  // The copy always goes under ProjectsFolder(), ignoring the configuration tab's folder field,
  // while that tab's Git checkbox is honoured.
  const QString folder = ProjectsFolder() + QLatin1Char('/') + *name;
  if (builder_.CreateFromExample(project_, *name, folder, description, exampleFolder, git_->isChecked())) accept();
}

// --- configuration page ---------------------------------------------------------------

void TFormProjectWizard::NewProjectClicked() {
  // Switching to tab 1 fires currentChanged, which updates Finish; clearing the name and then the
  // preview leave the folder field empty.
  pages_->setCurrentIndex(1);
  name_->clear();
  UpdateDirectoryPreview();
}

void TFormProjectWizard::ProjectNameChanged() {
  // A valid name turns white and rewrites the folder preview under ProjectsFolder(), replacing a
  // folder picked with Browse; an invalid name turns red and leaves the folder field as it was.
  if (NewProjectBuilder::IsValidProjectName(name_->text())) {
    name_->setStyleSheet(QStringLiteral("QLineEdit { color: #FFFFFF; }"));
    UpdateDirectoryPreview();
  } else {
    name_->setStyleSheet(QStringLiteral("QLineEdit { color: #FF0000; }"));
  }
  UpdateFinishButton();
}

void TFormProjectWizard::UpdateDirectoryPreview() {
  const QString name = name_->text().trimmed();
  // An empty or all-space name gives an empty folder, which ValidateInputs rejects.
  folder_->setText(name.isEmpty() ? QString() : ProjectsFolder() + QLatin1Char('/') + name);
}

void TFormProjectWizard::BrowseClicked() {
  const QString chosen = GetPrompter().chooseFolder(QStringLiteral("Project folder"), ProjectsFolder());
  if (!chosen.isEmpty()) {
    QString folder = chosen;
    // The slash is added only when missing, e.g. "/home/u/work" with name "Demo" gives
    // "/home/u/work/Demo"; a cancelled chooser leaves the field unchanged.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    folder_->setText(folder + name_->text().trimmed());
  }
  UpdateFinishButton();
}

bool TFormProjectWizard::ValidateInputs() const {
  const QString folder = folder_->text().trimmed();
  if (!NewProjectBuilder::IsValidProjectName(name_->text().trimmed()) || folder.isEmpty()) return false;
  const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
  // Only the parent must exist: "/home/u/work/Demo" passes when "/home/u/work" is a directory,
  // while "Demo" (no slash) and "/Demo" (slash at 0) fail.
  return slash > 0 && QFileInfo(folder.left(slash)).isDir();
}

void TFormProjectWizard::UpdateFinishButton() { finish_->setEnabled(pages_->currentIndex() == 1 && ValidateInputs()); }

void TFormProjectWizard::FinishClicked() {
  // The check is repeated at click time because the parent folder is tested on disk.
  if (!ValidateInputs()) {
    GetPrompter().message(MessageKind::Warning, kCaption,
                          QStringLiteral("Please check the project name and directory. Something is not right."));
    return;
  }
  NewProjectSettings settings;
  settings.name = name_->text().trimmed();
  settings.folder = folder_->text().trimmed();
  settings.author = author_->text();
  settings.version = version_->text();
  settings.description = description_->toPlainText();
  settings.createGitRepository = git_->isChecked();
  settings.createReadme = readme_->isChecked();
  // A licence is requested only if its box is both checked and enabled; licenseName is filled even
  // when it goes unused.
  settings.createLicense = license_->isChecked() && license_->isEnabled();
  settings.licenseName = licenses_->currentText();
  if (builder_.CreateProject(project_, settings)) {
    accept();
  } else if (!builder_.WasCancelled()) {
    GetPrompter().message(MessageKind::Error, kCaption,
                          QStringLiteral("Project creation failed. Please check the console for more details."));
  }
}

void TFormProjectWizard::CancelClicked() {
  // Confirmation is asked only when a project is already loaded; answering no keeps the dialog
  // open, otherwise it closes through reject().
  if (project_.HasProject() && !GetPrompter().confirm(kCaption, QStringLiteral("Cancel project creation?"))) return;
  reject();
}
