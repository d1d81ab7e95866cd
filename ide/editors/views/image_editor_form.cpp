/*
 * Hosts image editing in tabs: a wrapping toolbar on top, a settings panel on the left, and a tab
 * widget whose pages each hold a scroll box with a drawing canvas and a crop view over one
 * document kept by images_. Each open document has a Tab record in tabs_, and the tab widget's
 * current page decides which record is active for every button and field. Buttons and fields run
 * guarded slots that act on the active document; the document's changed signal comes back through
 * documentChanged and refreshView, which refit, rebuild and recentre the view. RefreshControls
 * fills the panel from the active tab while updating_ is set, so the fields' own change slots
 * ignore the values written by code. Crop values travel three ways between the crop view's area,
 * the tab's CropRect edges and the four crop spin boxes.
 */
#include "ide/editors/views/image_editor_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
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
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ide/editors/core/image_editor_prompts.h"
#include "ide/editors/core/image_file_writer.h"
#include "ide/editors/core/image_size.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/editors/views/image_canvas.h"
#include "ide/editors/views/image_crop_view.h"
#include "ide/shell/core/build/resource_builder.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/widgets/flow_layout.h"
#include "ide/widgets/wheel_guard.h"

namespace {

// Used as the prompt caption, the window title, the log report tag and the title on the empty
// page.
const QString kImageCaption = QStringLiteral("Image Editor");
const QString kOpenFilter = QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)");
const QString kMissingImagesFolder = QStringLiteral("Error: The default \"Images\" folder was not found in the project.");
// Applied through one style sheet to both the scroll area and its host widget, so the space around
// the image is this colour.
constexpr const char* kScrollBoxColour = "#242424";

// Both helpers go through the shared prompter with the editor caption.
void ShowError(const QString& text) { GetPrompter().message(MessageKind::Error, kImageCaption, text); }
void ShowInformation(const QString& text) { GetPrompter().message(MessageKind::Information, kImageCaption, text); }

// Wraps a slot body in GuardedSlot with a LogReport tagged with the editor caption; every
// connection in this file is made through it.
template <typename Body>
auto ImageGuarded(Body body) {
  return GuardedSlot(LogReport(kImageCaption), std::move(body));
}

// QColor::name gives the #rrggbb form, so the swatch shows the colour without its alpha.
void SetSwatch(QPushButton* swatch, QRgb colour) {
  swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #606060; min-height: 22px; }")
                            .arg(QColor::fromRgb(colour).name()));
}

// Keyboard tracking is off, so valueChanged fires once when typing is confirmed: typing 123 sends
// one change of 123 rather than 1, 12 and 123.
QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  spin->setRange(minimum, maximum);
  spin->setKeyboardTracking(false);
  return spin;
}

// The scroll box's client area for a view of that size: the whole area when
// the view fits without scroll bars, else what the scroll bars leave.
QSize ClientFor(const QScrollArea* box, QSize view) {
  // maximumViewportSize is the area with no scroll bars. With 800x600 free, a 700x500 view fits
  // and gets the whole 800x600; a 900x500 view needs a bar, so the viewport's current size is used
  // instead.
  const QSize whole = box->maximumViewportSize();
  return view.width() <= whole.width() && view.height() <= whole.height() ? whole : box->viewport()->size();
}

}  // namespace

// Ties one open document to its page widgets. ScrollBox is the page added to pageControl_ and the
// key tabOfPage searches by; host is the scroll box's widget and parents both Canvas and
// CropControl, only one of which is shown, chosen by data.CropMode.
struct TFormImageEditorFinal::Tab {
  explicit Tab(TImageDocument& image) : image(image), data(image.Data) {}
  TImageDocument& image;  // owned by images_
  // Bound to image.Data, so writes through data and through the document record reach the same
  // object.
  TImageEditorTabData& data;
  QScrollArea* ScrollBox = nullptr;
  QWidget* host = nullptr;
  TImageEditorFinalCanvas* Canvas = nullptr;
  TImageCropView* CropControl = nullptr;

  // The editing document behind the tab, reached through data.Document.
  TImageEditorFinalDocument& document() const { return *data.Document; }
  // The widget meant to be visible for the tab's mode; centring and host sizing measure this one.
  QWidget* view() const {
    return data.CropMode ? static_cast<QWidget*>(CropControl) : static_cast<QWidget*>(Canvas);
  }
};

// Registers as an observer of images_, which is how DocumentSaved and DocumentRenamed reach this
// form.
TFormImageEditorFinal::TFormImageEditorFinal(TProjectManager& project, ExplorerLookup explorer, QWidget* parent)
    : QWidget(parent), project_(project), explorer_(std::move(explorer)), images_(project) {
  setObjectName(QStringLiteral("FormImageEditorFinal"));
  images_.AddObserver(this);
  // images_ calls this hook with a document; here it brings that document's tab to the front.
  images_.beforeQuestion = [this](TImageDocument& image) {
    if (Tab* tab = tabOf(image)) activate(*tab);
  };
  setWindowTitle(kImageCaption);
  // Kept as a replaceable function; btnNewClick checks it is set before calling it.
  newImageDialog_ = [this](NewImageChoice& choice) { return ShowNewImageDialog(this, choice); };
  // Single shot and restarted by every resizeEvent, so DeferredFitTimer runs once, 150 ms after
  // the last resize of a burst.
  fitTimer_.setSingleShot(true);
  fitTimer_.setInterval(150);
  connect(&fitTimer_, &QTimer::timeout, this, ImageGuarded([this] { DeferredFitTimer(); }));
  // Must come before RefreshControls, which looks the buttons up by name and uses them at once.
  buildControls();
  RefreshControls();
}

TFormImageEditorFinal::~TFormImageEditorFinal() {
  // Freeing the pages switches tabs: nothing of this window may run then (the
  // project model may be gone already).
  disconnect(pageControl_, nullptr, this, nullptr);
  // Detached from images_ before the pages go, so no observer call reaches the form while it is
  // being destroyed.
  images_.RemoveObserver(this);
  fitTimer_.stop();
  // Pages go before the documents their canvases show.
  for (auto& tab : tabs_) delete tab->ScrollBox;
}

// Lays out the toolbar above a splitter holding the settings panel and the client column
// (empty-state panel, tab widget, status label).
void TFormImageEditorFinal::buildControls() {
  // The buttons wrap onto more rows rather than widen the window.
  auto* toolbar = new FlowLayout;
  // The object name given here is what RefreshControls finds the button by; an empty hint leaves
  // the tooltip unset. The action is copied into the guarded slot.
  auto button = [&](const char* name, const QString& text, const QString& hint, auto action) {
    auto* widget = new QPushButton(text, this);
    widget->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) widget->setToolTip(hint);
    connect(widget, &QPushButton::clicked, this, ImageGuarded([action] { action(); }));
    toolbar->addWidget(widget);
    return widget;
  };
  button("btnNew", QStringLiteral("New"), QString(), [this] { btnNewClick(); });
  button("btnResizeCanvas", QStringLiteral("Resize"), QString(), [this] { btnResizeCanvasClick(); });
  // Each entry names a document member to run. Entries with resetsSize make imageOperation reset
  // the output size and crop to the bitmap's new size afterwards; only the two rotations set it.
  struct Operation {
    const char* name;
    const char* text;
    const char* hint;
    void (TImageEditorFinalDocument::*apply)();
    bool resetsSize;
  };
  static constexpr Operation operations[] = {
      {"btnRotateLeft", "\u27F2", "Rotate -", &TImageEditorFinalDocument::RotateLeft, true},
      {"btnRotateRight", "\u27F3", "Rotate +", &TImageEditorFinalDocument::RotateRight, true},
      {"btnFlipHorizontal", "\u2194", "Flip H", &TImageEditorFinalDocument::FlipHorizontal, false},
      {"btnFlipVertical", "\u2195", "Flip V", &TImageEditorFinalDocument::FlipVertical, false},
      {"btnGrayscale", "Gray", "Gray Scale", &TImageEditorFinalDocument::Grayscale, false},
      {"btnInvert", "Inv", "Invert Colors", &TImageEditorFinalDocument::Invert, false},
  };
  // The entry is captured by value, so each button keeps its own member pointer and flag.
  for (const Operation& operation : operations)
    button(operation.name, QString::fromUtf8(operation.text), QString::fromUtf8(operation.hint),
           [this, operation] { imageOperation(operation.apply, operation.resetsSize); });
  toolbar->addSpacing(12);
  button("btnOpen", QStringLiteral("Open"), QString(), [this] { btnOpenClick(); });
  button("btnSave", QStringLiteral("Save"), QString(), [this] { btnSaveClick(); });
  button("btnSaveAs", QStringLiteral("Save As"), QString(), [this] { btnSaveAsClick(); });
  button("btnCloseTab", QStringLiteral("Close"), QString(), [this] { btnCloseTabClick(); });
  toolbar->addSpacing(12);
  // Undo and Redo call the document directly and then RefreshControls, which re-enables the
  // buttons from CanUndo and CanRedo; it runs even with no tab open.
  button("btnUndo", QStringLiteral("\u21B6"), QStringLiteral("Undo"), [this] {
    if (Tab* tab = activeTabRecord()) tab->document().Undo();
    RefreshControls();
  });
  button("btnRedo", QStringLiteral("\u21B7"), QStringLiteral("Redo"), [this] {
    if (Tab* tab = activeTabRecord()) tab->document().Redo();
    RefreshControls();
  });
  toolbar->addSpacing(12);
  button("btnZoomOut", QStringLiteral("-"), QString(), [this] { btnZoomOutClick(); });
  button("btnZoom100", QStringLiteral("100%"), QString(), [this] { btnZoom100Click(); });
  button("btnZoomIn", QStringLiteral("+"), QString(), [this] { btnZoomInClick(); });

  // Horizontal scrolling is off, so the minimum width is the panel's preferred width plus 20
  // pixels of room for the vertical bar.
  auto* panelTools = new QScrollArea(this);
  panelTools->setObjectName(QStringLiteral("PanelTools"));
  panelTools->setWidgetResizable(true);
  panelTools->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panelTools->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  panelTools->setWidget(buildSettingsPanel());
  GuardWheelInScrollArea(panelTools);
  panelTools->setMinimumWidth(panelTools->widget()->sizeHint().width() + 20);

  auto* client = new QWidget(this);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  // Shown in place of pageControl_ when there are no pages; refreshEmptyState switches the two.
  pnBackgroundTab_ = new QWidget(client);
  pnBackgroundTab_->setObjectName(QStringLiteral("pnBackgroundTab"));
  {
    auto* layout = new QVBoxLayout(pnBackgroundTab_);
    layout->addStretch();
    auto* title = new QLabel(kImageCaption, pnBackgroundTab_);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);
    auto* text =
        new QLabel(QStringLiteral("Open an image or create a new canvas to start working in the image editor."), pnBackgroundTab_);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
  }
  // Tabs can be dragged; currentChanged drives PageControl1Change, which keeps shownTab_ and the
  // view in step.
  pageControl_ = new QTabWidget(client);
  pageControl_->setObjectName(QStringLiteral("PageControl1"));
  pageControl_->setMovable(true);
  pageControl_->setDocumentMode(true);
  connect(pageControl_, &QTabWidget::currentChanged, this, ImageGuarded([this](int) { PageControl1Change(); }));
  // A dropped tab: the active tab's node settings are stored first.
  // The stack follows the tab bar only after this signal, so the active tab is
  // the one last shown.
  connect(pageControl_->tabBar(), &QTabBar::tabMoved, this, ImageGuarded([this](int, int) {
            if (shownTab_ != nullptr) images_.StoreNodeSettings(shownTab_->image);
          }));
  statusBar_ = new QLabel(client);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar_->setContentsMargins(6, 3, 6, 3);
  // Both take the stretch, but only one is visible at a time.
  clientLayout->addWidget(pnBackgroundTab_, 1);
  clientLayout->addWidget(pageControl_, 1);
  clientLayout->addWidget(statusBar_);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(panelTools);
  splitter->addWidget(client);
  // The client column takes any extra width; the settings panel keeps its size.
  splitter->setStretchFactor(1, 1);
  splitter->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(toolbar);
  layout->addWidget(splitter, 1);
}

// The panel is created without a parent; setWidget on the scroll area adopts it.
QWidget* TFormImageEditorFinal::buildSettingsPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("BCPanelTools"));
  auto* layout = new QVBoxLayout(panel);
  auto section = [&](const QString& title) {
    auto* box = new QGroupBox(title, panel);
    layout->addWidget(box);
    auto* grid = new QGridLayout(box);
    return grid;
  };
  auto pushButton = [&](const char* name, const QString& text) {
    auto* widget = new QPushButton(text, panel);
    widget->setObjectName(QLatin1String(name));
    return widget;
  };

  QGridLayout* file = section(QStringLiteral("File / Status"));
  file->addWidget(new QLabel(QStringLiteral("File"), panel), 0, 0);
  editFileName_ = new QLineEdit(panel);
  editFileName_->setObjectName(QStringLiteral("EditFileName"));
  editFileName_->setReadOnly(true);
  file->addWidget(editFileName_, 0, 1);
  // The Crop button is checkable, but RefreshControls sets its checked state from the tab's
  // CropMode; the click slot toggles the mode itself.
  QPushButton* import = pushButton("btnImport", QStringLiteral("Import"));
  connect(import, &QPushButton::clicked, this, ImageGuarded([this] { btnImportClick(); }));
  QPushButton* crop = pushButton("btnCropArea", QStringLiteral("Crop"));
  crop->setCheckable(true);
  connect(crop, &QPushButton::clicked, this, ImageGuarded([this] { btnCropAreaClick(); }));
  file->addWidget(import, 1, 0, 1, 2);
  file->addWidget(crop, 2, 0, 1, 2);

  QGridLayout* cropBox = section(QStringLiteral("Crop"));
  // A width or height of 0 is allowed by the spin range, but CropSettingsChanged raises both to 1
  // before use.
  edLeft_ = NewSpin(panel, "EdLeft", 0, kMaxImageSide);
  edTop_ = NewSpin(panel, "EdTop", 0, kMaxImageSide);
  edWidth_ = NewSpin(panel, "EdWidth", 0, kMaxImageSide);
  edHeight_ = NewSpin(panel, "EdHeight", 0, kMaxImageSide);
  const std::pair<const char*, QSpinBox*> cropFields[] = {
      {"Left", edLeft_}, {"Top", edTop_}, {"Width", edWidth_}, {"Height", edHeight_}};
  int row = 0;
  // Two fields per grid row: field n goes to row n/2, its label in column (n%2)*2 and its spin one
  // to the right. Width (n = 2) lands in row 1, columns 0 and 1; Height (n = 3) in row 1, columns
  // 2 and 3.
  for (const auto& [label, spin] : cropFields) {
    cropBox->addWidget(new QLabel(QLatin1String(label), panel), row / 2, (row % 2) * 2);
    cropBox->addWidget(spin, row / 2, (row % 2) * 2 + 1);
    connect(spin, &QSpinBox::valueChanged, this, ImageGuarded([this](int) { CropSettingsChanged(); }));
    ++row;
  }

  QGridLayout* toolBox = section(QStringLiteral("Tools"));
  tools_ = new QButtonGroup(this);
  tools_->setExclusive(true);
  const std::pair<const char*, const char*> toolButtons[] = {
      {"tbPencil", "Pencil"}, {"tbEraser", "Eraser"}, {"tbLine", "Line"},           {"tbRectangle", "Rectangle"},
      {"tbEllipse", "Ellipse"}, {"tbFill", "Fill"},   {"tbColorPicker", "Eyedropper"},
  };
  // Button ids count up from iftPencil in list order, and ToolButtonClick casts the id back, so
  // the list must follow the enum order up to iftColorPicker. The grid cell also comes from the
  // id: if iftPencil is 0, ids 0..6 fill rows 0..3 and next below is (7+1)/2 = 4, the first free
  // row.
  int tool = iftPencil;
  for (const auto& [name, text] : toolButtons) {
    QPushButton* toolButton = pushButton(name, QLatin1String(text));
    toolButton->setCheckable(true);
    tools_->addButton(toolButton, tool);
    toolBox->addWidget(toolButton, tool / 2, tool % 2);
    ++tool;
  }
  connect(tools_, &QButtonGroup::idClicked, this,
          ImageGuarded([this](int id) { ToolButtonClick(static_cast<TImageEditorFinalTool>(id)); }));
  int next = (tool + 1) / 2;
  toolBox->addWidget(new QLabel(QStringLiteral("Brush Size"), panel), next, 0);
  // Brush sizes run from 1 to the document's kMaxBrushSize.
  spBrushSize_ = NewSpin(panel, "spBrushSize", 1, TImageEditorFinalDocument::kMaxBrushSize);
  connect(spBrushSize_, &QSpinBox::valueChanged, this, ImageGuarded([this](int) { BrushSizeChanged(); }));
  toolBox->addWidget(spBrushSize_, next++, 1);
  chkShowGrid_ = new QCheckBox(QStringLiteral("Show Grid"), panel);
  chkShowGrid_->setObjectName(QStringLiteral("chkShowGrid"));
  chkFilledShapes_ = new QCheckBox(QStringLiteral("Filled"), panel);
  chkFilledShapes_->setObjectName(QStringLiteral("chkFilledShapes"));
  // Both boxes share one slot, which writes both values each time either one changes.
  for (QCheckBox* box : {chkShowGrid_, chkFilledShapes_})
    connect(box, &QCheckBox::toggled, this, ImageGuarded([this](bool) { ToggleOptionChanged(); }));
  toolBox->addWidget(chkShowGrid_, next, 0);
  toolBox->addWidget(chkFilledShapes_, next++, 1);
  toolBox->addWidget(new QLabel(QStringLiteral("Foreground Color"), panel), next, 0);
  pnlForegroundColor_ = pushButton("pnlForegroundColor", QString());
  connect(pnlForegroundColor_, &QPushButton::clicked, this, ImageGuarded([this] { ForegroundColorClick(); }));
  toolBox->addWidget(pnlForegroundColor_, next++, 1);
  toolBox->addWidget(new QLabel(QStringLiteral("Background Color"), panel), next, 0);
  pnlBackgroundColor_ = pushButton("pnlBackgroundColor", QString());
  connect(pnlBackgroundColor_, &QPushButton::clicked, this, ImageGuarded([this] { BackgroundColorClick(); }));
  toolBox->addWidget(pnlBackgroundColor_, next++, 1);

  QGridLayout* output = section(QStringLiteral("Output"));
  // The range allows 0; OutputSettingsChanged checks the size with 0 counted as 1.
  edOutWidth_ = NewSpin(panel, "EdOutWidth", 0, kMaxImageSide);
  edOutHeight_ = NewSpin(panel, "EdOutHeight", 0, kMaxImageSide);
  output->addWidget(new QLabel(QStringLiteral("Width"), panel), 0, 0);
  output->addWidget(edOutWidth_, 0, 1);
  output->addWidget(new QLabel(QStringLiteral("Height"), panel), 0, 2);
  output->addWidget(edOutHeight_, 0, 3);
  for (QSpinBox* spin : {edOutWidth_, edOutHeight_})
    connect(spin, &QSpinBox::valueChanged, this, ImageGuarded([this](int) { OutputSettingsChanged(); }));
  cbSaveToData_ = new QCheckBox(QStringLiteral("Include in Build"), panel);
  cbSaveToData_->setObjectName(QStringLiteral("cbSaveToData"));
  connect(cbSaveToData_, &QCheckBox::toggled, this, ImageGuarded([this](bool) { cbSaveToDataChange(); }));
  output->addWidget(cbSaveToData_, 1, 0, 1, 4);
  auto* palette = new QGroupBox(QStringLiteral("Palette"), panel);
  palette->setObjectName(QStringLiteral("rgPaletteOptions"));
  auto* paletteLayout = new QVBoxLayout(palette);
  // Button ids 0..2 follow the list order; the tab stores id plus 1, so PaletteOption runs 1..3.
  paletteOptions_ = new QButtonGroup(this);
  int item = 0;
  for (const char* text : {"Original", "256 Colors", "Unified"}) {
    auto* radio = new QRadioButton(QLatin1String(text), palette);
    paletteOptions_->addButton(radio, item++);
    paletteLayout->addWidget(radio);
  }
  connect(paletteOptions_, &QButtonGroup::idClicked, this, ImageGuarded([this](int id) { rgPaletteOptionsClick(id); }));
  output->addWidget(palette, 2, 0, 1, 4);
  // The stretch keeps the groups at the top of the panel.
  layout->addStretch();
  return panel;
}

// ---- Tabs ----

TImageEditorTabData* TFormImageEditorFinal::TabAt(int index) const {
  // The index is the position in tabs_, which is creation order; dragging tabs in the bar does not
  // reorder tabs_.
  return index >= 0 && index < TabCount() ? &tabs_[static_cast<size_t>(index)]->data : nullptr;
}

// Linear search by page pointer; with no page (no tabs) the answer is null.
TFormImageEditorFinal::Tab* TFormImageEditorFinal::tabOfPage(const QWidget* page) const {
  if (page == nullptr) return nullptr;
  for (const auto& tab : tabs_)
    if (tab->ScrollBox == page) return tab.get();
  return nullptr;
}

// Every notion of the active tab goes through the tab widget's current page.
TFormImageEditorFinal::Tab* TFormImageEditorFinal::activeTabRecord() const { return tabOfPage(pageControl_->currentWidget()); }

TImageEditorTabData* TFormImageEditorFinal::ActiveTab() const {
  Tab* tab = activeTabRecord();
  return tab != nullptr ? &tab->data : nullptr;
}

TImageEditorFinalCanvas* TFormImageEditorFinal::ActiveCanvas() const {
  Tab* tab = activeTabRecord();
  return tab != nullptr ? tab->Canvas : nullptr;
}

TImageCropView* TFormImageEditorFinal::ActiveCropView() const {
  Tab* tab = activeTabRecord();
  return tab != nullptr ? tab->CropControl : nullptr;
}

QScrollArea* TFormImageEditorFinal::ActiveScrollBox() const {
  Tab* tab = activeTabRecord();
  return tab != nullptr ? tab->ScrollBox : nullptr;
}

// A negative id marks a file outside the project (btnOpenClick passes -1), so no tab is searched
// for it.
TFormImageEditorFinal::Tab* TFormImageEditorFinal::tabOfNode(int32_t nodeId) const {
  if (nodeId < 0) return nullptr;
  for (const auto& tab : tabs_)
    if (tab->data.ProjectNodeId == nodeId) return tab.get();
  return nullptr;
}

// Matches by identity, not by file path.
TFormImageEditorFinal::Tab* TFormImageEditorFinal::tabOf(const TImageDocument& image) const {
  for (const auto& tab : tabs_)
    if (&tab->image == &image) return tab.get();
  return nullptr;
}

// Builds one page and its record, adds it and makes it current. The lambdas capture a raw pointer
// to the record; the record lives in a unique_ptr, so moving it into tabs_ does not move the Tab
// itself.
TFormImageEditorFinal::Tab& TFormImageEditorFinal::CreateTab(TImageDocument& image) {
  auto record = std::make_unique<Tab>(image);
  Tab& tab = *record;

  tab.ScrollBox = new QScrollArea;
  tab.ScrollBox->setFrameShape(QFrame::NoFrame);
  // The host keeps the size refreshView and centreView give it, which may exceed the viewport and
  // so bring scroll bars.
  tab.ScrollBox->setWidgetResizable(false);
  tab.ScrollBox->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                                   .arg(QLatin1String(kScrollBoxColour)));
  tab.host = new QWidget;
  tab.ScrollBox->setWidget(tab.host);
  // The form watches the viewport's events to catch Ctrl plus wheel for zooming.
  tab.ScrollBox->viewport()->installEventFilter(this);

  tab.Canvas = new TImageEditorFinalCanvas(tab.host);
  tab.Canvas->SetDocument(tab.data.Document.get());
  tab.Canvas->SetCurrentTool(currentTool_);
  connect(tab.Canvas, &TImageEditorFinalCanvas::colorPicked, this,
          ImageGuarded([this](QRgb colour, TImageEditorFinalColorTarget target) { colourPicked(colour, target); }));
  tab.CropControl = new TImageCropView(tab.host);
  tab.CropControl->hide();
  Tab* raw = &tab;
  connect(tab.CropControl, &TImageCropView::areaChanged, this, ImageGuarded([this, raw](const QRect&) { cropAreaChanged(*raw); }));

  connect(tab.data.Document.get(), &TImageEditorFinalDocument::changed, this, ImageGuarded([this, raw] { documentChanged(*raw); }));

  // Pushed before addTab: adding the first page and making it current emit currentChanged, and
  // PageControl1Change must then find the record in tabs_.
  tabs_.push_back(std::move(record));
  pageControl_->addTab(tab.ScrollBox, tab.data.Caption());
  pageControl_->setCurrentWidget(tab.ScrollBox);
  // refreshView fits the zoom and may return early after SetZoom; the rest of that refresh comes
  // back through the document's changed signal.
  tab.Canvas->Refresh();
  refreshView(tab, true, true, true);
  refreshEmptyState();
  return tab;
}

// Order matters: the record leaves tabs_ first so lookups made by signals during removal no longer
// find it; its document is disconnected from this form; removing the page emits currentChanged,
// which makes the next page active; then the page with its canvas and crop view is deleted,
// images_ closes the document, and only then is the record freed.
void TFormImageEditorFinal::removeTab(Tab& tab) {
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [&tab](const auto& record) { return record.get() == &tab; });
  // An unknown tab is ignored.
  if (it == tabs_.end()) return;
  std::unique_ptr<Tab> record = std::move(*it);
  tabs_.erase(it);
  if (shownTab_ == record.get()) shownTab_ = nullptr;
  QScrollArea* page = record->ScrollBox;
  record->data.Document->disconnect(this);
  pageControl_->removeTab(pageControl_->indexOf(page));
  delete page;
  images_.Close(record->image);
  record.reset();
  refreshEmptyState();
  RefreshControls();
  if (Tab* active = activeTabRecord()) refreshView(*active, true, true, true);
}

// If the tab is already current no currentChanged follows, so nothing is refreshed.
void TFormImageEditorFinal::activate(Tab& tab) { pageControl_->setCurrentWidget(tab.ScrollBox); }

// When images_.QueryClose refuses, the tab stays open and false is returned.
bool TFormImageEditorFinal::closeTabAsked(Tab& tab) {
  if (!images_.QueryClose(tab.image)) return false;
  removeTab(tab);
  return true;
}

// True only when an active tab existed and was closed.
bool TFormImageEditorFinal::btnCloseTabClick() {
  Tab* tab = activeTabRecord();
  return tab != nullptr && closeTabAsked(*tab);
}

// Records the shown tab for the tabMoved handler and hands the form-wide tool to the newly shown
// canvas, since each canvas holds its own copy; then the panel and the fitted, centred view
// follow.
void TFormImageEditorFinal::PageControl1Change() {
  Tab* tab = activeTabRecord();
  shownTab_ = tab;
  if (tab != nullptr) tab->Canvas->SetCurrentTool(currentTool_);
  RefreshControls();
  if (tab != nullptr) refreshView(*tab, true, true, true);
}

// ---- The shell's operations ----

bool TFormImageEditorFinal::IsProjectImageOpen(int32_t nodeId) const { return tabOfNode(nodeId) != nullptr; }

// Nothing happens for a node that has no open tab.
void TFormImageEditorFinal::ActivateProjectImage(int32_t nodeId) {
  if (Tab* tab = tabOfNode(nodeId)) activate(*tab);
}

// Only nodes of type pnImage open; one already open is brought to the front instead of opened
// twice.
void TFormImageEditorFinal::OpenProjectImageNode(int32_t nodeId) {
  TProjectNode* node = project_.FindNodeById(nodeId);
  if (node == nullptr || node->NodeType != pnImage) return;
  if (Tab* tab = tabOfNode(nodeId)) {
    activate(*tab);
    return;
  }
  OpenImageFile(node->FullPath, nodeId);
}

void TFormImageEditorFinal::RenameProjectImage(int32_t nodeId) { images_.RenameProjectImage(nodeId); }

// The tab is brought forward first, so the close question concerns a visible image.
void TFormImageEditorFinal::CloseProjectImage(int32_t nodeId) {
  Tab* tab = tabOfNode(nodeId);
  if (tab == nullptr) return;
  activate(*tab);
  closeTabAsked(*tab);
}

// Closes the tab without asking about unsaved changes.
void TFormImageEditorFinal::DiscardProjectImage(int32_t nodeId) {
  if (Tab* tab = tabOfNode(nodeId)) removeTab(*tab);
}

// removeTab erases the front record each time, so the loop ends; no close question is asked for
// any tab.
void TFormImageEditorFinal::CloseAllDocuments() {
  while (!tabs_.empty()) removeTab(*tabs_.front());
}

bool TFormImageEditorFinal::SaveAllModifiedTabs() { return images_.SaveAll(); }

bool TFormImageEditorFinal::SaveProjectImage(int32_t nodeId) { return images_.SaveNode(nodeId); }

bool TFormImageEditorFinal::QueryCloseAll() { return images_.QueryCloseAll(); }

bool TFormImageEditorFinal::HasUnsavedChanges() const { return images_.HasUnsavedChanges(); }

// A refusal from QueryCloseAll leaves closed false and the window stays open; if the body does not
// reach its end, the close is refused the same way.
void TFormImageEditorFinal::closeEvent(QCloseEvent* event) {
  bool closed = false;
  RunGuarded(
      [&] {
        if (!QueryCloseAll()) return;
        fitTimer_.stop();
        CloseAllDocuments();
        closed = true;
      },
      LogReport(kImageCaption));
  event->setAccepted(closed);
}

// ---- Opening and creating ----

void TFormImageEditorFinal::btnOpenClick() {
  // An empty path means the dialog was cancelled.
  const QString path = GetPrompter().openFile(QStringLiteral("Open Image"), QString(), kOpenFilter);
  if (!path.isEmpty()) OpenImageFile(path, -1);
}

// images_ may hand back a document that already has a tab, which is then reused; a null answer
// means nothing was opened.
TImageEditorTabData* TFormImageEditorFinal::OpenImageFile(const QString& path, int32_t nodeId) {
  TImageDocument* image = images_.OpenImageFile(path, nodeId);
  if (image == nullptr) return nullptr;
  if (Tab* open = tabOf(*image)) {
    activate(*open);
    RefreshControls();
    return &open->data;
  }
  Tab& tab = CreateTab(*image);
  // A new tab starts at the zoom that fits the scroll box's whole area.
  tab.document().SetZoom(FitZoom(tab.ScrollBox->maximumViewportSize(), tab.document().Bitmap().size()));
  tab.Canvas->Refresh();
  refreshCaption(tab);
  RefreshControls();
  refreshView(tab, true, true, true);
  return &tab.data;
}

// The dialog's size is clamped to 1..kMaxSide on each side before the image is made: a width of 0
// becomes 1.
void TFormImageEditorFinal::btnNewClick() {
  NewImageChoice choice;
  if (!newImageDialog_ || !newImageDialog_(choice)) return;
  choice.width = std::clamp(choice.width, 1, TfrmNewFinalImage::kMaxSide);
  choice.height = std::clamp(choice.height, 1, TfrmNewFinalImage::kMaxSide);
  Tab& tab = CreateTab(*images_.NewImage(choice));
  tab.Canvas->Refresh();
  refreshCaption(tab);
  RefreshControls();
  refreshView(tab, true, true, true);
}

// ---- Saving ----

bool TFormImageEditorFinal::SaveActiveTab(bool saveAs) {
  // With no active tab nothing is saved and false is returned.
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return false;
  const bool saved = images_.SaveImage(tab->image, saveAs);
  // The status line is refreshed whether the save succeeded or not.
  refreshStatus();
  return saved;
}

// Called by images_ after a save. In crop mode the crop area is rebuilt with reset on, through
// ClampCropEdges; the view keeps its zoom (no fit) but is recentred and rebuilt.
void TFormImageEditorFinal::DocumentSaved(TImageDocument& image) {
  Tab* tab = tabOf(image);
  if (tab == nullptr) return;
  tab->Canvas->Refresh();
  if (tab->data.CropMode) setupCropControl(*tab, true);
  refreshCaption(*tab);
  RefreshControls();
  refreshView(*tab, false, true, true);
}

// Called by images_ after a rename; the tab text and the file field follow.
void TFormImageEditorFinal::DocumentRenamed(TImageDocument& image) {
  Tab* tab = tabOf(image);
  if (tab == nullptr) return;
  refreshCaption(*tab);
  RefreshControls();
}

// ---- Import ----

void TFormImageEditorFinal::btnImportClick() {
  Tab* tab = activeTabRecord();
  if (tab != nullptr && !tab->data.IsProject()) {
    ImportExternalTab();
    return;
  }
  TProjectNode* folder = images_.ImagesFolder();
  if (folder == nullptr) {
    ShowError(kMissingImagesFolder);
    return;
  }
  TProjectNode* node = ImportImageAsBmp(project_, folder);
  if (node == nullptr) return;
  // explorer_ may be empty or return null; the tree is then left untouched.
  if (ExplorerPort* explorer = explorer_ ? explorer_() : nullptr) explorer->AddTreeNode(folder->Id, *node);
  OpenProjectImageNode(node->Id);
}

// images_ creates the project node for the tab's document; the tree entry goes under that node's
// parent.
void TFormImageEditorFinal::ImportExternalTab() {
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return;
  TProjectNode* node = images_.ImportExternal(tab->image);
  if (node == nullptr) return;
  if (ExplorerPort* explorer = explorer_ ? explorer_() : nullptr) explorer->AddTreeNode(node->Parent->Id, *node);
  ShowInformation(QStringLiteral("The external tab has been imported into the project."));
}

// ---- View ----

void TFormImageEditorFinal::documentChanged(Tab& tab) {
  // No fit here. Centring is skipped during a wheel zoom because wheelOverScrollBox places the
  // view and the scroll bars itself.
  refreshView(tab, false, !zoomingAtPoint_, true);
  refreshCaption(tab);
  if (&tab == activeTabRecord()) RefreshControls();
}

void TFormImageEditorFinal::refreshView(Tab& tab, bool fit, bool centre, bool rebuild) {
  TImageEditorFinalDocument& document = tab.document();
  // Zooms within 0.0001 count as equal. When the fitted zoom differs, SetZoom's changed signal
  // runs documentChanged, which calls back with fit off and centring unless a wheel zoom is under
  // way; this call's own centre and rebuild flags are then dropped.
  if (fit) {
    const double zoom = FitZoom(tab.ScrollBox->maximumViewportSize(), document.Bitmap().size());
    if (std::abs(zoom - document.Zoom()) > 0.0001) {
      document.SetZoom(zoom);  // comes back here through the change signal
      return;
    }
  }
  // In crop mode a rebuild passes the bitmap and zoom to the crop view again, without resetting
  // the area; otherwise the widget just repaints.
  if (tab.data.CropMode) {
    if (rebuild)
      setupCropControl(tab, false);
    else
      tab.CropControl->update();
  } else if (rebuild) {
    tab.Canvas->Refresh();
  } else {
    tab.Canvas->update();
  }
  if (centre) {
    centreView(tab);
  } else {
    // Without centring the view stays where it is and the host only grows to cover it: with an
    // 800x600 client and a 1200x500 view at (0,0), the host becomes 1200x600.
    QWidget* view = tab.view();
    const QSize client = ClientFor(tab.ScrollBox, view->size());
    tab.host->resize(std::max(client.width(), view->x() + view->width()), std::max(client.height(), view->y() + view->height()));
  }
  // The status line shows the active tab, so other tabs leave it alone.
  if (&tab == activeTabRecord()) refreshStatus();
}

// The host is at least the client area and reaches past the view's far edge, so the scroll bars
// can reach all of the view.
void TFormImageEditorFinal::centreView(Tab& tab) {
  QWidget* view = tab.view();
  const QSize client = ClientFor(tab.ScrollBox, view->size());
  const int left = CentredOffset(client.width(), view->width());
  const int top = CentredOffset(client.height(), view->height());
  view->move(left, top);
  tab.host->resize(std::max(client.width(), left + view->width()), std::max(client.height(), top + view->height()));
}

void TFormImageEditorFinal::RefreshActiveView(bool fit, bool centre, bool rebuild) {
  if (Tab* tab = activeTabRecord()) refreshView(*tab, fit, centre, rebuild);
}

// Recentres at once without fitting, and restarts the timer for one more recentring after the
// resizing stops.
void TFormImageEditorFinal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RefreshActiveView(false, true, false);
  fitTimer_.start();
}

void TFormImageEditorFinal::DeferredFitTimer() {
  fitTimer_.stop();
  RefreshActiveView(false, true, false);
}

// The zoom buttons only set the document's zoom; the redraw follows from its changed signal.
void TFormImageEditorFinal::btnZoomInClick() {
  if (Tab* tab = activeTabRecord()) tab->document().SetZoom(ZoomStepIn(tab->document().Zoom()));
}

void TFormImageEditorFinal::btnZoomOutClick() {
  if (Tab* tab = activeTabRecord()) tab->document().SetZoom(ZoomStepOut(tab->document().Zoom()));
}

void TFormImageEditorFinal::btnZoom100Click() {
  if (Tab* tab = activeTabRecord()) tab->document().SetZoom(1.0);
}

// Only Ctrl plus wheel over the active tab's viewport is taken; other events pass to the base
// class, so a plain wheel still scrolls.
bool TFormImageEditorFinal::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    Tab* tab = activeTabRecord();
    if ((wheel->modifiers() & Qt::ControlModifier) && tab != nullptr && watched == tab->ScrollBox->viewport()) {
      // Starts as handled, so if the guarded body does not finish the event is still consumed
      // rather than scrolling the box.
      bool handled = true;
      RunGuarded([&] { handled = wheelOverScrollBox(*tab, wheel); }, LogReport(kImageCaption));
      return handled;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Zooms while keeping the image point under the mouse in place. In crop mode, or when the zoom is
// not positive (including NaN), it falls back to the plain zoom steps, which recentre.
bool TFormImageEditorFinal::wheelOverScrollBox(Tab& tab, QWheelEvent* event) {
  event->accept();
  TImageEditorFinalDocument& document = tab.document();
  const int delta = event->angleDelta().y();
  const double zoom = document.Zoom();
  if (tab.data.CropMode || !(zoom > 0)) {
    if (delta > 0) btnZoomInClick();
    if (delta < 0) btnZoomOutClick();
    return true;
  }
  QWidget* view = tab.Canvas;
  const QPoint mouse = event->position().toPoint();
  QScrollBar* horizontal = tab.ScrollBox->horizontalScrollBar();
  QScrollBar* vertical = tab.ScrollBox->verticalScrollBar();
  // The image point under the mouse is found from the scroll offsets, the mouse position, the
  // canvas position, the current zoom and the bitmap size.
  const QPointF point =
      ImagePointUnder(QPoint(horizontal->value(), vertical->value()), mouse, view->pos(), zoom, document.Bitmap().size());
  // Any upward delta of 1 or more zooms in, any negative one zooms out; a zero vertical delta, as
  // from a horizontal wheel, keeps the zoom and returns below.
  const double next = delta >= 1 ? ZoomStepIn(zoom) : delta < 0 ? ZoomStepOut(zoom) : zoom;
  // A step at a zoom limit gives the same zoom, so nothing moves.
  if (std::abs(next - zoom) < 0.0001) return true;
  // The flag stops documentChanged from centring during SetZoom; it is cleared right after.
  zoomingAtPoint_ = true;
  document.SetZoom(next);
  zoomingAtPoint_ = false;
  // Centred after SetZoom has resized the canvas, so the client size and view position used below
  // are those of the new zoom.
  centreView(tab);
  const QSize client = ClientFor(tab.ScrollBox, view->size());
  horizontal->setValue(ScrollKeepingPoint(client.width(), view->width(), view->x(), point.x(), next, mouse.x()));
  vertical->setValue(ScrollKeepingPoint(client.height(), view->height(), view->y(), point.y(), next, mouse.y()));
  return true;
}

// ---- Crop mode ----

void TFormImageEditorFinal::btnCropAreaClick() {
  // With no tab, RefreshControls puts the checkable Crop button, just toggled by the click, back
  // to unchecked.
  Tab* tab = activeTabRecord();
  if (tab == nullptr) {
    RefreshControls();
    return;
  }
  // Entering crop mode, setupCropControl fills the crop fields itself; leaving it, the fields
  // return to the whole bitmap's size.
  tab->data.CropMode = !tab->data.CropMode;
  showView(*tab);
  if (!tab->data.CropMode) refreshCropFields();
  RefreshControls();
  // The widget just shown is centred in the scroll box.
  centreView(*tab);
}

// Entering crop mode the crop view is set up before the canvas hides; leaving it, editing is
// turned off before the crop view hides.
void TFormImageEditorFinal::showView(Tab& tab) {
  if (tab.data.CropMode) {
    setupCropControl(tab, false);
    tab.Canvas->hide();
  } else {
    tab.CropControl->SetEditing(false);
    tab.CropControl->hide();
    tab.Canvas->show();
  }
}

void TFormImageEditorFinal::setupCropControl(Tab& tab, bool reset) {
  // With no crop view or no bitmap there is nothing to show.
  if (tab.CropControl == nullptr) return;
  const QImage& image = tab.document().Bitmap();
  if (image.isNull()) return;
  // The image and zoom are passed even outside crop mode, so the crop view matches the document
  // whenever it is shown.
  tab.CropControl->SetImage(image, tab.document().Zoom());
  if (!tab.data.CropMode) {
    tab.CropControl->SetEditing(false);
    tab.CropControl->hide();
    return;
  }
  // The clamped edges are stored back, so CropRect always holds what ClampCropEdges returned.
  tab.data.CropRect = ClampCropEdges(tab.data.CropRect, image.size(), reset);
  const CropEdges& crop = tab.data.CropRect;
  // updating_ is held while the area is replaced, so slots reached from it skip their writes; the
  // old value is restored rather than cleared, so a caller already inside an update keeps its
  // guard.
  const bool wasUpdating = updating_;
  updating_ = true;
  tab.CropControl->ClearAreas();
  // Edges are turned into a rectangle with right minus left as width: edges 10, 20, 110, 70 give
  // QRect(10, 20, 100, 50).
  tab.CropControl->AddArea(QRect(int(crop.left), int(crop.top), int(crop.right - crop.left), int(crop.bottom - crop.top)));
  tab.CropControl->SetEditing(true);
  tab.CropControl->show();
  updating_ = wasUpdating;
  refreshCropFields();
}

// Each change of the crop view's area is copied into CropRect as edges, right being x plus width:
// QRect(5, 5, 20, 10) becomes 5, 5, 25, 15.
void TFormImageEditorFinal::cropAreaChanged(Tab& tab) {
  if (tab.data.CropMode) {
    if (std::optional<QRect> area = tab.CropControl->SelectedArea())
      tab.data.CropRect = CropEdges{double(area->x()), double(area->y()), double(area->x() + area->width()),
                                    double(area->y() + area->height())};
  }
  // The fields and status line show the active tab only, so an inactive tab stops after storing
  // its edges.
  if (&tab != activeTabRecord()) return;
  refreshCropFields();
  refreshStatus();
}

void TFormImageEditorFinal::refreshCropFields() {
  // Writing the spins emits valueChanged; with updating_ set, CropSettingsChanged returns at once
  // instead of feeding the values back.
  const bool wasUpdating = updating_;
  updating_ = true;
  Tab* tab = activeTabRecord();
  std::optional<QRect> area = tab != nullptr && tab->data.CropMode ? tab->CropControl->SelectedArea() : std::nullopt;
  // In crop mode the fields mirror the area and CropRect is written again from it; the minimums
  // keep the values in the spin ranges, since the area is not held inside the image.
  if (area) {
    tab->data.CropRect = CropEdges{double(area->x()), double(area->y()), double(area->x() + area->width()),
                                   double(area->y() + area->height())};
    edWidth_->setValue(std::max(1, area->width()));
    edHeight_->setValue(std::max(1, area->height()));
    edLeft_->setValue(std::max(0, area->x()));
    edTop_->setValue(std::max(0, area->y()));
  } else {
    // Outside crop mode the fields show the whole bitmap at 0, 0, or zeros when no tab is open.
    const QSize size = tab != nullptr ? tab->document().Bitmap().size() : QSize(0, 0);
    edWidth_->setValue(size.width());
    edHeight_->setValue(size.height());
    edLeft_->setValue(0);
    edTop_->setValue(0);
  }
  updating_ = wasUpdating;
}

void TFormImageEditorFinal::CropSettingsChanged() {
  Tab* tab = activeTabRecord();
  // Acts only on values the user entered in crop mode for an active tab with an area.
  if (updating_ || tab == nullptr || !tab->data.CropMode || !tab->CropControl->SelectedArea()) return;
  // Width and height below 1 become 1. The area is read back afterwards, not taken from the spins,
  // and refreshCropFields then shows what the crop view holds.
  tab->CropControl->SetArea(
      QRect(edLeft_->value(), edTop_->value(), std::max(edWidth_->value(), 1), std::max(edHeight_->value(), 1)));
  const QRect area = *tab->CropControl->SelectedArea();
  tab->data.CropRect =
      CropEdges{double(area.x()), double(area.y()), double(area.x() + area.width()), double(area.y() + area.height())};
  refreshCropFields();
  refreshStatus();
}

// ---- Settings panel ----

void TFormImageEditorFinal::OutputSettingsChanged() {
  // Rejects sizes outside the image limit, counting 0 as 1; RefreshControls then puts the tab's
  // stored values back into the spins.
  Tab* tab = activeTabRecord();
  if (updating_ || tab == nullptr) return;
  const int width = edOutWidth_->value();
  const int height = edOutHeight_->value();
  if (!IsImageSizeAllowed(std::max(1, width), std::max(1, height))) {
    ShowError(ImageSizeLimitText());
    RefreshControls();
    return;
  }
  // An accepted size is stored in the tab, saved with the node settings and marks the document
  // modified; the caption is refreshed after that.
  tab->data.OutputWidth = width;
  tab->data.OutputHeight = height;
  images_.StoreNodeSettings(tab->image);
  tab->document().SetModified(true);
  refreshCaption(*tab);
  refreshStatus();
}

// The flag is stored with the node settings without marking the document modified.
void TFormImageEditorFinal::cbSaveToDataChange() {
  Tab* tab = activeTabRecord();
  if (updating_ || tab == nullptr) return;
  tab->data.IncludeInBuild = cbSaveToData_->isChecked();
  images_.StoreNodeSettings(tab->image);
}

// Stores the radio id plus 1: the first radio becomes 1. RefreshControls maps it back.
void TFormImageEditorFinal::rgPaletteOptionsClick(int index) {
  Tab* tab = activeTabRecord();
  if (updating_ || tab == nullptr) return;
  tab->data.PaletteOption = index + 1;
  images_.StoreNodeSettings(tab->image);
}

// Ids outside the tool range are ignored. The tool belongs to the form; the active canvas gets it
// now, others when their tab is shown.
void TFormImageEditorFinal::ToolButtonClick(TImageEditorFinalTool tool) {
  if (tool < iftPencil || tool > iftColorPicker) return;
  currentTool_ = tool;
  if (QAbstractButton* button = tools_->button(tool)) button->setChecked(true);
  if (TImageEditorFinalCanvas* canvas = ActiveCanvas()) canvas->SetCurrentTool(tool);
}

// Brush size, grid and filled shapes are document settings, written to the active document only.
void TFormImageEditorFinal::BrushSizeChanged() {
  Tab* tab = activeTabRecord();
  if (updating_ || tab == nullptr) return;
  tab->document().SetBrushSize(spBrushSize_->value());
}

// Both values are written from the boxes, whichever of them changed.
void TFormImageEditorFinal::ToggleOptionChanged() {
  Tab* tab = activeTabRecord();
  if (updating_ || tab == nullptr) return;
  tab->document().SetShowGrid(chkShowGrid_->isChecked());
  tab->document().SetFilledShapes(chkFilledShapes_->isChecked());
}

void TFormImageEditorFinal::ForegroundColorClick() { chooseColour(true); }

void TFormImageEditorFinal::BackgroundColorClick() { chooseColour(false); }

// The dialog starts at the current colour; a cancelled dialog returns no value and changes
// nothing. A chosen colour goes through colourPicked, as the eyedropper's does.
void TFormImageEditorFinal::chooseColour(bool foreground) {
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return;
  TImageEditorFinalDocument& document = tab->document();
  const QString caption = foreground ? QStringLiteral("Foreground Color") : QStringLiteral("Background Color");
  if (std::optional<QRgb> colour =
          GetPrompter().chooseColor(caption, foreground ? document.ForegroundColor() : document.BackgroundColor()))
    colourPicked(*colour, foreground ? iectForeground : iectBackground);
}

// The colour goes to the active document, and the swatches are repainted from it.
void TFormImageEditorFinal::colourPicked(QRgb colour, TImageEditorFinalColorTarget target) {
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return;
  if (target == iectForeground)
    tab->document().SetForegroundColor(colour);
  else
    tab->document().SetBackgroundColor(colour);
  refreshColourPanels();
}

// The size dialog starts from the current size and background colour. A false answer from
// ResizeCanvas is reported as the size limit.
void TFormImageEditorFinal::btnResizeCanvasClick() {
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return;
  TImageEditorFinalDocument& document = tab->document();
  int width = document.Bitmap().width();
  int height = document.Bitmap().height();
  QRgb fill = document.BackgroundColor();
  if (!AskCanvasSize(GetPrompter(), QStringLiteral("Resize Canvas"), width, height, fill)) return;
  if (!document.ResizeCanvas(width, height, fill)) {
    ShowError(ImageSizeLimitText());
    return;
  }
  // In crop mode the crop becomes the whole new image; otherwise the output size follows the new
  // bitmap size.
  if (tab->data.CropMode) {
    tab->data.CropRect = WholeImageCrop(document.Bitmap().size());
  } else {
    tab->data.OutputWidth = document.Bitmap().width();
    tab->data.OutputHeight = document.Bitmap().height();
  }
  images_.StoreNodeSettings(tab->image);
  RefreshControls();
  refreshView(*tab, false, true, true);
}

// Runs the chosen document member on the active document.
void TFormImageEditorFinal::imageOperation(void (TImageEditorFinalDocument::*operation)(), bool resetsSize) {
  Tab* tab = activeTabRecord();
  if (tab == nullptr) return;
  (tab->document().*operation)();
  // After a size-resetting operation the output size and crop cover the new bitmap, are saved with
  // the node settings, and the view is recentred and rebuilt.
  if (resetsSize) {
    const QSize size = tab->document().Bitmap().size();
    tab->data.OutputWidth = size.width();
    tab->data.OutputHeight = size.height();
    tab->data.CropRect = WholeImageCrop(size);
    images_.StoreNodeSettings(tab->image);
    RefreshControls();
    refreshView(*tab, false, true, true);
  } else if (tab->data.CropMode) {
    // Other operations in crop mode rebuild the crop area with reset on.
    setupCropControl(*tab, true);
  }
}

// ---- Filling the controls ----

void TFormImageEditorFinal::refreshCaption(Tab& tab) {
  // indexOf gives -1 for a page not in the tab widget, which leaves the text alone.
  const int index = pageControl_->indexOf(tab.ScrollBox);
  if (index >= 0) pageControl_->setTabText(index, tab.data.Caption());
}

void TFormImageEditorFinal::refreshStatus() {
  const TImageEditorTabData* tab = ActiveTab();
  statusBar_->setText(tab != nullptr ? tab->StatusText() : QStringLiteral("No image open"));
}

// Returns the text now shown in the status line.
QString TFormImageEditorFinal::StatusText() const { return statusBar_->text(); }

void TFormImageEditorFinal::refreshColourPanels() {
  const Tab* tab = activeTabRecord();
  // With no tab the swatches show opaque black and opaque white.
  SetSwatch(pnlForegroundColor_, tab != nullptr ? tab->document().ForegroundColor() : 0xFF000000);
  SetSwatch(pnlBackgroundColor_, tab != nullptr ? tab->document().BackgroundColor() : 0xFFFFFFFF);
}

// Counts the tab widget's pages, not tabs_.
void TFormImageEditorFinal::refreshEmptyState() {
  const bool any = pageControl_->count() > 0;
  pageControl_->setVisible(any);
  pnBackgroundTab_->setVisible(!any);
}

// Fills every control from the active tab under updating_, so the values written here do not flow
// back through the change slots. The names looked up must match those given in buildControls.
void TFormImageEditorFinal::RefreshControls() {
  const bool wasUpdating = updating_;
  updating_ = true;
  Tab* tab = activeTabRecord();
  const bool active = tab != nullptr;
  const bool crop = active && tab->data.CropMode;
  auto find = [this](const char* name) { return findChild<QPushButton*>(QLatin1String(name)); };
  for (const char* name : {"btnSave", "btnSaveAs", "btnCloseTab", "btnCropArea", "btnResizeCanvas", "btnRotateLeft",
                           "btnRotateRight", "btnFlipHorizontal", "btnFlipVertical", "btnGrayscale", "btnInvert",
                           "btnZoomIn", "btnZoomOut", "btnZoom100"})
    find(name)->setEnabled(active);
  find("btnCropArea")->setChecked(crop);
  find("btnUndo")->setEnabled(active && tab->document().CanUndo());
  find("btnRedo")->setEnabled(active && tab->document().CanRedo());
  // Import is enabled whenever the project has an Images folder, even with no tab; for a tab
  // outside the project the text changes, since a click then imports that tab.
  QPushButton* import = find("btnImport");
  import->setEnabled(images_.ImagesFolder() != nullptr);
  import->setText(active && !tab->data.IsProject() ? QStringLiteral("Import to Project") : QStringLiteral("Import"));

  // Drawing tools and their options work only on an active tab outside crop mode.
  const bool drawing = active && !crop;
  for (QAbstractButton* button : tools_->buttons()) button->setEnabled(drawing);
  spBrushSize_->setEnabled(drawing);
  chkShowGrid_->setEnabled(drawing);
  chkFilledShapes_->setEnabled(drawing);
  // The button of the form's current tool is checked again.
  if (QAbstractButton* button = tools_->button(currentTool_)) button->setChecked(true);
  editFileName_->setEnabled(active);
  edOutWidth_->setEnabled(active);
  edOutHeight_->setEnabled(active);
  cbSaveToData_->setEnabled(active);
  for (QAbstractButton* button : paletteOptions_->buttons()) button->setEnabled(active);
  pnlForegroundColor_->setEnabled(active);
  pnlBackgroundColor_->setEnabled(active);
  // The crop fields are editable only in crop mode.
  for (QSpinBox* spin : {edLeft_, edTop_, edWidth_, edHeight_}) spin->setEnabled(crop);

  if (active) {
    const TImageEditorFinalDocument& document = tab->document();
    spBrushSize_->setValue(document.BrushSize());
    chkShowGrid_->setChecked(document.ShowGrid());
    chkFilledShapes_->setChecked(document.FilledShapes());
    const TProjectNode* node = images_.NodeOf(tab->image);
    // A project image shows its node's file name; any other tab shows its display name.
    editFileName_->setText(node != nullptr ? node->FileName : tab->data.DisplayName());
    edOutWidth_->setValue(tab->data.OutputWidth);
    edOutHeight_->setValue(tab->data.OutputHeight);
    cbSaveToData_->setChecked(tab->data.IncludeInBuild);
    // The clamp tolerates stored values outside 1..3: 0 selects the first radio and 7 the last.
    paletteOptions_->button(std::clamp(tab->data.PaletteOption, 1, 3) - 1)->setChecked(true);
    // Also makes the tab's visible widget match its CropMode.
    showView(*tab);
  } else {
    editFileName_->clear();
    edOutWidth_->setValue(0);
    edOutHeight_->setValue(0);
    // Without a tab the output fields read 0, Include in Build is checked and the first palette
    // option is selected.
    cbSaveToData_->setChecked(true);
    paletteOptions_->button(0)->setChecked(true);
  }
  // Crop fields, swatches and status are filled while updating_ is still held.
  refreshCropFields();
  refreshColourPanels();
  refreshStatus();
  updating_ = wasUpdating;
  // Run after the guard is restored; it only shows or hides the tab widget and the empty page.
  refreshEmptyState();
}
