// The window, its tabs and their song files. Playback and keys are in
// music_editor_form_playback.cpp, the instruments panel in
// music_editor_form_instruments.cpp.
#include "ide/music/views/music_editor_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ide/icons/icons.h"
#include "ide/music/core/tracker/note_keys.h"
#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tab_files.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/core/tracker/tracker_rows.h"
#include "ide/music/views/instrument_grid_view.h"
#include "ide/music/views/music_status_bar.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/tracker_models.h"
#include "ide/music/views/virtual_keyboard.h"
#include "ide/shell/core/prompter.h"
#include "ide/widgets/flow_layout.h"
#include "ide/widgets/scrolling_area.h"

namespace {

// Used as the window title.
const QString kCaption = QStringLiteral("Music Editor");
// The state of a song with changes not yet saved.
constexpr unsigned kModifiedColor = 0xFFCC66;

// An empty caption makes the button icon-only, and an empty icon name leaves no icon. The button
// is added to the given layout and returned so the caller can connect it.
QToolButton* MakeButton(QWidget* parent, QLayout* layout, const char* name, const QString& caption, const QString& icon,
                        const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(caption);
  if (!icon.isEmpty()) button->setIcon(ZorvIcon(icon));
  button->setIconSize(QSize(24, 24));
  // A button with neither caption nor icon, such as Pause here, shows nothing until something else
  // sets its look.
  button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  layout->addWidget(button);
  return button;
}

// The grid and its header (the mute and solo buttons).
void RepaintWithHeader(TTrackerGridView& grid) {
  // The header is repainted as well as the body, because the mute and solo marks are drawn there.
  grid.Header()->viewport()->update();
  grid.viewport()->update();
}

void AddSeparator(QWidget* parent, QLayout* layout, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(QFrame::VLine);
  line->setFixedHeight(32);
  line->setStyleSheet(QStringLiteral("color: #4A4A4A;"));
  layout->addWidget(line);
}

// The range is set at creation, so later setValue calls clamp the model values into it.
QSpinBox* SettingSpin(QWidget* parent, int minimum, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(minimum, maximum);
  return spin;
}

// A part of the side panel under a title that folds it away.
void AddFoldingPart(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& title, QWidget* part, bool open) {
  // The button's checked state drives both the part's visibility and the arrow. The starting state
  // is set before connecting, so the initial setup emits nothing.
  auto* fold = new QToolButton(parent);
  fold->setObjectName(QLatin1String(name));
  fold->setText(title);
  fold->setCheckable(true);
  fold->setChecked(open);
  fold->setAutoRaise(true);
  fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fold->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  fold->setToolTip(QStringLiteral("Fold or unfold ") + title.toLower());
  fold->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fold->setStyleSheet(QStringLiteral("QToolButton { color: #FFCC66; font-weight: bold; border: none; padding: 3px 0; }"));
  part->setVisible(open);
  // The connection's context object is the part, so it ends when the part is destroyed.
  QObject::connect(fold, &QToolButton::toggled, part, [fold, part](bool on) {
    fold->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    part->setVisible(on);
  });
  layout->addWidget(fold);
  layout->addWidget(part);
}

// The grid over the keyboard; says when its size changes.
class TTrackAreaWidget : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> OnResized;

 protected:
  // The base handler runs first, so the new size is in place when OnResized reads height().
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (OnResized) OnResized();
  }
};

}  // namespace

// guardReport_ shows whatever RunGuarded reports as failure-coloured validation text. It is built
// before the controls, whose handlers capture it.
TFormMusicEditor::TFormMusicEditor(TProjectManager& project, ExplorerLookup explorer, SampleRateSource sampleRate,
                                   TMusicPreview& output, QWidget* parent)
    : QWidget(parent),
      explorer_(std::move(explorer)),
      guardReport_([this](const QString& text) { SetValidationText(text, kFailureColor); }),
      documents_(project),
      transport_(output, std::move(sampleRate), *this) {
  setObjectName(QStringLiteral("FormMusicEditor"));
  setWindowTitle(kCaption);
  resize(1373, 800);
  // The controls must exist before the Update calls below, which find their buttons by object
  // name.
  buildControls();
  connect(&transport_.PreviewTimer(), &QTimer::timeout, this,
          [this] { RunGuarded([this] { PreviewTimerTick(); }, guardReport_); });
  // The input octave starts equal to the piano view spin's initial value of 3.
  noteEntry_.SetInputOctave(octaveEdit_->value());
  UpdatePauseButton(true);
  UpdateRecordButton();
  UpdateSaveButton();
  RefreshKeyLabels();
  // Both commands start empty, so their buttons start disabled until the owner sets them.
  SetInstrumentDialog(nullptr);
  SetMidiImportCommand(nullptr);
  // The form registers as an observer only after all controls exist; the destructor removes it
  // first.
  documents_.AddObserver(this);
  // The window sees keys before the focused control.
  qApp->installEventFilter(this);
}

// The observer and the event filter are removed before anything is torn down, so no document
// callback or key event reaches a half-destroyed form.
TFormMusicEditor::~TFormMusicEditor() {
  documents_.RemoveObserver(this);
  qApp->removeEventFilter(this);
  // The pages go with the tab widget, the tab states after them; the
  // transport, destroyed next, stops the output and forgets the player.
  if (pageControl_ != nullptr) {
    while (pageControl_->count() > 0) delete pageControl_->widget(0);
  }
  // The page widgets hold lambdas with raw pointers to tab data. Deleting the pages first means
  // none of them can run after the tab data is freed.
  tabs_.clear();
}

void TFormMusicEditor::buildControls() {
  setStyleSheet(QStringLiteral("TFormMusicEditor { background: #2D2D2D; }"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* pnMain = new QWidget(this);
  pnMain->setObjectName(QStringLiteral("pnMain"));
  pnMain->setAutoFillBackground(true);
  QPalette palette = pnMain->palette();
  palette.setColor(QPalette::Window, QColor(0x21, 0x1E, 0x28));
  pnMain->setPalette(palette);
  outer->addWidget(pnMain);
  auto* main = new QVBoxLayout(pnMain);
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);

  auto* top = new QWidget(pnMain);
  top->setObjectName(QStringLiteral("TopPanel"));
  // The buttons wrap onto more rows (40 pixels for one) rather than widen the
  // window; at 1366 pixels across, with the explorer beside, they take one.
  auto* bar = new FlowLayout(top, 2, 2);
  bar->setContentsMargins(4, 2, 4, 2);
  bar->setMinimumRowHeight(36);
  // Each toolbar click runs its handler inside RunGuarded with guardReport_, so a thrown exception
  // becomes validation text instead of leaving the slot.
  auto action = [this](QToolButton* button, void (TFormMusicEditor::*handler)()) {
    connect(button, &QToolButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }, guardReport_); });
  };
  action(MakeButton(top, bar, "btnNewMusic", QStringLiteral("New"), QStringLiteral("new"), QStringLiteral("Create new music")),
         &TFormMusicEditor::btnNewMusicClick);
  action(MakeButton(top, bar, "FBtnImportMidi", QStringLiteral("MIDI"), QStringLiteral("music"),
                    QStringLiteral("Import MIDI into active music")),
         &TFormMusicEditor::btnImportMidiClick);
  action(MakeButton(top, bar, "btnValidate", QStringLiteral("Validate"), QStringLiteral("compile"),
                    QStringLiteral("Validate and compile preview (F9)")),
         &TFormMusicEditor::btnValidateClick);
  action(MakeButton(top, bar, "btnSave", QStringLiteral("Save"), QStringLiteral("save"), QStringLiteral("Save .zms file (Ctrl+S)")),
         &TFormMusicEditor::btnSaveClick);
  action(MakeButton(top, bar, "btnCloseMusicTab", QStringLiteral("Close Tab"), QStringLiteral("close-project"),
                    QStringLiteral("Close active music tab")),
         &TFormMusicEditor::btnCloseMusicTabClick);
  AddSeparator(top, bar, "SepFile");
  action(MakeButton(top, bar, "btnPlay", QString(), QStringLiteral("run"), QLatin1String(kPlayHint)),
         &TFormMusicEditor::btnPlayClick);
  action(MakeButton(top, bar, "btnPause", QString(), QString(), QStringLiteral("Pause / Resume preview (F6)")),
         &TFormMusicEditor::btnPauseClick);
  action(MakeButton(top, bar, "btnStop", QString(), QStringLiteral("stop"), QStringLiteral("Stop preview (F8)")),
         &TFormMusicEditor::btnStopClick);
  // The record button is built separately so it can be made checkable. UpdateRecordButton finds it
  // later by name to set its check and tooltip.
  QToolButton* record = MakeButton(top, bar, "btnKeyboardRecord", QStringLiteral("REC"), QStringLiteral("breakpoint"),
                                   QStringLiteral("Preview only: keyboard does not write notes"));
  record->setCheckable(true);
  action(record, &TFormMusicEditor::KeyboardWriteButtonClick);
  AddSeparator(top, bar, "SepTransport");
  action(MakeButton(top, bar, "btnInsertRow", QString(), QStringLiteral("add"), QStringLiteral("Insert row below current (Ins)")),
         &TFormMusicEditor::btnInsertRowClick);
  action(MakeButton(top, bar, "btnDeleteRow", QString(), QStringLiteral("delete"), QStringLiteral("Delete selected row (Shift+Del)")),
         &TFormMusicEditor::btnDeleteRowClick);
  action(MakeButton(top, bar, "btnDuplicateRow", QString(), QStringLiteral("file"),
                    QStringLiteral("Duplicate selected row(s) (Ctrl+D)")),
         &TFormMusicEditor::btnDuplicateRowClick);
  AddSeparator(top, bar, "SepRow");
  action(MakeButton(top, bar, "btnTransposeUp", QStringLiteral("Pitch +"), QString(),
                    QStringLiteral("Transpose selection +1 semitone (Shift+Up)")),
         &TFormMusicEditor::btnTransposeUpClick);
  action(MakeButton(top, bar, "btnTransposeDown", QStringLiteral("Pitch -"), QString(),
                    QStringLiteral("Transpose selection -1 semitone (Shift+Down)")),
         &TFormMusicEditor::btnTransposeDownClick);
  action(MakeButton(top, bar, "btnOctaveUp", QStringLiteral("+12"), QString(),
                    QStringLiteral("Transpose selected tracker notes +12 semitones (Shift+PgUp)")),
         &TFormMusicEditor::btnOctaveUpClick);
  action(MakeButton(top, bar, "btnOctaveDown", QStringLiteral("-12"), QString(),
                    QStringLiteral("Transpose selected tracker notes -12 semitones (Shift+PgDn)")),
         &TFormMusicEditor::btnOctaveDownClick);
  // The label and its box wrap as one.
  auto* octaveBox = new QWidget(top);
  octaveBox->setObjectName(QStringLiteral("OctaveBox"));
  auto* octaveRow = new QHBoxLayout(octaveBox);
  octaveRow->setContentsMargins(4, 0, 0, 0);
  octaveRow->setSpacing(4);
  auto* octaveLabel = new QLabel(QStringLiteral("Piano"), octaveBox);
  octaveLabel->setObjectName(QStringLiteral("lblOctave"));
  octaveLabel->setStyleSheet(QStringLiteral("color: #FFCC66; font-weight: bold;"));
  octaveRow->addWidget(octaveLabel);
  octaveEdit_ = new QSpinBox(octaveBox);
  octaveEdit_->setObjectName(QStringLiteral("OctaveEdit"));
  // The piano view covers 0 to 3 and starts at the top. Changing it moves every tab's keyboard,
  // not only the active one's.
  octaveEdit_->setRange(0, 3);
  octaveEdit_->setValue(3);
  octaveEdit_->setToolTip(QStringLiteral("Visible piano range. Use Ctrl+Left/Ctrl+Right to move it"));
  connect(octaveEdit_, &QSpinBox::valueChanged, this, [this](int) {
    RunGuarded([this] {
      for (auto& tab : tabs_) tab->Keyboard->SetRangeStart(octaveEdit_->value());
      UpdateStatus();
    }, guardReport_);
  });
  octaveRow->addWidget(octaveEdit_);
  bar->addWidget(octaveBox);
  main->addWidget(top);

  // currentChanged is connected before any tab is added, so PageControlChange also runs when the
  // first page arrives.
  pageControl_ = new QTabWidget(pnMain);
  pageControl_->setObjectName(QStringLiteral("PageControl1"));
  pageControl_->setDocumentMode(true);
  pageControl_->setCornerWidget(buildPanelToggles(pageControl_), Qt::TopRightCorner);
  connect(pageControl_, &QTabWidget::currentChanged, this, [this](int) { RunGuarded([this] { PageControlChange(); }, guardReport_); });
  // A tab scrolls as a whole when the window is smaller than its panels;
  // the toolbar above stays in view.
  QScrollArea* pages = NewScrollingArea(pageControl_, pnMain);
  pages->setObjectName(QStringLiteral("PageScroll"));
  main->addWidget(pages, 1);

  // The status bar pulls its content from this lambda. SetStatusText and SetValidationText only
  // store the text and request a repaint.
  statusBar_ = new TMusicStatusBar(
      [this] {
        TStatusBarContent content;
        content.Status = statusText_;
        content.Validation = validationText_;
        content.ValidationColor = validationColor_;
        for (size_t i = 0; i < content.Levels.size(); i++) content.Levels[i] = transport_.Slot().Levels()[i];
        return content;
      },
      pnMain);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  main->addWidget(statusBar_);
}

// Looks the button up by the object name given in buildControls; a misspelt name yields null.
QToolButton* TFormMusicEditor::Button(const QString& objectName) const { return findChild<QToolButton*>(objectName); }

void TFormMusicEditor::SetStatusText(const QString& text) {
  statusText_ = text;
  statusBar_->update();
}

void TFormMusicEditor::SetValidationText(const QString& text, unsigned color) {
  validationText_ = text;
  validationColor_ = color;
  statusBar_->update();
}

// Accepting the event but only hiding the window keeps the form and its tabs alive for the next
// time it is shown.
void TFormMusicEditor::closeEvent(QCloseEvent* event) {
  // Only hidden: the tabs, their history and a running preview stay.
  event->accept();
  hide();
}

// ---- Tabs ----

TMusicEditorTabData* TFormMusicEditor::TabAt(int index) const {
  // Any index outside 0 to TabCount()-1, including a negative one, gives null.
  return index >= 0 && index < TabCount() ? tabs_[static_cast<size_t>(index)].get() : nullptr;
}

// A linear search over the tabs. OpenMusicNode reuses an existing tab, so at most one tab matches
// a node.
TMusicEditorTabData* TFormMusicEditor::TabOfNode(int32_t nodeId) const {
  for (const auto& tab : tabs_) {
    if (tab->NodeId == nodeId) return tab.get();
  }
  return nullptr;
}

// With no pages, currentWidget is null and the check on page keeps a null Sheet from matching.
TMusicEditorTabData* TFormMusicEditor::ActiveTabData() const {
  QWidget* page = pageControl_->currentWidget();
  for (const auto& tab : tabs_) {
    if (tab->Sheet == page && page != nullptr) return tab.get();
  }
  return nullptr;
}

bool TFormMusicEditor::IsMusicNodeOpen(int32_t nodeId) const { return TabOfNode(nodeId) != nullptr; }

void TFormMusicEditor::ActivateMusicNode(int32_t nodeId) {
  if (TMusicEditorTabData* tab = TabOfNode(nodeId)) activate(*tab);
}

// The buttons are updated here too, because setCurrentWidget emits currentChanged only when the
// current page actually changes.
void TFormMusicEditor::activate(TMusicEditorTabData& tab) {
  pageControl_->setCurrentWidget(tab.Sheet);
  UpdateRecordButton();
  UpdateSaveButton();
}

// A node already open is only brought to the front. A node the document list cannot open leaves
// the form unchanged.
void TFormMusicEditor::OpenMusicNode(int32_t nodeId) {
  if (TMusicEditorTabData* open = TabOfNode(nodeId)) {
    activate(*open);
    return;
  }
  TSongDocument* document = documents_.OpenMusicNode(nodeId);
  if (document == nullptr) return;
  // Models and settings are filled before activation; the validation label comes after it, since
  // UpdateValidationLabel writes text only for the active tab.
  TMusicEditorTabData& tab = createTab(*document);
  SyncTab(tab);
  RefreshKeyboardInstruments(tab);
  updateTabCaption(tab);
  activate(tab);
  RefreshKeyLabels();
  UpdateValidationLabel(tab);
  UpdateStatus();
}

// Updating is held true while the widgets are built, so their value and data signals return early
// in settingChanged and gridEdited. At the end the flag goes back to its previous value rather
// than to false, so a caller that already set it keeps it.
TMusicEditorTabData& TFormMusicEditor::createTab(TSongDocument& document) {
  auto owned = std::make_unique<TMusicEditorTabData>(document);
  TMusicEditorTabData& tab = *owned;
  const bool updating = tab.Tab.Updating;
  tab.Tab.Updating = true;

  // The side panel (song settings, instruments) beside the grid, the keyboard
  // under it; the grid takes the rest.
  tab.Sheet = new QWidget();
  tab.Sheet->setObjectName(QStringLiteral("MusicTab%1").arg(tab.NodeId));
  auto* row = new QHBoxLayout(tab.Sheet);
  row->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, tab.Sheet);
  split->setObjectName(QStringLiteral("PageSplitter"));
  split->setChildrenCollapsible(false);
  split->setHandleWidth(4);
  row->addWidget(split);
  tab.SidePanel = buildSidePanel(tab);
  tab.SidePanel->setVisible(sidePanelShown_);
  split->addWidget(tab.SidePanel);
  auto* area = new TTrackAreaWidget(split);
  area->setObjectName(QStringLiteral("TrackArea"));
  tab.TrackArea = area;
  auto* right = new QVBoxLayout(area);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  // The model is parented to the page, so deleting the page in removeTab also frees the model.
  tab.TrackerModel = new TTrackerGridModel(tab.Tab, tab.Sheet);
  tab.TrackerGrid = new TTrackerGridView(tab.Tab, *tab.TrackerModel, area);
  tab.TrackerGrid->setObjectName(QStringLiteral("TrackerGrid"));
  right->addWidget(tab.TrackerGrid, 1);
  tab.KeyboardPanel = buildKeyboardPanel(tab, area);
  right->addWidget(tab.KeyboardPanel);
  split->addWidget(area);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  // The tab data is heap-owned through unique_ptr, so this address stays valid when tabs_ grows
  // and reallocates.
  TMusicEditorTabData* raw = &tab;
  area->OnResized = [this, raw] { fitKeyboard(*raw); };
  connectGrid(tab);

  // The tab is stored before addTab. On an empty tab widget, addTab makes the page current and
  // emits currentChanged, and PageControlChange must then find the tab through ActiveTabData.
  tabs_.push_back(std::move(owned));
  pageControl_->addTab(tab.Sheet, tab.Document.Name());
  tab.Tab.Updating = updating;
  return tab;
}

QWidget* TFormMusicEditor::buildSidePanel(TMusicEditorTabData& tab) {
  auto* column = new QWidget();
  column->setObjectName(QStringLiteral("SidePanelContent"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(6, 2, 6, 6);
  layout->setSpacing(2);

  auto* settings = new QWidget(column);
  settings->setObjectName(QStringLiteral("SongSettings"));
  auto* box = new QGridLayout(settings);
  box->setContentsMargins(4, 0, 0, 4);
  box->setVerticalSpacing(3);
  // Tempo spans 1 to 255, volume 0 to 255, row ticks 1 to 65535 and loop row 0 to 65535. SyncTab's
  // setValue clamps model values into these ranges.
  tab.TempoEdit = SettingSpin(settings, 1, 255);
  tab.VolumeEdit = SettingSpin(settings, 0, 255);
  tab.RowTicksEdit = SettingSpin(settings, 1, 65535);
  tab.LoopCheck = new QCheckBox(QStringLiteral("enabled"), settings);
  tab.LoopRowEdit = SettingSpin(settings, 0, 65535);
  tab.TempoEdit->setObjectName(QStringLiteral("TempoEdit"));
  tab.VolumeEdit->setObjectName(QStringLiteral("VolumeEdit"));
  tab.RowTicksEdit->setObjectName(QStringLiteral("RowTicksEdit"));
  tab.LoopCheck->setObjectName(QStringLiteral("LoopCheck"));
  tab.LoopRowEdit->setObjectName(QStringLiteral("LoopRowEdit"));
  const QList<QPair<QString, QWidget*>> rows = {{QStringLiteral("Tempo (ms)"), tab.TempoEdit},
                                                {QStringLiteral("Volume"), tab.VolumeEdit},
                                                {QStringLiteral("Row ticks"), tab.RowTicksEdit},
                                                {QStringLiteral("Loop song"), tab.LoopCheck},
                                                {QStringLiteral("Loop row"), tab.LoopRowEdit}};
  for (int i = 0; i < rows.size(); i++) {
    box->addWidget(new QLabel(rows[i].first, settings), i, 0);
    box->addWidget(rows[i].second, i, 1);
  }
  TMusicEditorTabData* raw = &tab;
  // Any one setting change writes all five values back through settingChanged.
  for (QSpinBox* spin : {tab.TempoEdit, tab.VolumeEdit, tab.RowTicksEdit, tab.LoopRowEdit}) {
    connect(spin, &QSpinBox::valueChanged, this, [this, raw](int) { RunGuarded([this, raw] { settingChanged(*raw); }, guardReport_); });
  }
  connect(tab.LoopCheck, &QCheckBox::toggled, this, [this, raw](bool) { RunGuarded([this, raw] { settingChanged(*raw); }, guardReport_); });
  auto* copyMs = new QPushButton(QStringLiteral("Copy ms (seekMusic)"), settings);
  copyMs->setObjectName(QStringLiteral("CopyMsButton"));
  copyMs->setToolTip(QStringLiteral("Copy the cursor row start time (ms) for Sound.seekMusic()"));
  connect(copyMs, &QPushButton::clicked, this, [this] { RunGuarded([this] { CopyMsClick(); }, guardReport_); });
  // The copy button spans both columns on the row after the last setting, row 5.
  box->addWidget(copyMs, rows.size(), 0, 1, 2);
  AddFoldingPart(column, layout, "SongSettingsTitle", QStringLiteral("SONG SETTINGS"), settings, true);

  AddFoldingPart(column, layout, "InstrumentsTitle", QStringLiteral("INSTRUMENTS"), buildInstrumentsPanel(tab, column), true);

  // Windows line ends are turned into plain newlines so the word-wrapped label does not show stray
  // carriage returns.
  auto* shortcuts = new QLabel(QString::fromStdString(ShortcutSummaryText()).replace(QLatin1String("\r\n"), QLatin1String("\n")), column);
  shortcuts->setObjectName(QStringLiteral("ShortcutSummary"));
  shortcuts->setWordWrap(true);
  shortcuts->setStyleSheet(QStringLiteral("color: #B5C8DA; font-family: 'DejaVu Sans Mono'; font-size: 8pt;"));
  AddFoldingPart(column, layout, "ShortcutsTitle", QStringLiteral("HELP"), shortcuts, false);
  layout->addStretch(1);

  column->setStyleSheet(QStringLiteral("QWidget#SidePanelContent { background: #1F2A38; } QLabel { color: #E8E8E8; }"));
  QScrollArea* side = NewScrollingColumn(column);
  side->setObjectName(QStringLiteral("SidePanel"));
  return side;
}

QWidget* TFormMusicEditor::buildKeyboardPanel(TMusicEditorTabData& tab, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("KeyboardPanel"));
  // fitKeyboard subtracts this same fixed height when it decides whether the keyboard fits.
  panel->setFixedHeight(kKeyboardPanelHeight);
  panel->setStyleSheet(QStringLiteral("QWidget#KeyboardPanel { background: #1F2A38; }"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 2, 6, 4);
  layout->setSpacing(2);
  auto* bar = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("KEYBOARD"), panel);
  title->setStyleSheet(QStringLiteral("color: #FFCC66; font-weight: bold;"));
  bar->addWidget(title);
  auto* lower = new QPushButton(QStringLiteral("<"), panel);
  lower->setToolTip(QStringLiteral("Show lower keyboard range"));
  auto* higher = new QPushButton(QStringLiteral(">"), panel);
  higher->setToolTip(QStringLiteral("Show higher keyboard range"));
  for (QPushButton* button : {lower, higher}) button->setFixedWidth(28);
  // These buttons move the shared piano view by one. SetPianoView clamps to the spin's range, and
  // the spin's valueChanged spreads the change to every tab.
  connect(lower, &QPushButton::clicked, this, [this] { RunGuarded([this] { SetPianoView(PianoView() - 1); }, guardReport_); });
  connect(higher, &QPushButton::clicked, this, [this] { RunGuarded([this] { SetPianoView(PianoView() + 1); }, guardReport_); });
  bar->addWidget(lower);
  bar->addWidget(higher);
  tab.KeyboardInstrumentCombo = new QComboBox(panel);
  tab.KeyboardInstrumentCombo->setObjectName(QStringLiteral("KeyboardInstrumentCombo"));
  tab.KeyboardInstrumentCombo->setToolTip(QStringLiteral("Instrument used by the keyboard preview"));
  tab.KeyboardInstrumentCombo->setMinimumWidth(180);
  bar->addWidget(tab.KeyboardInstrumentCombo);
  bar->addStretch(1);
  layout->addLayout(bar);
  tab.Keyboard = new TVirtualKeyboardCtrl(panel);
  tab.Keyboard->setObjectName(QStringLiteral("Keyboard"));
  // A new tab's keyboard starts at the current piano view.
  tab.Keyboard->SetRangeStart(octaveEdit_->value());
  tab.Keyboard->OnNote = [this](int note) { RunGuarded([this, note] { KeyboardPlayNote(note); }, guardReport_); };
  layout->addWidget(tab.Keyboard, 1);
  return panel;
}

QWidget* TFormMusicEditor::buildPanelToggles(QWidget* parent) {
  auto* toggles = new QWidget(parent);
  toggles->setObjectName(QStringLiteral("PanelToggles"));
  auto* row = new QHBoxLayout(toggles);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(2);
  // Capturing by reference is enough because the lambda is only used during this call.
  auto toggle = [&](const char* name, const QString& caption, const QString& hint) {
    auto* button = new QToolButton(toggles);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    row->addWidget(button);
    return button;
  };
  sidePanelToggle_ = toggle("btnSidePanel", QStringLiteral("Side panel"),
                            QStringLiteral("Show or hide the song settings and instruments beside the tracker"));
  sidePanelToggle_->setChecked(sidePanelShown_);
  // clicked fires only for a user's click. A setChecked from fitKeyboard therefore never changes
  // sidePanelShown_ or keyboardChoice_.
  connect(sidePanelToggle_, &QToolButton::clicked, this, [this](bool on) {
    sidePanelShown_ = on;
    for (const auto& tab : tabs_) tab->SidePanel->setVisible(on);
  });
  keyboardToggle_ = toggle("btnKeyboardPanel", QStringLiteral("Keyboard"),
                           QStringLiteral("Show or hide the keyboard under the tracker (shown by itself while the "
                                          "tracker keeps 8 rows above it)"));
  connect(keyboardToggle_, &QToolButton::clicked, this, [this](bool on) {
    // Once the user clicks, keyboardChoice_ holds a value, and that choice replaces the automatic
    // fit in every tab from then on.
    keyboardChoice_ = on;
    for (const auto& tab : tabs_) fitKeyboard(*tab);
  });
  return toggles;
}

// With no user choice, the keyboard shows only when the area left after the keyboard panel still
// holds kTrackerRowsKept tracker rows.
void TFormMusicEditor::fitKeyboard(TMusicEditorTabData& tab) {
  const int room = tab.TrackArea->height() - kKeyboardPanelHeight;
  const bool show = keyboardChoice_.value_or(room >= tab.TrackerGrid->HeightForRows(kTrackerRowsKept));
  // setVisible is called only when the state really differs.
  if (tab.KeyboardPanel->isHidden() == show) tab.KeyboardPanel->setVisible(show);
  // The toggle mirrors the active tab only, and setChecked does not feed back through clicked.
  if (&tab == ActiveTabData()) keyboardToggle_->setChecked(show);
}

void TFormMusicEditor::connectGrid(TMusicEditorTabData& tab) {
  TMusicEditorTabData* raw = &tab;
  TTrackerGridView* grid = tab.TrackerGrid;
  grid->PlayRow = [this, raw] {
    const TPreviewSlot& slot = transport_.Slot();
    // -1 means no play marker, when the preview slot plays another tab or nothing at all.
    return slot.IsPlayingTab(&raw->Tab) ? slot.PlayRow() : -1;
  };
  grid->OnCursorMoved = [this, raw] {
    RunGuarded([this, raw] {
      if (raw == ActiveTabData()) UpdateStatus();
    }, guardReport_);
  };
  grid->OnRowNumberClick = [this, raw](int gridRow, bool shift, bool doubleClick) {
    RunGuarded([this, raw, gridRow, shift, doubleClick] { gridMouseRows(*raw, gridRow, shift, doubleClick); }, guardReport_);
  };
  grid->Header()->OnMuteSolo = [this, raw](int group, bool solo) {
    RunGuarded([this, raw, group, solo] { solo ? ToggleSolo(*raw, group) : ToggleMute(*raw, group); }, guardReport_);
  };
  grid->OnKeyDown = [this, raw](int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    bool used = false;
    // If the handler throws, used stays false and the key counts as not handled.
    RunGuarded([&] { used = TrackerGridKeyDown(*raw, key, modifiers, autoRepeat); }, guardReport_);
    return used;
  };
  grid->OnKeyUp = [this, raw](int key, bool) {
    bool used = false;
    RunGuarded([&] { used = NoteKeyUp(*raw, key); }, guardReport_);
    return used;
  };
  // Releasing the held keys on focus loss keeps a note from sounding when its key-up goes to
  // another widget.
  grid->OnFocusLost = [this] { ReleaseHeldKeys(); };
  connect(tab.TrackerModel, &TTrackerGridModel::statusChanged, this, [this](const QString& text) { SetStatusText(text); });
  connect(tab.TrackerModel, &QAbstractItemModel::dataChanged, this, [this, raw] { RunGuarded([this, raw] { gridEdited(*raw); }, guardReport_); });
}

// Edits made while the tab is being built or synced are ignored; SyncTab's reload would otherwise
// mark the tab again.
void TFormMusicEditor::gridEdited(TMusicEditorTabData& tab) {
  if (tab.Tab.Updating) return;
  updateTabCaption(tab);
  UpdateSaveButton();
  UpdateValidationLabel(tab);
  tab.TrackerGrid->viewport()->update();
}

// Updating is set so the setValue calls here do not reach settingChanged and mark the tab
// modified. Like createTab, the previous flag is restored afterwards.
void TFormMusicEditor::SyncTab(TMusicEditorTabData& tab) {
  const bool updating = tab.Tab.Updating;
  tab.Tab.Updating = true;
  const TMusicTabModel& model = tab.Tab.Model;
  tab.TempoEdit->setValue(model.TempoMs());
  tab.VolumeEdit->setValue(model.Volume());
  tab.RowTicksEdit->setValue(model.RowTicks());
  tab.LoopCheck->setChecked(model.Loop());
  tab.LoopRowEdit->setValue(model.LoopRow());
  tab.TrackerModel->reload();
  tab.InstrumentModel->reload();
  tab.TrackerGrid->ShowTabSelection();
  tab.Tab.Updating = updating;
}

// All five settings are written back, not only the one that changed, then the tab is marked
// modified.
void TFormMusicEditor::settingChanged(TMusicEditorTabData& tab) {
  if (tab.Tab.Updating) return;
  TMusicTabModel& model = tab.Tab.Model;
  model.SetTempoMs(tab.TempoEdit->value());
  model.SetVolume(tab.VolumeEdit->value());
  model.SetRowTicks(tab.RowTicksEdit->value());
  model.SetLoop(tab.LoopCheck->isChecked());
  model.SetLoopRow(tab.LoopRowEdit->value());
  MarkModified(tab);
}

// For a page not in the tab widget, indexOf is -1, so only the validation label is refreshed.
// Otherwise "*" follows the name while the tab is modified.
void TFormMusicEditor::updateTabCaption(TMusicEditorTabData& tab) {
  const int index = pageControl_->indexOf(tab.Sheet);
  if (index >= 0) pageControl_->setTabText(index, tab.Document.Name() + (tab.Tab.Modified ? QStringLiteral("*") : QString()));
  // The state at the right of the status bar says the same.
  UpdateValidationLabel(tab);
}

void TFormMusicEditor::PageControlChange() {
  UpdateRecordButton();
  UpdateSaveButton();
  UpdateStatus();
  // With no tab left, the validation text stays as it was and only the buttons and status reset.
  if (TMusicEditorTabData* tab = ActiveTabData()) {
    UpdateValidationLabel(*tab);
    fitKeyboard(*tab);
  }
}

void TFormMusicEditor::RenameMusicNode(int32_t nodeId) {
  documents_.RenameMusicNode(nodeId);
  if (TMusicEditorTabData* tab = TabOfNode(nodeId)) updateTabCaption(*tab);
}

void TFormMusicEditor::removeTab(TMusicEditorTabData& tab) {
  // The player is stopped first if it plays this tab, since tab.Tab is freed below.
  if (transport_.Slot().IsPlayingTab(&tab.Tab)) StopPreviewPlayer();
  // The node id is copied now, because the tab data it comes from is erased before
  // documents_.Close.
  const int32_t nodeId = tab.NodeId;
  const int index = pageControl_->indexOf(tab.Sheet);
  if (index >= 0) pageControl_->removeTab(index);
  // Deleting the page destroys its widgets and the lambdas holding the raw tab pointer, before the
  // tab data itself goes.
  delete tab.Sheet;
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it) {
    if (it->get() == &tab) {
      tabs_.erase(it);
      break;
    }
  }
  // The song goes after the page that showed it.
  documents_.Close(nodeId);
  UpdateRecordButton();
  UpdateSaveButton();
  UpdateStatus();
}

// A node with no tab counts as closed. A refused QueryClose keeps the tab and returns false.
bool TFormMusicEditor::CloseMusicNode(int32_t nodeId) {
  TMusicEditorTabData* tab = TabOfNode(nodeId);
  if (tab == nullptr) return true;
  if (!documents_.QueryClose(tab->Document)) return false;
  removeTab(*tab);
  return true;
}

// The tab is closed without asking, so unsaved changes are dropped.
void TFormMusicEditor::CloseDocument(int32_t nodeId) {
  if (TMusicEditorTabData* tab = TabOfNode(nodeId)) removeTab(*tab);
}

// Each removeTab erases the front tab, so the loop ends when tabs_ is empty.
void TFormMusicEditor::CloseAllDocuments() {
  while (!tabs_.empty()) removeTab(*tabs_.front());
}

bool TFormMusicEditor::QueryCloseAll() { return documents_.QueryCloseAll(); }

bool TFormMusicEditor::HasUnsavedChanges() const { return documents_.HasUnsavedChanges(); }

bool TFormMusicEditor::SaveDocument(int32_t nodeId) { return documents_.SaveNode(nodeId); }

bool TFormMusicEditor::SaveAllModified() {
  QStringList notSaved;
  const bool all = documents_.SaveAll(&notSaved);
  // Each unsaved name replaces the status text, so only the last one stays visible.
  for (const QString& name : notSaved) SetStatusText(QString::fromStdString(UnreadableNotSavedText(name.toStdString())));
  return all;
}

bool TFormMusicEditor::SaveMusicTab(TMusicEditorTabData& tab) { return documents_.SaveMusicTab(tab.Document); }

void TFormMusicEditor::DocumentSaved(TSongDocument& document) {
  TMusicEditorTabData* tab = TabOfNode(document.NodeId());
  if (tab == nullptr) return;
  // Saved lets UpdateValidationLabel show "● saved" in place of the validation text once the tab
  // is unmodified.
  tab->Saved = true;
  updateTabCaption(*tab);
  if (tab == ActiveTabData()) UpdateSaveButton();
}

// ---- Toolbar: files ----

void TFormMusicEditor::btnNewMusicClick() {
  // An empty lookup and a lookup returning null are both reported the same way.
  ExplorerPort* explorer = explorer_ ? explorer_() : nullptr;
  if (explorer == nullptr) {
    GetPrompter().message(MessageKind::Error, QStringLiteral("New music"), QStringLiteral("The project explorer is not available."));
    return;
  }
  explorer->NewMusicFile();
}

void TFormMusicEditor::btnImportMidiClick() {
  if (midiImport_) midiImport_();
}

// An empty command disables the MIDI button and switches its tooltip. The constructor calls this
// with nullptr, so the button starts disabled.
void TFormMusicEditor::SetMidiImportCommand(std::function<void()> command) {
  midiImport_ = std::move(command);
  QToolButton* button = Button(QStringLiteral("FBtnImportMidi"));
  button->setEnabled(static_cast<bool>(midiImport_));
  button->setToolTip(midiImport_ ? QStringLiteral("Import MIDI into active music")
                                 : QStringLiteral("The MIDI import is not in this build"));
}

void TFormMusicEditor::btnSaveClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  // On failure, the validation text is left as it was.
  if (SaveMusicTab(*tab)) SetValidationText(QStringLiteral("● saved"), kSuccessColor);
}

void TFormMusicEditor::btnValidateClick() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  // After validation, the label is set from the cell errors first, then overridden by the
  // outcome's own text when it has one. A dialog appears only when DialogText is non-empty.
  const TValidateOutcome outcome = ValidateSong(tab->Tab);
  UpdateValidationLabel(*tab);
  if (!outcome.ValidationText.empty()) {
    SetValidationText(QString::fromStdString(outcome.ValidationText), outcome.Ok ? kSuccessColor : kFailureColor);
  }
  if (outcome.Ok) SetStatusText(QString::fromStdString(outcome.StatusText));
  if (!outcome.DialogText.empty()) {
    GetPrompter().message(MessageKind::Error, QLatin1String(kValidateFailedCaption), QString::fromStdString(outcome.DialogText));
  }
}

void TFormMusicEditor::btnCloseMusicTabClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) CloseMusicNode(tab->NodeId);
}

// ---- Marks, validation and status ----

void TFormMusicEditor::MarkModified(TMusicEditorTabData& tab) {
  ::MarkModified(tab.Tab);
  updateTabCaption(tab);
  if (&tab == ActiveTabData()) UpdateSaveButton();
}

void TFormMusicEditor::ValidateAll(TMusicEditorTabData& tab) {
  ::ValidateAll(tab.Tab);
  UpdateValidationLabel(tab);
}

void TFormMusicEditor::UpdateValidationLabel(TMusicEditorTabData& tab) {
  // Cell errors outrank the modified mark, which outranks the saved or valid text. Only the active
  // tab writes the status bar.
  if (&tab == ActiveTabData()) {
    const TValidationText text = ::ValidationText(tab.Tab.CellErrors);
    if (!text.Ok) {
      SetValidationText(QString::fromStdString(text.Text), kFailureColor);
    } else if (tab.Tab.Modified) {
      SetValidationText(QStringLiteral("● modified"), kModifiedColor);
    } else {
      SetValidationText(tab.Saved ? QStringLiteral("● saved") : QString::fromStdString(text.Text), kSuccessColor);
    }
  }
  // Every tab's grid is repainted, so its cell error marks follow the latest validation.
  tab.TrackerGrid->viewport()->update();
}

// The song is put into the tab model first, then the widgets are reloaded, the keyboard's
// instruments refreshed and the song validated.
void TFormMusicEditor::ApplySongJson(TMusicEditorTabData& tab, const MusicJson& song) {
  ApplySongToTab(tab.Tab, song);
  SyncTab(tab);
  RefreshKeyboardInstruments(tab);
  ValidateAll(tab);
}

void TFormMusicEditor::UpdateStatus() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) {
    SetStatusText(QStringLiteral("Ready"));
    return;
  }
  SetStatusText(QString::fromStdString(CursorStatusText(tab->Tab, InputOctave(), PianoView())));
}

void TFormMusicEditor::UpdateSaveButton() {
  TMusicEditorTabData* tab = ActiveTabData();
  QToolButton* save = Button(QStringLiteral("btnSave"));
  // Save is enabled only when there is an active tab and it is modified.
  const bool modified = tab != nullptr && tab->Tab.Modified;
  save->setEnabled(modified);
  save->setText(modified ? QStringLiteral("Save ●") : QStringLiteral("Save"));
  save->setToolTip(modified ? QStringLiteral("Save .zms file (Ctrl+S) - unsaved changes")
                            : QStringLiteral("Save .zms file (Ctrl+S) - no changes"));
}

void TFormMusicEditor::UpdateRecordButton() {
  TMusicEditorTabData* tab = ActiveTabData();
  QToolButton* record = Button(QStringLiteral("btnKeyboardRecord"));
  record->setEnabled(tab != nullptr);
  record->setChecked(tab != nullptr && tab->Tab.StepRecord);
  if (tab == nullptr) {
    record->setToolTip(QStringLiteral("Step record keyboard notes into the tracker"));
  } else {
    record->setToolTip(tab->Tab.StepRecord ? QStringLiteral("Step recording: keyboard writes notes into the tracker")
                                           : QStringLiteral("Preview only: keyboard does not write notes"));
  }
}

void TFormMusicEditor::ToggleMute(TMusicEditorTabData& tab, int channel) {
  // The grid is repainted only when the transport reports that the mute state changed.
  if (transport_.ToggleMute(tab.Tab, channel)) RepaintWithHeader(*tab.TrackerGrid);
}

void TFormMusicEditor::ToggleSolo(TMusicEditorTabData& tab, int channel) {
  if (transport_.ToggleSolo(tab.Tab, channel)) RepaintWithHeader(*tab.TrackerGrid);
}

void TFormMusicEditor::SetInputOctave(int octave) {
  // When noteEntry_ refuses the octave, the labels and status are left unchanged.
  if (!noteEntry_.SetInputOctave(octave)) return;
  RefreshKeyLabels();
  UpdateStatus();
}

void TFormMusicEditor::RefreshKeyLabels() {
  for (const auto& tab : tabs_) {
    // Every keyboard is cleared and relabelled for the current input octave, not only the active
    // one.
    tab->Keyboard->ClearKeyLabels();
    for (const auto& [note, letter] : NoteKeyLabels(InputOctave())) tab->Keyboard->SetKeyLabel(note, QString::fromStdString(letter));
  }
}

int TFormMusicEditor::PianoView() const { return octaveEdit_->value(); }

// Values are clamped to the spin's range, for example -1 gives 0 and 4 gives 3; a value equal to
// the current one emits no change.
void TFormMusicEditor::SetPianoView(int value) { octaveEdit_->setValue(std::clamp(value, octaveEdit_->minimum(), octaveEdit_->maximum())); }

// ---- Grid commands ----

void TFormMusicEditor::showSelection(TMusicEditorTabData& tab) {
  tab.TrackerGrid->ShowTabSelection();
  if (&tab == ActiveTabData()) UpdateStatus();
}

void TFormMusicEditor::gridMouseRows(TMusicEditorTabData& tab, int gridRow, bool shift, bool doubleClick) {
  // Clicks on a row number of a tab that is not current are ignored.
  if (&tab != ActiveTabData()) return;
  const TRowNumberClick click = RowNumberClick(tab.Tab, gridRow, shift, doubleClick);
  // A double-click sets the start row text and repaints without touching the selection or status.
  if (doubleClick) {
    tab.TrackerGrid->viewport()->update();
    SetValidationText(QString::fromStdString(click.StartRowText), kSuccessColor);
    return;
  }
  showSelection(tab);
  SetStatusText(QString::fromStdString(click.Status));
}

// The command's own status is written last, because UpdateStatus first writes the cursor text.
void TFormMusicEditor::afterRowCommand(TMusicEditorTabData& tab, const std::optional<std::string>& status) {
  SyncTab(tab);
  updateTabCaption(tab);
  UpdateSaveButton();
  UpdateValidationLabel(tab);
  UpdateStatus();
  if (status) SetStatusText(QString::fromStdString(*status));
}

void TFormMusicEditor::btnInsertRowClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) afterRowCommand(*tab, InsertRowBelowCursor(tab->Tab));
}

void TFormMusicEditor::btnDeleteRowClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) afterRowCommand(*tab, DeleteSelectedRows(tab->Tab));
}

void TFormMusicEditor::btnDuplicateRowClick() {
  if (TMusicEditorTabData* tab = ActiveTabData()) afterRowCommand(*tab, DuplicateSelectedRows(tab->Tab));
}

void TFormMusicEditor::TransposeSelection(int delta) {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  ::TransposeSelection(tab->Tab, delta);
  afterRowCommand(*tab, std::nullopt);
}

void TFormMusicEditor::Undo() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  // nullopt means there was nothing to undo, and nothing is refreshed. A restored state may change
  // the instruments, so the keyboard list is refreshed too.
  const std::optional<std::string> status = ::Undo(tab->Tab);
  if (!status) return;
  afterRowCommand(*tab, status);
  RefreshKeyboardInstruments(*tab);
}

void TFormMusicEditor::Redo() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  // Like Undo, nothing is refreshed when there was nothing to redo, and the keyboard's instruments
  // are refreshed otherwise.
  const std::optional<std::string> status = ::Redo(tab->Tab);
  if (!status) return;
  afterRowCommand(*tab, status);
  RefreshKeyboardInstruments(*tab);
}

void TFormMusicEditor::CopyCells() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  std::string status;
  const std::string text = CopyCellsText(tab->Tab, status);
  // The clipboard is replaced even when the copy produced empty text.
  QApplication::clipboard()->setText(QString::fromStdString(text));
  SetStatusText(QString::fromStdString(status));
}

void TFormMusicEditor::CutCells() {
  // The clear runs after the copy, and its status replaces the copy's status.
  CopyCells();
  ClearCells();
}

void TFormMusicEditor::PasteCells() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const QString text = QApplication::clipboard()->text();
  // An empty clipboard leaves the tab and the status untouched.
  if (text.isEmpty()) return;
  const std::optional<std::string> status = ::PasteCells(tab->Tab, text.toStdString());
  afterRowCommand(*tab, status);
}

void TFormMusicEditor::ClearCells() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  afterRowCommand(*tab, ::ClearCells(tab->Tab));
}
