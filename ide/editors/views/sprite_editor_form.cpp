/*
 * A tabbed sprite editor: each tab opens a sprite document of a project node through sprites_ and
 * shows its source image in a zoomable TImageGrid. Regions selected on the grid become frames,
 * which the strip lists and the preview animates. ApplyTabData pushes a tab's data into the side
 * controls with applying_ set, so the controls' change handlers neither write back nor mark the
 * tab modified. Outside that, the handlers write into the active tab's data, and sprite settings
 * also mark it modified. Switching pages first writes the tab being left (StoreActiveTab); the
 * beforeWrite hook copies the grid zoom and preview state into the data.
 */
#include "ide/editors/views/sprite_editor_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <exception>

#include "ide/editors/core/project_images.h"
#include "ide/editors/core/sprite_file.h"
#include "ide/editors/core/sprite_frames.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/editors/views/sprite_frame_strip.h"
#include "ide/editors/views/sprite_image_grid.h"
#include "ide/editors/views/sprite_preview.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/widgets/flow_layout.h"
#include "ide/widgets/scrolling_area.h"

namespace {

// The caption of every warning this window shows and of its guarded-slot log reports.
const QString kSpriteCaption = QStringLiteral("Sprite Manager");
// The height given to the strip's Relayout; the strip area is 20 pixels taller than this.
constexpr int kStripHeight = 170;

void Message(const QString& text) { GetPrompter().message(MessageKind::Warning, kSpriteCaption, text); }

// Wraps a slot body with GuardedSlot and a LogReport under the sprite caption; every signal
// connection in this file goes through it.
template <typename Body>
auto SpriteGuarded(Body body) {
  return GuardedSlot(LogReport(kSpriteCaption), std::move(body));
}

// The image list, refilled each time it drops down (images may have been
// added to the project since).
class ImageCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Runs just before the list drops down, so the items are built at that moment and not when the
  // tab was opened.
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};

// For example, 32 and 16 give "32 x 16".
QString SizeText(int width, int height) { return QStringLiteral("%1 x %2").arg(width).arg(height); }

// "$" and the TColor as six hexadecimal digits of 0xRRGGBB.
QString ColourText(uint32_t colour) {
  // Converts with BGRToRGB, then pads to six lowercase hex digits; for example, a converted value
  // of 0xFF gives "$0000ff".
  return QStringLiteral("$") + QStringLiteral("%1").arg(BGRToRGB(colour), 6, 16, QLatin1Char('0'));
}

// The same conversion with alpha forced to 0xFF, so QColor and the colour prompt see an opaque
// colour.
QRgb ColourToRgb(uint32_t colour) { return 0xFF000000u | BGRToRGB(colour); }

}  // namespace

// Links a document to its page widgets. scroll and grid are children of sheet and go when
// removeTab deletes it. The tab keeps tabs_ index equal to its page index, because CreateTab
// appends to both and removeTab removes from both.
struct TFormSpriteEditor::Tab {
  TSpriteDocument* document = nullptr;  // owned by sprites_
  TSpriteEditorTabData* data = nullptr;  // the document's
  QWidget* sheet = nullptr;  // owned by the page control
  QScrollArea* scroll = nullptr;
  TImageGrid* grid = nullptr;
};

TFormSpriteEditor::TFormSpriteEditor(TProjectManager& project, ExplorerLookup explorer, QWidget* parent)
    : QWidget(parent), project_(project), explorer_(std::move(explorer)), sprites_(project) {
  setObjectName(QStringLiteral("FormSpriteEditor"));
  // What the controls hold of the active tab reaches its data before a write.
  sprites_.beforeWrite = [this](TSpriteDocument& document) {
    Tab* tab = activeTab();
    if (tab == nullptr || tab->document != &document) return;
    TSpriteEditorTabData& data = *tab->data;
    if (data.Node != nullptr && data.ImageNodeID > 0) data.Node->SetImageNodeId(data.ImageNodeID);
    data.Zoom = tab->grid->Zoom();
    data.AnimationStatic = preview_->AnimStatic();
    data.AnimationPosition = preview_->AnimPosition();
  };
  setWindowTitle(kSpriteCaption);
  buildControls();
  showEmptyState();
  projectChanges_ = project_.Observe(SpriteGuarded([this](const TProjectChange& change) { projectChanged(change); }));
}

// Disconnecting pages_ first means a currentChanged during page destruction no longer reaches
// pageChanged.
TFormSpriteEditor::~TFormSpriteEditor() {
  // Freeing the pages may switch tabs: nothing of this window may run then
  // (its documents are gone, the project model may be too).
  disconnect(pages_, nullptr, this, nullptr);
}

void TFormSpriteEditor::buildControls() {
  // The buttons wrap onto more rows rather than widen the window.
  auto* top = new FlowLayout;
  btnNewSprite_ = new QPushButton(QStringLiteral("New Sprite"), this);
  btnClose_ = new QPushButton(QStringLiteral("Close"), this);
  btnSave_ = new QPushButton(QStringLiteral("Save"), this);
  btnSave_->setToolTip(QStringLiteral("Save sprite - no changes"));
  auto* zoomOut = new QPushButton(QStringLiteral("-"), this);
  auto* zoomIn = new QPushButton(QStringLiteral("+"), this);
  zoomOut->setFixedWidth(28);
  zoomIn->setFixedWidth(28);
  edZoom2_ = new QLabel(QStringLiteral("100%"), this);
  edZoom2_->setMinimumWidth(48);
  edZoom2_->setAlignment(Qt::AlignCenter);
  auto* imageCombo = new ImageCombo(this);
  // Refilling needs an active tab, because FillImageCombo selects that tab's image.
  imageCombo->beforePopup = SpriteGuarded([this] {
    if (activeTab() != nullptr) FillImageCombo();
  });
  cbImageSelect1_ = imageCombo;
  cbImageSelect1_->setPlaceholderText(QStringLiteral("(Select Image)"));
  cbImageSelect1_->setMinimumWidth(180);
  for (QWidget* widget : {static_cast<QWidget*>(btnNewSprite_), static_cast<QWidget*>(btnClose_),
                          static_cast<QWidget*>(btnSave_), static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(edZoom2_),
                          static_cast<QWidget*>(zoomIn), static_cast<QWidget*>(cbImageSelect1_)}) {
    top->addWidget(widget);
  }

  // Page 0 of the stack is the empty-state background, and page 1 holds the tabs; showEmptyState
  // and ActivateTab switch between them.
  stack_ = new QStackedWidget(this);
  pnBackgroundTab_ = new QWidget(stack_);
  pnBackgroundTab_->setAutoFillBackground(true);
  pnBackgroundTab_->setStyleSheet(QStringLiteral("background: #27292E;"));
  pages_ = new QTabWidget(stack_);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  stack_->addWidget(pnBackgroundTab_);
  stack_->addWidget(pages_);

  // The options column: preview, its buttons, the frame size and the settings.
  auto* side = new QVBoxLayout;
  preview_ = new TSpritePreview(this);
  preview_->setFixedSize(200, 200);
  side->addWidget(preview_, 0, Qt::AlignHCenter);
  auto* play = new QHBoxLayout;
  auto* btPrevFrame = new QPushButton(QStringLiteral("|<"), this);
  auto* btPlay = new QPushButton(this);
  btPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  auto* btNextFrame = new QPushButton(QStringLiteral(">|"), this);
  auto* btStop = new QPushButton(this);
  btStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  for (QPushButton* button : {btPrevFrame, btPlay, btNextFrame, btStop}) {
    button->setMinimumWidth(40);
    play->addWidget(button);
  }
  side->addLayout(play);
  pnInfoSelection_ = new QLabel(QStringLiteral("0 x 0"), this);
  pnInfoSelection_->setAlignment(Qt::AlignCenter);
  side->addWidget(pnInfoSelection_);

  pnOptions_ = new QWidget(this);
  auto* options = new QVBoxLayout(pnOptions_);
  options->setContentsMargins(0, 0, 0, 0);
  auto spin = [this](int low, int high, int value) {
    auto* box = new QSpinBox(pnOptions_);
    box->setRange(low, high);
    box->setValue(value);
    return box;
  };
  // A label and a field, optionally a second label and field, with both fields stretched equally.
  auto row = [this, options](const QString& label, QWidget* field, const QString& label2 = QString(),
                             QWidget* field2 = nullptr) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(label, pnOptions_));
    line->addWidget(field, 1);
    if (field2 != nullptr) {
      line->addWidget(new QLabel(label2, pnOptions_));
      line->addWidget(field2, 1);
    }
    options->addLayout(line);
  };
  options->addWidget(new QLabel(QStringLiteral("Grid Dimensions:"), pnOptions_));
  edGridW_ = spin(SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid, 16);
  edGridH_ = spin(SpriteLimits::kMinGrid, SpriteLimits::kMaxGrid, 16);
  row(QStringLiteral("Width:"), edGridW_, QStringLiteral("Heigth:"), edGridH_);
  cbSelectMode_ = new QComboBox(pnOptions_);
  cbSelectMode_->addItems({QStringLiteral("Auto"), QStringLiteral("Grid")});
  // Index 1 ("Grid") is the default; ApplyTabData maps emAuto to 0 and anything else to 1, so the
  // item order must stay as it is.
  cbSelectMode_->setCurrentIndex(1);
  row(QStringLiteral("Select Mode :"), cbSelectMode_);
  options->addWidget(new QLabel(QStringLiteral("Pan Controls:"), pnOptions_));
  edPanX_ = spin(SpriteLimits::kMinPan, SpriteLimits::kMaxPan, 0);
  edPanY_ = spin(SpriteLimits::kMinPan, SpriteLimits::kMaxPan, 0);
  row(QStringLiteral("Pan X:"), edPanX_, QStringLiteral("Pan Y:"), edPanY_);
  auto* align = new QGroupBox(QStringLiteral("Sprite Align"), pnOptions_);
  auto* alignRow = new QHBoxLayout(align);
  alignGroup_ = new QButtonGroup(this);
  // The button ids are the stored Alignment values: 1 top, 0 centre, 2 bottom. ApplyTabData finds
  // the button to check by button(data.Alignment).
  const std::pair<const char*, int> alignments[] = {{"Top", 1}, {"Center", 0}, {"Bottom", 2}};
  for (const auto& [text, id] : alignments) {
    auto* radio = new QRadioButton(QLatin1String(text), align);
    alignGroup_->addButton(radio, id);
    alignRow->addWidget(radio);
  }
  alignGroup_->button(0)->setChecked(true);
  options->addWidget(align);
  auto* colourRow = new QHBoxLayout;
  btBackgroundColor_ = new QPushButton(QStringLiteral("Pick"), pnOptions_);
  btBackgroundColor_->setToolTip(QStringLiteral("Get Color Background"));
  shBackgroundColor_ = new QToolButton(pnOptions_);
  shBackgroundColor_->setFixedSize(40, 24);
  // Read-only: only showSwatch writes it.
  edBackgroundColor_ = new QLineEdit(QStringLiteral("000000"), pnOptions_);
  edBackgroundColor_->setReadOnly(true);
  colourRow->addWidget(btBackgroundColor_, 1);
  colourRow->addWidget(shBackgroundColor_, 1);
  colourRow->addWidget(edBackgroundColor_, 1);
  options->addLayout(colourRow);
  edFps_ = spin(SpriteLimits::kMinFps, SpriteLimits::kMaxFps, 15);
  edCellSize_ = spin(SpriteLimits::kMinCell, SpriteLimits::kMaxCell, 16);
  row(QStringLiteral("Fps :"), edFps_, QStringLiteral("Cell :"), edCellSize_);
  cbClearBackground_ = new QCheckBox(QStringLiteral("Remove background"), pnOptions_);
  options->addWidget(cbClearBackground_);
  side->addWidget(pnOptions_);
  side->addStretch(1);
  // The column scrolls when the window is low rather than make it taller.
  auto* sidePanel = new QWidget(this);
  sidePanel->setLayout(side);
  side->setContentsMargins(0, 0, 0, 0);
  QScrollArea* sideScroll = NewScrollingColumn(sidePanel, this);
  sideScroll->setObjectName(QStringLiteral("sbOptions"));

  // Created without a parent; setWidget makes the scroll area its owner.
  strip_ = new TSpriteFrameStrip;
  stripArea_ = new QScrollArea(this);
  stripArea_->setWidget(strip_);
  stripArea_->setFixedHeight(kStripHeight + 20);
  stripArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  stripArea_->setStyleSheet(QStringLiteral("background: #27292E;"));
  strip_->Relayout(kStripHeight);

  auto* middle = new QHBoxLayout;
  middle->addWidget(stack_, 1);
  middle->addWidget(sideScroll);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(stripArea_);

  // Object names as the controls are known (tests find them by these).
  const std::pair<QObject*, const char*> named[] = {
      {btnNewSprite_, "btnNewSprite"}, {btnClose_, "BCButton2"}, {btnSave_, "btnSave"}, {zoomIn, "btZoomIn"},
      {zoomOut, "btZoomOut"}, {edZoom2_, "edZoom2"}, {cbImageSelect1_, "cbImageSelect1"}, {edGridW_, "edGridW"},
      {edGridH_, "edGridH"}, {cbSelectMode_, "cbSelectMode"}, {edPanX_, "edPanX"}, {edPanY_, "edPanY"},
      {alignGroup_->button(1), "rbAlignTop"}, {alignGroup_->button(0), "rbAlignCenter"},
      {alignGroup_->button(2), "rbAlignBottom"}, {shBackgroundColor_, "shBackgroundColor"},
      {edBackgroundColor_, "edBackgroundColor"}, {btBackgroundColor_, "btBackgroundColor"}, {edFps_, "edFps"},
      {edCellSize_, "edCellSize"}, {cbClearBackground_, "cbClearBackground"}, {pnInfoSelection_, "pnInfoSelection"},
      {pnBackgroundTab_, "pnBackgroundTab"}, {pnOptions_, "pnOptions"}, {btPrevFrame, "btPrevFrame"},
      {btPlay, "btPlay"}, {btNextFrame, "btNextFrame"}, {btStop, "btStop"}, {preview_, "AnimationPreview"},
      {strip_, "pbSpriteStrip"}};
  for (const auto& [object, name] : named) object->setObjectName(QLatin1String(name));

  connect(btnNewSprite_, &QPushButton::clicked, this, SpriteGuarded([this] { NewSprite(); }));
  connect(btnClose_, &QPushButton::clicked, this, SpriteGuarded([this] { CloseActiveTab(); }));
  connect(btnSave_, &QPushButton::clicked, this, SpriteGuarded([this] { SaveActiveTab(); }));
  connect(zoomIn, &QPushButton::clicked, this, SpriteGuarded([this] { ZoomIn(); }));
  connect(zoomOut, &QPushButton::clicked, this, SpriteGuarded([this] { ZoomOut(); }));
  connect(btPrevFrame, &QPushButton::clicked, this, SpriteGuarded([this] { PreviousFrame(); }));
  connect(btNextFrame, &QPushButton::clicked, this, SpriteGuarded([this] { NextFrame(); }));
  connect(btPlay, &QPushButton::clicked, this, SpriteGuarded([this] { Play(); }));
  connect(btStop, &QPushButton::clicked, this, SpriteGuarded([this] { Stop(); }));
  // Tab switches go through pageChanged, except where signals are blocked (CreateTab, removeTab),
  // which handle activation themselves.
  connect(pages_, &QTabWidget::currentChanged, this, SpriteGuarded([this](int index) { pageChanged(index); }));
  connect(cbImageSelect1_, &QComboBox::currentIndexChanged, this, SpriteGuarded([this](int index) { ImageSelectChange(index); }));
  connect(strip_, &TSpriteFrameStrip::rightClicked, this,
          SpriteGuarded([this](std::optional<size_t> frame) { stripRightClicked(frame); }));
  // Keeps the strip highlight and the size label on the preview's frame. The position is recorded
  // in the tab only outside ApplyTabData, which sets it itself.
  connect(preview_, &TSpritePreview::positionChanged, this, SpriteGuarded([this](int position) {
    strip_->SetCurrent(position);
    if (Tab* tab = activeTab(); tab != nullptr && !applying_) tab->data->AnimationPosition = position;
    updateInfoSelection();
  }));

  // The sprite's own settings: into the tab, marking it modified.
  auto setting = [this](auto apply) {
    return SpriteGuarded([this, apply](auto value) {
      Tab* tab = activeTab();
      if (tab == nullptr || applying_) return;
      if (apply(*tab, value)) setModified(*tab);
    });
  };
  connect(edFps_, &QSpinBox::valueChanged, this, setting([this](Tab& tab, int value) {
            // The preview speed is milliseconds per frame: 15 fps gives 1000 / 15 = 66.7, which is
            // rounded to 67.
            preview_->SetAnimSpeed(static_cast<int>(std::lround(1000.0 / value)));
            // std::exchange returns the old value. FPS 15 set to 20 marks the tab modified;
            // setting 20 again does not.
            return std::exchange(tab.data->FPS, value) != value;
          }));
  connect(edGridW_, &QSpinBox::valueChanged, this, setting([](Tab& tab, int value) {
            tab.grid->SetGridWidth(value);
            return std::exchange(tab.data->GridWidth, value) != value;
          }));
  connect(edGridH_, &QSpinBox::valueChanged, this, setting([](Tab& tab, int value) {
            tab.grid->SetGridHeight(value);
            return std::exchange(tab.data->GridHeight, value) != value;
          }));
  connect(alignGroup_, &QButtonGroup::idClicked, this, setting([this](Tab& tab, int id) {
            const bool changed = std::exchange(tab.data->Alignment, id) != id;
            RebuildPreview();
            return changed;
          }));
  connect(cbClearBackground_, &QCheckBox::toggled, this, setting([this](Tab& tab, bool on) {
            // toggled fires only on a real change of state, so returning true here always reflects
            // a change.
            tab.data->IsTransparent = on;
            refreshStrip();
            RebuildPreview();
            return true;
          }));
  // The view's settings: into the tab without marking it.
  auto view = [this](auto apply) {
    return SpriteGuarded([this, apply](auto value) {
      Tab* tab = activeTab();
      if (tab != nullptr && !applying_) apply(*tab, value);
    });
  };
  connect(edPanX_, &QSpinBox::valueChanged, this, view([](Tab& tab, int value) {
            tab.data->PanX = value;
            tab.grid->SetPanX(value);
          }));
  connect(edPanY_, &QSpinBox::valueChanged, this, view([](Tab& tab, int value) {
            tab.data->PanY = value;
            tab.grid->SetPanY(value);
          }));
  connect(edCellSize_, &QSpinBox::valueChanged, this, view([this](Tab& tab, int value) {
            tab.data->CellSize = value;
            RebuildPreview();
          }));
  connect(cbSelectMode_, &QComboBox::currentIndexChanged, this, view([this](Tab& tab, int) {
            // The mode is read from the item text, not from the index the signal passes.
            const TEditMode mode = cbSelectMode_->currentText() == QLatin1String("Auto") ? emAuto : emGrid;
            tab.data->EditMode = mode;
            tab.grid->SetEditMode(mode);
          }));
  // Only arms picking on the grid; the picked colour arrives through backgroundPicked, connected
  // in CreateTab.
  connect(btBackgroundColor_, &QPushButton::clicked, this, SpriteGuarded([this] {
    if (Tab* tab = activeTab()) tab->grid->SetPickingColor(true);
  }));
  connect(shBackgroundColor_, &QToolButton::clicked, this, SpriteGuarded([this] { ChooseBackgroundColor(); }));
}

// --- tabs ---------------------------------------------------------------------

TFormSpriteEditor::Tab* TFormSpriteEditor::activeTab() const {
  // activeIndex_ is a page index (from pageChanged or removeTab); -1, or any index outside tabs_,
  // means no active tab.
  return activeIndex_ >= 0 && activeIndex_ < static_cast<int>(tabs_.size()) ? tabs_[activeIndex_].get() : nullptr;
}

TSpriteEditorTabData* TFormSpriteEditor::GetActiveTabData() const {
  Tab* tab = activeTab();
  return tab != nullptr ? tab->data : nullptr;
}

TImageGrid* TFormSpriteEditor::ActiveGrid() const {
  Tab* tab = activeTab();
  return tab != nullptr ? tab->grid : nullptr;
}

TFormSpriteEditor::Tab* TFormSpriteEditor::tabOfNode(int32_t nodeId) const {
  for (const auto& tab : tabs_) {
    // Tabs whose data has no Node never match.
    if (tab->data->Node != nullptr && tab->data->Node->Id == nodeId) return tab.get();
  }
  return nullptr;
}

// Returns null, with no page added, when sprites_ cannot open the node. The viewport filter routes
// Ctrl+wheel to zoom.
TFormSpriteEditor::Tab* TFormSpriteEditor::CreateTab(TProjectNode& node) {
  auto tab = std::make_unique<Tab>();
  tab->document = sprites_.OpenSpriteNode(node.Id);
  if (tab->document == nullptr) return nullptr;
  tab->data = &tab->document->Data;

  tab->sheet = new QWidget;
  tab->sheet->setAutoFillBackground(true);
  tab->sheet->setStyleSheet(QStringLiteral("background: #27292E;"));
  auto* layout = new QVBoxLayout(tab->sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  tab->scroll = new QScrollArea(tab->sheet);
  tab->scroll->setAlignment(Qt::AlignCenter);
  tab->scroll->setFrameShape(QFrame::NoFrame);
  tab->grid = new TImageGrid;
  tab->scroll->setWidget(tab->grid);
  tab->scroll->viewport()->installEventFilter(this);
  layout->addWidget(tab->scroll);
  connect(tab->grid, &TImageGrid::regionSelected, this, SpriteGuarded([this](const QImage& frame) { RegionSelected(frame); }));
  // The colour goes to the active tab, the only one whose grid is shown. It marks the tab only
  // when it differs from the stored colour.
  connect(tab->grid, &TImageGrid::backgroundPicked, this, SpriteGuarded([this](uint32_t colour) {
    Tab* active = activeTab();
    if (active == nullptr) return;
    showSwatch(colour);
    if (std::exchange(active->data->BackgroundColor, colour) != colour) setModified(*active);
    RebuildPreview();
    refreshStrip();
  }));

  loadTabImage(*tab);

  Tab* made = tab.get();
  tabs_.push_back(std::move(tab));
  {
    // Adding the first page makes it current and would call pageChanged with stale state. Blocked
    // here, the caller's ActivateTab then finds index 0 current and applies the tab directly.
    const QSignalBlocker blocker(pages_);
    pages_->addTab(made->sheet, QFileInfo(node.FullPath).fileName());
  }
  return made;
}

// Leaves the grid empty, and says nothing, when the id is below 1, the node is missing or not an
// image, or its file is absent. A failed load warns and keeps the old relative path.
void TFormSpriteEditor::loadTabImage(Tab& tab) {
  const TProjectNode* image = tab.data->ImageNodeID >= 1 ? project_.FindNodeById(tab.data->ImageNodeID) : nullptr;
  if (image == nullptr || image->NodeType != pnImage || !QFileInfo(image->FullPath).isFile()) return;
  QString error;
  if (!tab.grid->LoadImage(image->FullPath, &error)) {
    Message(QStringLiteral("Error loading the image:") + error);
    return;
  }
  tab.data->ImageRelativePath = image->RelativePath;
}

void TFormSpriteEditor::ActivateTab(Tab& tab) {
  const int index = pages_->indexOf(tab.sheet);
  if (index < 0) return;
  stack_->setCurrentWidget(pages_);
  // A different page is set through pageChanged, which stores the leaving tab first. The current
  // page is applied here, since no signal would fire.
  if (pages_->currentIndex() != index) {
    pages_->setCurrentIndex(index);  // pageChanged stores the tab left and applies this one
  } else {
    activeIndex_ = index;
    ApplyTabData(tab);
  }
  pnOptions_->setEnabled(true);
}

void TFormSpriteEditor::pageChanged(int index) {
  // activeIndex_ still points at the leaving tab here, so its data is written before the new index
  // replaces it.
  if (Tab* leaving = activeTab(); leaving != nullptr && leaving->data->Node != nullptr) StoreActiveTab();
  activeIndex_ = index;
  Tab* tab = activeTab();
  if (tab == nullptr) {
    showEmptyState();
    return;
  }
  ApplyTabData(*tab);
  pnOptions_->setEnabled(true);
}

// ClampSettings runs first so the controls and grid receive values in range. While applying_ is
// set, the control handlers ignore the setValue calls, so the grid is set directly below.
void TFormSpriteEditor::ApplyTabData(Tab& tab) {
  TSpriteEditorTabData& data = *tab.data;
  data.ClampSettings();
  applying_ = true;
  alignGroup_->button(data.Alignment)->setChecked(true);
  showSwatch(data.BackgroundColor);
  edGridW_->setValue(data.GridWidth);
  edGridH_->setValue(data.GridHeight);
  edPanX_->setValue(data.PanX);
  edPanY_->setValue(data.PanY);
  cbClearBackground_->setChecked(data.IsTransparent);
  edFps_->setValue(data.FPS);
  edCellSize_->setValue(data.CellSize);
  cbSelectMode_->setCurrentIndex(data.EditMode == emAuto ? 0 : 1);
  tab.grid->SetZoom(data.Zoom);
  tab.grid->SetGridWidth(data.GridWidth);
  tab.grid->SetGridHeight(data.GridHeight);
  tab.grid->SetPanX(data.PanX);
  tab.grid->SetPanY(data.PanY);
  tab.grid->SetEditMode(data.EditMode);
  preview_->SetAnimSpeed(data.AnimSpeed());
  edZoom2_->setText(QStringLiteral("%1%").arg(std::lround(tab.grid->Zoom() * 100)));
  FillImageCombo();
  RebuildPreview();
  // Set after RebuildPreview, because SetCells may move the position; AnimationPosition is
  // restored last.
  preview_->SetAnimPosition(data.AnimationPosition);
  preview_->SetAnimStatic(data.AnimationStatic);
  refreshStrip();
  // Cleared before the info label and save button refresh, because they only read the data.
  applying_ = false;
  updateInfoSelection();
  UpdateSaveButton();
}

bool TFormSpriteEditor::StoreActiveTab() {
  Tab* tab = activeTab();
  // True when there is no tab, otherwise whatever WriteSprite answers.
  const bool written = tab == nullptr || sprites_.WriteSprite(*tab->document);
  UpdateSaveButton();
  return written;
}

bool TFormSpriteEditor::SaveActiveTab() {
  Tab* tab = activeTab();
  const bool saved = tab != nullptr && sprites_.SaveSprite(*tab->document);
  UpdateSaveButton();
  return saved;
}

bool TFormSpriteEditor::SaveSpriteNode(int32_t nodeId) {
  const bool saved = sprites_.SaveNode(nodeId);
  UpdateSaveButton();
  return saved;
}

bool TFormSpriteEditor::SaveAllModifiedTabs() {
  const bool saved = sprites_.SaveAll();
  UpdateSaveButton();
  return saved;
}

bool TFormSpriteEditor::HasUnsavedChanges() const { return sprites_.HasUnsavedChanges(); }

bool TFormSpriteEditor::QueryCloseAll() {
  // The button is refreshed because the questions may have saved tabs.
  const bool agreed = sprites_.QueryCloseAll();
  UpdateSaveButton();
  return agreed;
}

// True when there is no tab to close. False when QueryClose keeps it, with the button refreshed in
// case a save happened.
bool TFormSpriteEditor::CloseActiveTab() {
  Tab* tab = activeTab();
  if (tab == nullptr) return true;
  if (!sprites_.QueryClose(*tab->document)) {
    UpdateSaveButton();
    return false;
  }
  removeTab(*tab);
  return true;
}

void TFormSpriteEditor::removeTab(Tab& tab) {
  // The page index is taken before anything is removed. Blocking signals keeps pageChanged from
  // storing a tab that is being destroyed.
  const int index = pages_->indexOf(tab.sheet);
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& item) { return item.get() == &tab; });
  if (found == tabs_.end()) return;
  std::unique_ptr<Tab> owned = std::move(*found);
  tabs_.erase(found);
  {
    const QSignalBlocker blocker(pages_);
    pages_->removeTab(index);
  }
  // QTabWidget::removeTab does not delete the page, so the sheet, with its scroll area and grid,
  // is deleted here before the document is closed.
  delete owned->sheet;
  sprites_.Close(owned->document->NodeId());
  activeIndex_ = -1;
  // The next tab is whichever page Qt made current and is applied directly, since pageChanged was
  // blocked.
  if (pages_->count() > 0) {
    activeIndex_ = pages_->currentIndex();
    if (Tab* next = activeTab()) {
      ApplyTabData(*next);
      pnOptions_->setEnabled(true);
    }
  } else {
    showEmptyState();
  }
}

// Also resets activeIndex_, so later handlers see no tab.
void TFormSpriteEditor::showEmptyState() {
  activeIndex_ = -1;
  stack_->setCurrentWidget(pnBackgroundTab_);
  pnOptions_->setEnabled(false);
  strip_->SetFrames(nullptr);
  preview_->SetAnimStatic(true);
  preview_->Clear();
  pnInfoSelection_->setText(QStringLiteral("0 x 0"));
  UpdateSaveButton();
}

// --- node operations ------------------------------------------------------------

void TFormSpriteEditor::OpenSpriteNode(int32_t nodeId) {
  // A missing node is only logged. An open node's tab is reused, so a node never gets two tabs.
  TProjectNode* node = project_.FindNodeById(nodeId);
  if (node == nullptr) {
    LogOutput(QStringLiteral("Node not found."), LogColors::Black);
    return;
  }
  Tab* tab = tabOfNode(nodeId);
  if (tab == nullptr) tab = CreateTab(*node);
  if (tab != nullptr) ActivateTab(*tab);
}

bool TFormSpriteEditor::IsSpriteNodeOpen(int32_t nodeId) const { return tabOfNode(nodeId) != nullptr; }

void TFormSpriteEditor::ActivateSpriteNode(int32_t nodeId) {
  if (Tab* tab = tabOfNode(nodeId)) {
    ActivateTab(*tab);
  } else {
    Message(QStringLiteral("Tab not found for the selected node."));
  }
}

void TFormSpriteEditor::RenameSpriteNode(int32_t nodeId) {
  Tab* tab = tabOfNode(nodeId);
  if (tab == nullptr) return;
  // sprites_ updates NodeName, which becomes the tab title; the active tab is reapplied so the
  // controls show the renamed data.
  sprites_.RenameSpriteNode(nodeId);
  pages_->setTabText(pages_->indexOf(tab->sheet), tab->data->NodeName);
  if (tab == activeTab()) ApplyTabData(*tab);
}

void TFormSpriteEditor::CloseSpriteNode(int32_t nodeId) {
  if (Tab* tab = tabOfNode(nodeId)) removeTab(*tab);
}

// Closes without asking. The trailing showEmptyState covers the case where there were no tabs,
// since removeTab is then never called.
void TFormSpriteEditor::CloseAllTabs() {
  while (!tabs_.empty()) removeTab(*tabs_.front());
  showEmptyState();
}

// --- new sprite -----------------------------------------------------------------

void TFormSpriteEditor::NewSprite() {
  // Null means no sprite was made, and nothing else happens. The explorer is told only while the
  // lookup gives one.
  TProjectNode* node = sprites_.NewSprite();
  if (node == nullptr) return;
  if (ExplorerPort* explorer = explorer_ ? explorer_() : nullptr) explorer->AddTreeNode(node->Parent->Id, *node);
  if (Tab* tab = CreateTab(*node)) ActivateTab(*tab);
}

// --- frames, image and preview -------------------------------------------------

void TFormSpriteEditor::RegionSelected(const QImage& frame) {
  Tab* tab = activeTab();
  if (tab == nullptr || frame.isNull()) return;
  TImageGrid& grid = *tab->grid;
  // Frames and Regions are parallel: stripRightClicked erases both at the same index, and
  // updateInfoSelection reads Regions by frame position.
  tab->data->Frames.push_back(frame);
  tab->data->Regions.emplace_back(grid.SelX(), grid.SelY(), frame.width(), frame.height());
  pnInfoSelection_->setText(SizeText(frame.width(), frame.height()));
  refreshStrip();
  // Scrolls the strip to its end so the new frame is in view.
  stripArea_->horizontalScrollBar()->setValue(stripArea_->horizontalScrollBar()->maximum());
  setModified(*tab);
}

void TFormSpriteEditor::stripRightClicked(std::optional<size_t> frame) {
  Tab* tab = activeTab();
  if (tab == nullptr) return;
  // A click outside any frame, or an index past the end, erases nothing.
  if (frame && *frame < tab->data->Frames.size()) {
    tab->data->Frames.erase(tab->data->Frames.begin() + static_cast<ptrdiff_t>(*frame));
    tab->data->Regions.erase(tab->data->Regions.begin() + static_cast<ptrdiff_t>(*frame));
    refreshStrip();
  }
  setModified(*tab);
}

void TFormSpriteEditor::refreshStrip() {
  Tab* tab = activeTab();
  strip_->SetFrames(tab != nullptr ? &tab->data->Frames : nullptr);
  if (tab != nullptr) strip_->SetBackground(tab->data->BackgroundColor, tab->data->IsTransparent);
  // The strip highlight follows the preview position.
  strip_->SetCurrent(preview_->AnimPosition());
  strip_->Relayout(kStripHeight);
}

void TFormSpriteEditor::RebuildPreview() {
  Tab* tab = activeTab();
  if (tab == nullptr || tab->data->Frames.empty()) {
    preview_->Clear();
    return;
  }
  const TSpriteEditorTabData& data = *tab->data;
  PreviewOptions options;
  // Every cell shares the largest frame's size, so frames of different sizes are laid out through
  // PreviewCell at one size.
  options.cellSize = LargestFrameSize(data.Frames);
  options.alignment = data.Alignment;
  options.swatch = data.BackgroundColor;
  options.clearBackground = data.IsTransparent;
  options.checker = data.CellSize;
  std::vector<QImage> cells;
  cells.reserve(data.Frames.size());
  for (const QImage& frame : data.Frames) cells.push_back(PreviewCell(frame, options));
  // SetCells may reset the position, so it is saved and restored, and the animation continues from
  // the same frame.
  const int position = preview_->AnimPosition();
  preview_->SetCells(std::move(cells));
  preview_->SetAnimPosition(position);
}

void TFormSpriteEditor::FillImageCombo() {
  // Blocked so that clearing and refilling do not call ImageSelectChange. Item data holds the node
  // id, and findData gives -1 (the placeholder) when the tab's image is not listed.
  const QSignalBlocker blocker(cbImageSelect1_);
  cbImageSelect1_->clear();
  for (const TProjectNode* image : ProjectImageNodes(project_)) cbImageSelect1_->addItem(image->Name, image->Id);
  const TSpriteEditorTabData* data = GetActiveTabData();
  cbImageSelect1_->setCurrentIndex(data != nullptr && data->ImageNodeID > 0 ? cbImageSelect1_->findData(data->ImageNodeID)
                                                                            : -1);
}

void TFormSpriteEditor::projectChanged(const TProjectChange& change) {
  // Only changes touching image nodes matter. Each tab's stored relative path follows its image
  // node, so a moved image keeps a current path.
  if (!change.Touches(pnImage)) return;
  for (const auto& tab : tabs_) {
    const TProjectNode* image = tab->data->ImageNodeID > 0 ? project_.FindNodeById(tab->data->ImageNodeID) : nullptr;
    if (image != nullptr && image->NodeType == pnImage) tab->data->ImageRelativePath = image->RelativePath;
  }
  FillImageCombo();
}

void TFormSpriteEditor::ImageSelectChange(int comboIndex) {
  Tab* tab = activeTab();
  // -1 means no selection and is ignored.
  if (comboIndex < 0 || tab == nullptr) return;
  TProjectNode* image = project_.FindNodeById(cbImageSelect1_->itemData(comboIndex).toInt());
  if (image == nullptr || image->NodeType != pnImage) {
    Message(QStringLiteral("Image node not found."));
    return;
  }
  QString error;
  if (!tab->grid->LoadImage(image->FullPath, &error)) {
    Message(QStringLiteral("Error loading the image:") + error);
    // Refilling puts the selection back on the tab's previous image, since its data was not
    // changed.
    FillImageCombo();
    return;
  }
  TSpriteEditorTabData& data = *tab->data;
  const int32_t oldId = data.ImageNodeID;
  data.ImageRelativePath = image->RelativePath;
  data.ImageNodeID = image->Id;
  // The background is taken from the grid only for a different image. For example, choosing the
  // same image again keeps a colour the user picked; & 0xFFFFFF drops the alpha.
  if (image->Id != oldId) {
    data.BackgroundColor = tab->grid->BackgroundColor() & 0xFFFFFF;
    showSwatch(data.BackgroundColor);
    setModified(*tab);
  }
  RebuildPreview();
  if (data.Node != nullptr) data.Node->SetImageNodeId(data.ImageNodeID);
  CopyTabToNode(data, project_);
}

void TFormSpriteEditor::ChooseBackgroundColor() {
  Tab* tab = activeTab();
  if (tab == nullptr) return;
  const std::optional<QRgb> chosen =
      GetPrompter().chooseColor(QStringLiteral("Background Color"), ColourToRgb(tab->data->BackgroundColor));
  if (!chosen) return;
  // Stored in the tab's byte order through RGBToBGR, with alpha dropped.
  const uint32_t colour = RGBToBGR(*chosen & 0xFFFFFF);
  showSwatch(colour);
  if (std::exchange(tab->data->BackgroundColor, colour) != colour) setModified(*tab);
  RebuildPreview();
  refreshStrip();
}

void TFormSpriteEditor::showSwatch(uint32_t colour) {
  shBackgroundColor_->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 4px;").arg(QColor::fromRgb(ColourToRgb(colour)).name()));
  edBackgroundColor_->setText(ColourText(colour));
}

void TFormSpriteEditor::NextFrame() {
  preview_->Step();
  refreshStrip();
}

void TFormSpriteEditor::PreviousFrame() {
  const int position = preview_->AnimPosition();
  // Positions are 1-based and step back with wraparound: with 3 frames, position 1 goes to 3, and
  // position 3 goes to 2.
  preview_->SetAnimPosition(position <= 1 ? preview_->SpriteCount() : position - 1);
  refreshStrip();
}

void TFormSpriteEditor::Play() {
  RebuildPreview();
  preview_->SetAnimStatic(false);
  if (Tab* tab = activeTab()) tab->data->AnimationStatic = false;
}

void TFormSpriteEditor::Stop() {
  preview_->SetAnimStatic(true);
  if (Tab* tab = activeTab()) tab->data->AnimationStatic = true;
  refreshStrip();
}

void TFormSpriteEditor::updateInfoSelection() {
  const TSpriteEditorTabData* data = GetActiveTabData();
  const int position = preview_->AnimPosition();
  // Position p shows Regions[p - 1]; position 0, or one past the regions, shows "0 x 0".
  if (data != nullptr && position >= 1 && position <= static_cast<int>(data->Regions.size())) {
    const TSpriteRegion& region = data->Regions[position - 1];
    pnInfoSelection_->setText(SizeText(region.Width, region.Height));
  } else {
    pnInfoSelection_->setText(QStringLiteral("0 x 0"));
  }
}

void TFormSpriteEditor::setModified(Tab& tab) {
  tab.document->NoteEdited();
  UpdateSaveButton();
}

void TFormSpriteEditor::UpdateSaveButton() {
  const TSpriteEditorTabData* data = GetActiveTabData();
  const bool modified = data != nullptr && data->Modified;
  // A trailing dot marks unsaved changes; the text is set only when it differs.
  const QString caption = modified ? QStringLiteral("Save \u25CF") : QStringLiteral("Save");
  if (btnSave_->text() != caption) btnSave_->setText(caption);
  btnSave_->setToolTip(modified ? QStringLiteral("Save sprite - unsaved changes") : QStringLiteral("Save sprite - no changes"));
}

// --- zoom and window events -----------------------------------------------------

void TFormSpriteEditor::SetZoom(double zoom) {
  Tab* tab = activeTab();
  if (tab == nullptr) return;
  tab->grid->SetZoom(zoom);
  // Stores the grid's zoom after SetZoom rather than the requested value, so the tab keeps
  // whatever the grid applied. The label shows it as a percentage, for example 1.2 as "120%".
  tab->data->Zoom = tab->grid->Zoom();
  edZoom2_->setText(QStringLiteral("%1%").arg(std::lround(tab->grid->Zoom() * 100)));
}

void TFormSpriteEditor::ZoomIn() {
  // Each step multiplies by 1.2, so two steps from 1.0 give 1.44; ZoomOut divides by the same
  // factor.
  if (TImageGrid* grid = ActiveGrid()) SetZoom(grid->Zoom() * 1.2);
}

void TFormSpriteEditor::ZoomOut() {
  if (TImageGrid* grid = ActiveGrid()) SetZoom(grid->Zoom() / 1.2);
}

// Reapplying on activation brings the controls up to date with the tab's data.
void TFormSpriteEditor::FormActivate() {
  if (Tab* tab = activeTab()) {
    pnOptions_->setEnabled(true);
    ApplyTabData(*tab);
  } else {
    pnOptions_->setEnabled(false);
  }
}

void TFormSpriteEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

bool TFormSpriteEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Only Ctrl+wheel is taken, and consumed. A positive vertical delta zooms in, and any other
    // delta, including a horizontal-only one, zooms out. Other events pass on to the base class.
    if ((wheel->modifiers() & Qt::ControlModifier) != 0) {
      if (wheel->angleDelta().y() > 0) {
        ZoomIn();
      } else {
        ZoomOut();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFormSpriteEditor::closeEvent(QCloseEvent* event) {
  // closed stays false when the guarded call fails, so the window stays open.
  bool closed = false;
  RunGuarded([&] { closed = QueryCloseAll(); }, LogReport(kSpriteCaption));
  event->setAccepted(closed);
}
