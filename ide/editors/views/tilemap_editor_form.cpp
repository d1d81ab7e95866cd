/*
 * Builds the tilemap editor window: a tile palette column, a map column under a row of tools, and
 * a scrolling options column, all working on one TilemapEditorState (state_) that the palette and
 * map views also read. Loading, saving, captions and the modified mark go through maps_; tilesets
 * are images taken from project image nodes. Mouse signals from the two views become tool strokes
 * on state_, with one undo snapshot per press. Two flags guard the controls: fillingControls_
 * makes handlers ignore widget changes the code makes itself, and loading_ stops edits made while
 * a map loads from counting as modifications or pushing undo. A project observer refreshes the
 * tileset list whenever image nodes change.
 */
#include "ide/editors/views/tilemap_editor_form.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "ide/editors/core/image_size.h"
#include "ide/editors/core/project_images.h"
#include "ide/editors/core/tile_extraction.h"
#include "ide/editors/core/tilemap_file.h"
#include "ide/editors/views/tilemap_views.h"
#include "ide/shell/core/image_file_reader.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"
#include "ide/widgets/flow_layout.h"
#include "ide/widgets/scrolling_area.h"

namespace {

// Title for the window and for every prompt this form shows.
const QString kTilemapCaption = QStringLiteral("Tilemap Editor");

// Any tool value other than eraser or bucket is named Brush.
QString toolName(int tool) {
  switch (tool) {
    case kToolEraser:
      return QStringLiteral("Eraser");
    case kToolBucket:
      return QStringLiteral("Bucket Fill");
    default:
      return QStringLiteral("Brush");
  }
}

QPushButton* button(const char* name, const QString& text, const QString& hint) {
  auto* result = new QPushButton(text);
  result->setObjectName(QLatin1String(name));
  result->setToolTip(hint);
  // Without auto-default, Enter in a field does not click the button.
  result->setAutoDefault(false);
  return result;
}

QSpinBox* spin(const char* name, int low, int high, int value) {
  auto* result = new QSpinBox;
  result->setObjectName(QLatin1String(name));
  result->setRange(low, high);
  result->setValue(value);
  return result;
}

QCheckBox* check(const char* name, const QString& text, bool on) {
  auto* result = new QCheckBox(text);
  result->setObjectName(QLatin1String(name));
  result->setChecked(on);
  return result;
}

// The first folder named "Images", ignoring case, depth first from the roots.
TProjectNode* findImagesFolder(const std::vector<std::unique_ptr<TProjectNode>>& nodes) {
  for (const auto& node : nodes) {
    if (!node->IsFolder()) continue;
    // A folder is tested before its children, and children before the next sibling, so an Images
    // folder nested in an earlier root wins over one at the top of a later root.
    if (node->Name.compare(QLatin1String("Images"), Qt::CaseInsensitive) == 0) return node.get();
    if (TProjectNode* found = findImagesFolder(node->Children)) return found;
  }
  return nullptr;
}

QString TilesetNotInProjectText(int32_t nodeId) {
  return QStringLiteral("The map's tileset (node %1) is not in the project; the palette is empty.").arg(nodeId);
}

}  // namespace

TFormTilemapEditor::TFormTilemapEditor(TProjectManager& project, std::function<ExplorerPort*()> explorer, QWidget* parent)
    : QWidget(parent), project_(project), explorer_(std::move(explorer)), maps_(project, state_) {
  setObjectName(QStringLiteral("FormTilemapEditor"));
  // Tree refreshes are skipped when no explorer callback is set or it returns null.
  maps_.projectTreeChanged = [this] {
    if (ExplorerPort* explorer = explorer_ ? explorer_() : nullptr) explorer->RefreshTree();
  };
  setWindowTitle(kTilemapCaption);
  buildControls();
  // Only children existing now are filtered; the filter handles the undo keys and the palette
  // viewport's resizes.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  sizeMapView();
  sizePaletteView();
  // The constructor's own control filling is over, so later edits count as modifications.
  loading_ = false;
  showModified();
  lblStatus_->setText(QStringLiteral("Tool: Brush | Layer: Tiles | Selected Tile: 0"));
  // Only changes touching image nodes matter: a tileset whose node is gone is dropped first, then
  // the list of candidate images is rebuilt.
  projectChanges_ = project_.Observe([this](const TProjectChange& change) {
    if (!change.Touches(pnImage)) return;
    dropTilesetWhenGone();
    FillTilesetCombo();
  });
}

TFormTilemapEditor::~TFormTilemapEditor() = default;

void TFormTilemapEditor::buildControls() {
  // Left: the tile palette.
  auto* paletteBox = new QGroupBox(QStringLiteral("Tile Palette"));
  auto* paletteLayout = new QVBoxLayout(paletteBox);
  auto* tilesetBox = new QGroupBox(QStringLiteral("Tileset"));
  auto* tilesetForm = new QFormLayout(tilesetBox);
  // A narrow window puts the labels above their fields.
  tilesetForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
  cbTilesetSelect_ = new QComboBox;
  cbTilesetSelect_->setObjectName(QStringLiteral("cbTilesetSelect"));
  tilesetForm->addRow(QStringLiteral("Image:"), cbTilesetSelect_);
  edTileWidth_ = spin("edTileWidth", kMinTileSide, kMaxTileSide, 16);
  edTileHeight_ = spin("edTileHeight", kMinTileSide, kMaxTileSide, 16);
  auto* tileSize = new QHBoxLayout;
  tileSize->addWidget(edTileWidth_);
  tileSize->addWidget(new QLabel(QStringLiteral("x")));
  tileSize->addWidget(edTileHeight_);
  tilesetForm->addRow(QStringLiteral("Tile Size:"), tileSize);
  shBackgroundColor_ = new TilemapSwatch;
  shBackgroundColor_->setObjectName(QStringLiteral("shBackgroundColor"));
  // The swatch starts from the colour already in state_.
  shBackgroundColor_->SetColor(ColorFromTColor(state_.TilesetBackgroundColor));
  shBackgroundColor_->setToolTip(QStringLiteral("Tileset background color (click, then click the palette)"));
  auto* extract = button("btExtractTiles", QStringLiteral("Extract Tiles"),
                         QStringLiteral("Extract each tile from the tileset image into a new image resource"));
  auto* extractRow = new QHBoxLayout;
  extractRow->addWidget(shBackgroundColor_);
  extractRow->addWidget(extract);
  tilesetForm->addRow(QStringLiteral("Background:"), extractRow);
  paletteLayout->addWidget(tilesetBox);
  paletteView_ = new TilemapPaletteView(state_);
  paletteView_->setObjectName(QStringLiteral("pbPalette"));
  paletteScroll_ = new QScrollArea;
  paletteScroll_->setObjectName(QStringLiteral("sbPalette"));
  paletteScroll_->setWidget(paletteView_);
  paletteLayout->addWidget(paletteScroll_, 1);

  // Centre: the tools and the map.
  btToolBrush_ = button("btToolBrush", QStringLiteral("Brush"), QStringLiteral("Paint tiles using the selected brush"));
  btToolEraser_ = button("btToolEraser", QStringLiteral("Eraser"), QStringLiteral("Erase tiles from the map"));
  btToolBucket_ = button("btToolBucket", QStringLiteral("Fill"), QStringLiteral("Fill an area with the selected tile"));
  btUndo_ = button("btUndo", QStringLiteral("Undo"), QStringLiteral("Undo (Ctrl+Z)"));
  btRedo_ = button("btRedo", QStringLiteral("Redo"), QStringLiteral("Redo (Ctrl+Y / Ctrl+Shift+Z)"));
  auto* zoomOut = button("btZoomOut", QStringLiteral("-"), QStringLiteral("Zoom out"));
  lblZoom_ = new QLabel(QStringLiteral("100%"));
  lblZoom_->setObjectName(QStringLiteral("lblZoom"));
  auto* zoomIn = button("btZoomIn", QStringLiteral("+"), QStringLiteral("Zoom in"));
  btSave_ = button("btSave", QStringLiteral("Save"), QStringLiteral("Save the tilemap"));
  auto* generate = button("btGenerateTileset", QStringLiteral("Generate Tileset"),
                          QStringLiteral("Generate a tileset image from the tiles used in the map"));
  auto* closeButton = button("btClose", QStringLiteral("Close"), QStringLiteral("Close the tilemap editor"));
  // The tools wrap onto more rows rather than widen the window.
  auto* tools = new FlowLayout;
  // The order here is the order the tools flow in, row by row.
  for (QWidget* widget : std::initializer_list<QWidget*>{btToolBrush_, btToolEraser_, btToolBucket_, btUndo_, btRedo_,
                                                          zoomOut, lblZoom_, zoomIn, btSave_, generate, closeButton}) {
    tools->addWidget(widget);
  }
  mapView_ = new TilemapMapView(state_);
  mapView_->setObjectName(QStringLiteral("pbMap"));
  mapScroll_ = new QScrollArea;
  mapScroll_->setObjectName(QStringLiteral("sbMap"));
  mapScroll_->setWidget(mapView_);
  lblStatus_ = new QLabel;
  lblStatus_->setObjectName(QStringLiteral("lblStatus"));
  lblStatus_->setWordWrap(true);  // a narrow window shows the status on more lines
  lblTileInfo_ = new QLabel(QStringLiteral("Tile: 0, 0"));
  lblTileInfo_->setObjectName(QStringLiteral("lblTileInfo"));
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(lblStatus_, 1);
  statusRow->addWidget(lblTileInfo_);
  auto* mapBox = new QGroupBox(QStringLiteral("Map"));
  auto* centre = new QVBoxLayout(mapBox);
  centre->addWidget(mapScroll_, 1);
  centre->addLayout(statusRow);

  // Right: the options.
  auto* options = new QVBoxLayout;
  auto* sizeBox = new QGroupBox(QStringLiteral("Map"));
  auto* sizeForm = new QFormLayout(sizeBox);
  sizeForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
  edMapWidth_ = spin("edMapWidth", kMinMapSide, kMaxMapSide, 20);
  edMapHeight_ = spin("edMapHeight", kMinMapSide, kMaxMapSide, 15);
  auto* mapSize = new QHBoxLayout;
  mapSize->addWidget(edMapWidth_);
  mapSize->addWidget(new QLabel(QStringLiteral("x")));
  mapSize->addWidget(edMapHeight_);
  sizeForm->addRow(QStringLiteral("Size (tiles x tiles):"), mapSize);
  auto* resize = button("btnResizeMap", QStringLiteral("Resize Map"),
                        QStringLiteral("Change the map size (width and height in tiles)"));
  sizeForm->addRow(resize);
  cbMapMode_ = new QComboBox;
  cbMapMode_->setObjectName(QStringLiteral("cbMapMode"));
  // The item index is used as the map mode value in both directions, so this order must match the
  // mode constants.
  cbMapMode_->addItems({QStringLiteral("Tiles Only"), QStringLiteral("Tiles + Cell Values"), QStringLiteral("Cell Values Only")});
  sizeForm->addRow(QStringLiteral("Tilemap Type:"), cbMapMode_);
  cbActiveLayer_ = new QComboBox;
  cbActiveLayer_->setObjectName(QStringLiteral("cbActiveLayer"));
  // The item index is stored as state_.ActiveLayer directly, so Tiles must stay first and Cell
  // Values second.
  cbActiveLayer_->addItems({QStringLiteral("Tiles"), QStringLiteral("Cell Values")});
  sizeForm->addRow(QStringLiteral("Active Layer:"), cbActiveLayer_);
  options->addWidget(sizeBox);

  auto* valuesBox = new QGroupBox(QStringLiteral("Cell Values"));
  cellValuesGroup_ = valuesBox;
  auto* valuesForm = new QFormLayout(valuesBox);
  valuesForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
  lbCellValues_ = new QListWidget;
  lbCellValues_->setObjectName(QStringLiteral("lbCellValues"));
  valuesForm->addRow(new QLabel(QStringLiteral("Defined Values:")));
  valuesForm->addRow(lbCellValues_);
  // IDs 0 to 255 match the 256 entries ValueColors is indexed by.
  edCellValueID_ = spin("edCellValueID", 0, 255, 1);
  valuesForm->addRow(QStringLiteral("ID:"), edCellValueID_);
  edCellValueName_ = new QLineEdit(QStringLiteral("Wall"));
  edCellValueName_->setObjectName(QStringLiteral("edCellValueName"));
  valuesForm->addRow(QStringLiteral("Name:"), edCellValueName_);
  shCellValueColor_ = new TilemapSwatch;
  shCellValueColor_->setObjectName(QStringLiteral("shCellValueColor"));
  shCellValueColor_->SetColor(QColor(255, 0, 0));
  valuesForm->addRow(QStringLiteral("Color:"), shCellValueColor_);
  auto* addValue = button("btnAddCellValue", QStringLiteral("Add/Edit"), QString());
  auto* removeValue = button("btnRemoveCellValue", QStringLiteral("Remove"), QString());
  auto* valueButtons = new QHBoxLayout;
  valueButtons->addWidget(addValue);
  valueButtons->addWidget(removeValue);
  valuesForm->addRow(valueButtons);
  lblSelectedCellValue_ = new QLabel(QStringLiteral("Painting: 1 (Wall)"));
  lblSelectedCellValue_->setObjectName(QStringLiteral("lblSelectedCellValue"));
  valuesForm->addRow(lblSelectedCellValue_);
  options->addWidget(valuesBox);

  auto* viewBox = new QGroupBox(QStringLiteral("Visualization"));
  auto* viewLayout = new QVBoxLayout(viewBox);
  cbShowGrid_ = check("cbShowGrid", QStringLiteral("Show Map Grid"), state_.ShowGrid);
  cbShowPaletteGrid_ = check("cbShowPaletteGrid", QStringLiteral("Show Palette Grid"), state_.ShowPaletteGrid);
  cbShowCellValues_ = check("cbShowCellValues", QStringLiteral("Show Cell Values"), state_.ShowCellValues);
  cbShowTileNumbers_ = check("cbShowTileNumbers", QStringLiteral("Show Tile Numbers"), state_.ShowTileNumbers);
  cbSaveToData_ = check("cbSaveToData", QStringLiteral("Include map in build"), state_.Map.SaveToData);
  for (QCheckBox* box : {cbShowGrid_, cbShowPaletteGrid_, cbShowCellValues_, cbShowTileNumbers_, cbSaveToData_}) {
    viewLayout->addWidget(box);
  }
  options->addWidget(viewBox);
  options->addStretch(1);
  // The options scroll when the window is low rather than make it taller.
  auto* optionsPanel = new QWidget;
  optionsPanel->setLayout(options);
  options->setContentsMargins(0, 0, 0, 0);
  QScrollArea* optionsScroll = NewScrollingColumn(optionsPanel);
  optionsScroll->setObjectName(QStringLiteral("sbOptions"));

  // The tools above the three columns, as wide as the window.
  auto* columns = new QHBoxLayout;
  columns->addWidget(paletteBox, 1);
  // The map column gets three times the palette's share of extra width; the options keep their
  // natural width.
  columns->addWidget(mapBox, 3);
  columns->addWidget(optionsScroll);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addLayout(columns, 1);

  // Handlers. Slots never let an exception out: the work they call reports
  // its own failures.
  connect(btToolBrush_, &QPushButton::clicked, this, [this] { btToolBrushClick(); });
  connect(btToolEraser_, &QPushButton::clicked, this, [this] { btToolEraserClick(); });
  connect(btToolBucket_, &QPushButton::clicked, this, [this] { btToolBucketClick(); });
  connect(btUndo_, &QPushButton::clicked, this, [this] { btUndoClick(); });
  connect(btRedo_, &QPushButton::clicked, this, [this] { btRedoClick(); });
  connect(zoomIn, &QPushButton::clicked, this, [this] { btZoomInClick(); });
  connect(zoomOut, &QPushButton::clicked, this, [this] { btZoomOutClick(); });
  connect(btSave_, &QPushButton::clicked, this, [this] { btSaveClick(); });
  connect(generate, &QPushButton::clicked, this, [this] { btGenerateTilesetClick(); });
  connect(extract, &QPushButton::clicked, this, [this] { btExtractTilesClick(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { btCloseClick(); });
  connect(resize, &QPushButton::clicked, this, [this] { btnResizeMapClick(); });
  connect(addValue, &QPushButton::clicked, this, [this] { btnAddCellValueClick(); });
  connect(removeValue, &QPushButton::clicked, this, [this] { btnRemoveCellValueClick(); });
  // Index -1 comes from clearing the list; both it and changes made while filling are ignored.
  connect(cbTilesetSelect_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (fillingControls_ || index < 0) return;
    LoadTileset(cbTilesetSelect_->itemData(index).toInt());
  });
  connect(edTileWidth_, &QSpinBox::valueChanged, this, [this] { onTileSizeChange(); });
  connect(edTileHeight_, &QSpinBox::valueChanged, this, [this] { onTileSizeChange(); });
  // The new index is the new mode; filling the combo from a loaded map does not count as an edit.
  connect(cbMapMode_, &QComboBox::currentIndexChanged, this, [this](int mode) {
    if (!fillingControls_) onMapModeChange(mode);
  });
  connect(cbActiveLayer_, &QComboBox::currentIndexChanged, this, [this](int layer) {
    if (fillingControls_ || layer < 0) return;
    state_.ActiveLayer = layer;
    UpdateStatus();
  });
  // The handler writes straight into the state_ flag it was given and repaints either the palette
  // or the map. These flags are view options, not map data, so they never mark the map modified.
  auto option = [this](QCheckBox* box, bool& field, bool palette) {
    connect(box, &QCheckBox::toggled, this, [this, &field, palette](bool on) {
      field = on;
      palette ? repaintPalette() : repaintMap();
    });
  };
  option(cbShowGrid_, state_.ShowGrid, false);
  option(cbShowCellValues_, state_.ShowCellValues, false);
  option(cbShowTileNumbers_, state_.ShowTileNumbers, false);
  option(cbShowPaletteGrid_, state_.ShowPaletteGrid, true);
  // Unlike the view options, this flag is saved with the map, so toggling it marks the map
  // modified.
  connect(cbSaveToData_, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_ || fillingControls_) return;
    state_.Map.SaveToData = on;
    SetModified(true);
  });
  connect(shBackgroundColor_, &TilemapSwatch::released, this, [this](Qt::MouseButton b) { onBackgroundSwatch(b); });
  connect(shCellValueColor_, &TilemapSwatch::released, this, [this](Qt::MouseButton b) { onValueSwatch(b); });
  connect(lbCellValues_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { onValueClicked(lbCellValues_->row(item)); });
  connect(edCellValueID_, &QSpinBox::valueChanged, this, [this](int id) { onValueIdChange(id); });
  connect(mapView_, &TilemapMapView::cellPressed, this, [this](QPoint cell, Qt::MouseButton b) { onCellPressed(cell, b); });
  connect(mapView_, &TilemapMapView::cellEntered, this, [this](QPoint cell, Qt::MouseButtons b) { onCellEntered(cell, b); });
  // Releasing the button ends the stroke, so later cell entries paint nothing.
  connect(mapView_, &TilemapMapView::released, this, [this] { painting_ = false; });
  connect(mapView_, &TilemapMapView::zoomWheel, this, [this](int steps) {
    // Each wheel event scales by 1.2 whatever the step count: 1.0 becomes 1.2 zooming in or about
    // 0.833 zooming out.
    SetMapZoom(steps > 0 ? state_.MapZoom * 1.2 : state_.MapZoom / 1.2);
  });
  connect(paletteView_, &TilemapPaletteView::pressed, this, [this](QPoint p, Qt::MouseButton b) { onPalettePressed(p, b); });
  connect(paletteView_, &TilemapPaletteView::zoomWheel, this, [this](int steps) {
    SetPaletteZoom(steps > 0 ? state_.PaletteZoom * 1.2 : state_.PaletteZoom / 1.2);
  });

  // Runs after the connections are made, so the initial tool, value list and mode reach the
  // buttons, list and status line.
  setTool(kToolBrush);
  FillValueList();
  applyMapMode(state_.Map.MapMode);
  btUndo_->setEnabled(false);
  btRedo_->setEnabled(false);
}

// --- status and marks -----------------------------------------------------------

void TFormTilemapEditor::SetModified(bool modified) {
  // Modifications while loading are dropped; false does not clear the mark, which stays whatever
  // maps_ reports.
  if (modified && loading_) return;
  // The mark itself lives on the map in maps_, which the Save button and status then read.
  if (modified) maps_.Map().NoteEdited();
  showModified();
}

void TFormTilemapEditor::showModified() {
  const bool modified = maps_.Modified();
  const QString caption = modified ? QStringLiteral("Save \u25CF") : QStringLiteral("Save");
  // The caption is only set when it differs.
  if (btSave_->text() != caption) btSave_->setText(caption);
  btSave_->setToolTip(modified ? QStringLiteral("Save map - unsaved changes") : QStringLiteral("Save map - no changes"));
  UpdateStatus();
}

void TFormTilemapEditor::UpdateStatus() {
  QString text = state_.ActiveLayer == kLayerCellValues
                     ? QStringLiteral("Tool: %1 | Layer: Cell Values | Cell value: %2").arg(toolName(state_.CurrentTool)).arg(state_.SelectedCellValue)
                     : QStringLiteral("Tool: %1 | Layer: Tiles | Selected tile: %2").arg(toolName(state_.CurrentTool)).arg(state_.SelectedTile);
  // A trailing asterisk marks unsaved changes.
  if (maps_.Modified()) text += QStringLiteral(" *");
  lblStatus_->setText(text);
}

// Overwritten by the next UpdateStatus, for example after a tool or tile change.
void TFormTilemapEditor::setStatus(const QString& text) { lblStatus_->setText(text); }

void TFormTilemapEditor::message(const QString& text, bool error) {
  GetPrompter().message(error ? MessageKind::Error : MessageKind::Information, kTilemapCaption, text);
}

void TFormTilemapEditor::setTool(int tool) {
  state_.CurrentTool = tool;
  const QPalette base = palette();
  for (QPushButton* b : {btToolBrush_, btToolEraser_, btToolBucket_}) {
    QPalette colours = base;
    // Exactly one of the three buttons is active, the one matching the tool.
    const bool active = (b == btToolBrush_ && tool == kToolBrush) || (b == btToolEraser_ && tool == kToolEraser) ||
                        (b == btToolBucket_ && tool == kToolBucket);
    // The active tool's button takes the highlight colour; the others go back to the base button
    // colour.
    colours.setColor(QPalette::Button, active ? base.color(QPalette::Highlight) : base.color(QPalette::Button));
    b->setPalette(colours);
    // The same state is also kept as the "active" dynamic property.
    b->setProperty("active", active);
  }
  UpdateStatus();
}

// --- node operations --------------------------------------------------------------

void TFormTilemapEditor::LoadMapNode(int32_t nodeId) {
  QString note;
  // On failure the window is neither shown nor refilled; only the modified display is refreshed.
  if (!maps_.LoadMapNode(nodeId, &note)) {
    showModified();
    return;
  }
  // Set while the tileset loads and the controls refill, so LoadTileset's SetModified is ignored
  // and the loaded map opens unmodified.
  loading_ = true;
  // A tileset ID of zero or less means the map has none; a tileset that cannot be loaded replaces
  // any earlier note.
  if (state_.Map.TilesetNodeID > 0 && !LoadTileset(state_.Map.TilesetNodeID)) {
    note = TilesetNotInProjectText(state_.Map.TilesetNodeID);
  }
  showMapInControls();
  FillTilesetCombo();
  loading_ = false;
  showModified();
  // A freshly loaded map starts with both history buttons off.
  btUndo_->setEnabled(false);
  btRedo_->setEnabled(false);
  setWindowTitle(maps_.Caption());
  const QString unexportable = unexportableTilesText();
  if (!note.isEmpty() || !unexportable.isEmpty()) {
    // With only one message, that one is shown alone; with both, they are joined by a space.
    setStatus(note.isEmpty() || unexportable.isEmpty() ? note + unexportable : note + QLatin1Char(' ') + unexportable);
  }
  show();
  raise();
}

QString TFormTilemapEditor::unexportableTilesText() const {
  const UnexportableTiles found = FindUnexportableTiles(state_.Map);
  // Empty when every tile index in the map can be exported.
  if (found.count == 0) return QString();
  return QStringLiteral("%1 tiles have index > 254 (max found: %2): the build cannot export this map.")
      .arg(found.count)
      .arg(found.highest);
}

void TFormTilemapEditor::CloseMap() {
  maps_.CloseMap();
  // The emptied map refills the controls without counting as an edit.
  loading_ = true;
  showMapInControls();
  FillTilesetCombo();
  loading_ = false;
  showModified();
  btUndo_->setEnabled(false);
  btRedo_->setEnabled(false);
  setWindowTitle(maps_.Caption());
  // Inside a dock the dock hides, not just this form inside it.
  if (auto* dock = qobject_cast<QDockWidget*>(parentWidget())) {
    dock->hide();
  } else {
    hide();
  }
}

void TFormTilemapEditor::ActivateDocument(int32_t nodeId) {
  // Only the open map's node brings the window forward.
  if (!IsDocumentOpen(nodeId)) return;
  show();
  raise();
}

void TFormTilemapEditor::CloseDocument(int32_t nodeId) {
  // Closing a document that is not the open map does nothing.
  if (IsDocumentOpen(nodeId)) CloseMap();
}

void TFormTilemapEditor::RenameMapNode(int32_t nodeId) {
  // The caption changes only when maps_ reports the node as the one being renamed.
  if (maps_.RenameMapNode(nodeId)) setWindowTitle(maps_.Caption());
}

bool TFormTilemapEditor::ConfirmSaveChanges() {
  const bool agreed = maps_.ConfirmSaveChanges();
  // After confirming, the map may have been saved, so the mark and caption are refreshed.
  showModified();
  setWindowTitle(maps_.Caption());
  return agreed;
}

bool TFormTilemapEditor::SaveIfModified() {
  const bool saved = maps_.SaveIfModified();
  showModified();
  return saved;
}

// --- controls from the map -----------------------------------------------------------

void TFormTilemapEditor::showMapInControls() {
  fillingControls_ = true;
  const TTilemap& map = state_.Map;
  edTileWidth_->setValue(map.TileWidth);
  edTileHeight_->setValue(map.TileHeight);
  edMapWidth_->setValue(map.MapWidth);
  edMapHeight_->setValue(map.MapHeight);
  cbSaveToData_->setChecked(map.SaveToData);
  cbMapMode_->setCurrentIndex(map.MapMode);
  fillingControls_ = false;
  applyMapMode(map.MapMode);
  shBackgroundColor_->SetColor(ColorFromTColor(state_.TilesetBackgroundColor));
  FillValueList();
  UpdatePaintingLabel();
  sizeMapView();
  sizePaletteView();
  repaintMap();
  repaintPalette();
}

void TFormTilemapEditor::FillTilesetCombo() {
  // Also while other controls are being filled (a project change told meanwhile).
  const bool filling = std::exchange(fillingControls_, true);
  cbTilesetSelect_->clear();
  for (const TProjectNode* node : ProjectImageNodes(project_)) {
    // The item data is the node ID, which the selection handler passes to LoadTileset.
    cbTilesetSelect_->addItem(QStringLiteral("%1 (%2)").arg(node->Name).arg(node->Id), node->Id);
    // Selects the map's own tileset as the list is built.
    if (state_.Map.TilesetNodeID > 0 && node->Id == state_.Map.TilesetNodeID) {
      cbTilesetSelect_->setCurrentIndex(cbTilesetSelect_->count() - 1);
    }
  }
  // With no tileset, or one whose node is not among the project images, nothing is selected.
  if (state_.Map.TilesetNodeID <= 0 || cbTilesetSelect_->findData(state_.Map.TilesetNodeID) < 0) {
    cbTilesetSelect_->setCurrentIndex(-1);
  }
  fillingControls_ = filling;
}

void TFormTilemapEditor::dropTilesetWhenGone() {
  // Nothing to drop when no tileset image is loaded.
  if (state_.Tileset.isNull()) return;
  const TProjectNode* node = project_.FindNodeById(state_.Map.TilesetNodeID);
  // The tileset stays while its node still exists as an image.
  if (node != nullptr && node->NodeType == pnImage) return;
  // TilesetNodeID is kept, so the status can name the missing node and a later save still holds
  // it.
  state_.Tileset = QImage();
  state_.RecomputeTilesetGrid();
  sizePaletteView();
  repaintMap();
  setStatus(TilesetNotInProjectText(state_.Map.TilesetNodeID));
}

void TFormTilemapEditor::FillValueList() {
  lbCellValues_->clear();
  for (const TCellValueDef& def : state_.Map.ValueDefinitions) {
    lbCellValues_->addItem(QStringLiteral("%1: %2").arg(def.Id).arg(def.Name));
    // The row of the value being painted becomes the current row.
    if (def.Id == state_.SelectedCellValue) lbCellValues_->setCurrentRow(lbCellValues_->count() - 1);
  }
}

void TFormTilemapEditor::UpdatePaintingLabel() {
  lblSelectedCellValue_->setText(
      QStringLiteral("Painting: %1 (%2)").arg(state_.SelectedCellValue).arg(state_.Map.ValueName(state_.SelectedCellValue)));
  // ValueColors is indexed by the selected ID itself.
  shCellValueColor_->SetColor(ColorFromTColor(state_.Map.ValueColors[state_.SelectedCellValue]));
}

void TFormTilemapEditor::onMapModeChange(int mode) {
  if (mode < 0) return;
  state_.Map.MapMode = mode;
  applyMapMode(mode);
  SetModified(true);
  repaintMap();
}

void TFormTilemapEditor::applyMapMode(int mode) {
  fillingControls_ = true;
  // The layer choice only matters when the map holds both tiles and cell values.
  cbActiveLayer_->setEnabled(mode == kModeTilesCellValues);
  cbShowCellValues_->setEnabled(mode != kModeTiles);
  cellValuesGroup_->setEnabled(mode != kModeTiles);
  // Single-layer modes force the matching layer; Tiles + Cell Values keeps the user's choice.
  if (mode == kModeCellValuesOnly) state_.ActiveLayer = kLayerCellValues;
  if (mode == kModeTiles) state_.ActiveLayer = kLayerTiles;
  // Done under fillingControls_, so the layer handler does not run again.
  cbActiveLayer_->setCurrentIndex(state_.ActiveLayer);
  fillingControls_ = false;
  UpdateStatus();
}

void TFormTilemapEditor::onTileSizeChange() {
  // Spin boxes filled from a loaded map are not edits.
  if (fillingControls_ || loading_) return;
  state_.Map.TileWidth = edTileWidth_->value();
  state_.Map.TileHeight = edTileHeight_->value();
  // The number of tiles in the tileset depends on the tile size, so the palette grid is rebuilt
  // first.
  state_.RecomputeTilesetGrid();
  sizePaletteView();
  sizeMapView();
  SetModified(true);
  repaintMap();
  repaintPalette();
}

void TFormTilemapEditor::sizeMapView() {
  mapView_->resize(state_.MapViewSize());
  repaintMap();
}

void TFormTilemapEditor::sizePaletteView() {
  const QSize size = state_.PaletteViewSize();
  // An empty palette size (no tileset) fills the scroll box's viewport instead; eventFilter keeps
  // that in step when the viewport resizes.
  paletteView_->resize(size.isEmpty() ? paletteScroll_->viewport()->size() : size);
  repaintPalette();
}

void TFormTilemapEditor::repaintMap() { mapView_->update(); }
void TFormTilemapEditor::repaintPalette() { paletteView_->update(); }

// --- tileset ---------------------------------------------------------------------------

bool TFormTilemapEditor::LoadTileset(int32_t nodeId) {
  TProjectNode* node = nodeId > 0 ? project_.FindNodeById(nodeId) : nullptr;
  // Zero or negative IDs, missing nodes, non-image nodes and paths that are not files fail without
  // a message.
  if (node == nullptr || node->NodeType != pnImage || !QFileInfo(node->FullPath).isFile()) return false;
  ImageFileReader reader(node->FullPath);
  // The size is checked before read() is called, and too large an image is refused with its size
  // in the message.
  if (!IsImageSizeAllowed(reader.size())) {
    message(QStringLiteral("Error loading tileset: the image is ") + ImageSizeText(reader.size()), true);
    return false;
  }
  QImage image = reader.read();
  if (image.isNull()) {
    message(QStringLiteral("Error loading tileset: ") + reader.errorString(), true);
    return false;
  }
  // Stored as ARGB32 like the sprite images, whatever format the file held.
  state_.Tileset = image.convertToFormat(QImage::Format_ARGB32);
  state_.Map.TilesetNodeID = nodeId;
  state_.RecomputeTilesetGrid();
  // The old tile index may not exist in the new tileset, so selection goes back to tile 0.
  state_.SelectedTile = 0;
  // Rebuilds the list so the new node is selected; this runs under fillingControls_, so the combo
  // handler does not load it a second time.
  FillTilesetCombo();
  sizePaletteView();
  // Ignored while a map is loading, where the tileset comes from the map itself.
  SetModified(true);
  repaintPalette();
  repaintMap();
  return true;
}

void TFormTilemapEditor::SetMapZoom(double zoom) {
  state_.MapZoom = TilemapEditorState::ClampZoom(zoom, state_.MapZoom);
  // Shown as a whole percentage: a zoom of 1.2 reads "120%".
  lblZoom_->setText(QString::asprintf("%.0f%%", state_.MapZoom * 100));
  sizeMapView();
}

void TFormTilemapEditor::SetPaletteZoom(double zoom) {
  state_.PaletteZoom = TilemapEditorState::ClampZoom(zoom, state_.PaletteZoom);
  sizePaletteView();
}

// --- history ---------------------------------------------------------------------------

void TFormTilemapEditor::pushUndo() {
  // Loading is not an edit, so it takes no snapshot.
  if (loading_) return;
  // The snapshot is the map before the edit that follows.
  state_.History.PushUndo(state_.Map);
  btUndo_->setEnabled(true);
  // After a new snapshot the Redo button is off until an undo.
  btRedo_->setEnabled(false);
}

void TFormTilemapEditor::afterHistoryStep(const QString& status) {
  // The map size spin boxes follow the restored map under fillingControls_.
  fillingControls_ = true;
  edMapWidth_->setValue(state_.Map.MapWidth);
  edMapHeight_->setValue(state_.Map.MapHeight);
  fillingControls_ = false;
  sizeMapView();
  // Stepping through history counts as an edit, so the map is always marked modified.
  SetModified(true);
  btUndo_->setEnabled(state_.History.UndoCount() > 0);
  btRedo_->setEnabled(state_.History.RedoCount() > 0);
  setStatus(status);
}

void TFormTilemapEditor::btUndoClick() {
  if (!state_.History.Undo(state_.Map)) return;
  // The status counts what is left: after undoing one of three steps it reads "Undo (2 left, 1
  // redo)".
  afterHistoryStep(QStringLiteral("Undo (%1 left, %2 redo)").arg(state_.History.UndoCount()).arg(state_.History.RedoCount()));
}

void TFormTilemapEditor::btRedoClick() {
  if (!state_.History.Redo(state_.Map)) return;
  afterHistoryStep(QStringLiteral("Redo (%1 left, %2 undo)").arg(state_.History.RedoCount()).arg(state_.History.UndoCount()));
}

void TFormTilemapEditor::btnResizeMapClick() {
  const int width = edMapWidth_->value();
  const int height = edMapHeight_->value();
  // An unchanged size leaves no undo entry and no modification.
  if (width == state_.Map.MapWidth && height == state_.Map.MapHeight) return;
  // The snapshot comes before the resize so undo brings back the old size and cells.
  pushUndo();
  state_.Map.ResizeMapKeep(width, height);
  SetModified(true);
  sizeMapView();
}

// --- painting --------------------------------------------------------------------------

void TFormTilemapEditor::applyTool(int tool, QPoint cell) {
  // A false return means the cell did not change; the only explanation given is for a real tile
  // the build cannot export.
  if (!state_.ApplyTool(tool, cell.x(), cell.y())) {
    const bool tileTool = state_.ActiveLayer == kLayerTiles && tool != kToolEraser;
    // The tile lies beyond the exportable range yet inside the tileset, so it exists but cannot be
    // painted.
    if (tileTool && state_.SelectedTile > kMaxExportableTile && state_.SelectedTile < state_.TileCount()) {
      setStatus(QStringLiteral("Tile %1 cannot be painted: the build exports tiles 0 to %2 only.")
                    .arg(state_.SelectedTile)
                    .arg(kMaxExportableTile));
    }
    return;
  }
  SetModified(true);
  // A bucket fill can change any cell, so the whole map repaints.
  if (tool == kToolBucket) {
    repaintMap();
  } else {
    const QSize size = state_.CellSize();
    // Only the changed cell repaints, one pixel wider and taller so its right and bottom edge
    // lines are redrawn: a 32 x 32 cell at (2, 1) updates (64, 32, 33, 33).
    mapView_->update(QRect(cell.x() * size.width(), cell.y() * size.height(), size.width() + 1, size.height() + 1));
  }
}

void TFormTilemapEditor::onCellPressed(QPoint cell, Qt::MouseButton button) {
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  // One snapshot per press covers the whole drag stroke that follows.
  pushUndo();
  painting_ = true;
  lastCol_ = cell.x();
  lastRow_ = cell.y();
  // The right button always erases, whatever tool is selected.
  applyTool(button == Qt::RightButton ? kToolEraser : state_.CurrentTool, cell);
}

void TFormTilemapEditor::onCellEntered(QPoint cell, Qt::MouseButtons buttons) {
  lblTileInfo_->setText(QStringLiteral("Tile: %1, %2").arg(cell.x()).arg(cell.y()));
  // Moves that stay in the last painted cell, or come when no stroke is under way, only update the
  // coordinates label.
  if (!painting_ || (cell.x() == lastCol_ && cell.y() == lastRow_)) return;
  lastCol_ = cell.x();
  lastRow_ = cell.y();
  if (buttons & Qt::LeftButton) {
    // Dragging repeats the brush and eraser but never the bucket.
    if (state_.CurrentTool != kToolBucket) applyTool(state_.CurrentTool, cell);
  } else if (buttons & Qt::RightButton) {
    applyTool(kToolEraser, cell);
  }
}

void TFormTilemapEditor::onPalettePressed(QPoint position, Qt::MouseButton button) {
  // The right button cancels background picking without choosing a colour.
  if (button == Qt::RightButton && pickingBackground_) {
    pickingBackground_ = false;
    paletteView_->unsetCursor();
  } else if (button == Qt::LeftButton && pickingBackground_) {
    if (!state_.Tileset.isNull()) {
      // View position divided by the zoom gives the tileset pixel: at zoom 2, (10, 7) is pixel (5,
      // 3).
      const int x = static_cast<int>(position.x() / state_.PaletteZoom);
      const int y = static_cast<int>(position.y() / state_.PaletteZoom);
      if (state_.Tileset.rect().contains(x, y)) {
        const QRgb pixel = state_.Tileset.pixel(x, y);
        // Only the colour channels are kept; alpha is dropped.
        state_.TilesetBackgroundColor = TColorFromRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
        shBackgroundColor_->SetColor(ColorFromTColor(state_.TilesetBackgroundColor));
        repaintPalette();
      }
    }
    pickingBackground_ = false;
    paletteView_->unsetCursor();
  } else if (button == Qt::LeftButton) {
    const int tile = state_.PaletteTileAt(position);
    if (tile >= 0) {
      state_.SelectedTile = tile;
      repaintPalette();
    }
  } else {
    // Other buttons change nothing and leave the status as it is.
    return;
  }
  UpdateStatus();
  // Selecting a tile beyond the exportable range warns at once, in place of the plain status.
  if (state_.SelectedTile > kMaxExportableTile && state_.SelectedTile < state_.TileCount()) {
    setStatus(QStringLiteral("Tile %1 cannot be painted: the build exports tiles 0 to %2 only.")
                  .arg(state_.SelectedTile)
                  .arg(kMaxExportableTile));
  }
}

void TFormTilemapEditor::onBackgroundSwatch(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  if (state_.Tileset.isNull()) {
    message(QStringLiteral("First, you must load a tileset to select a color from the palette."));
    return;
  }
  // Arms picking: the next left click on the palette takes a colour, a right click cancels.
  pickingBackground_ = true;
  paletteView_->setCursor(Qt::CrossCursor);
  setStatus(QStringLiteral("Click on the palette to select the tileset background color..."));
}

// --- cell values ---------------------------------------------------------------------------

void TFormTilemapEditor::onValueSwatch(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  // Only a confirmed colour replaces the swatch; it is stored with a value on Add/Edit.
  if (std::optional<QRgb> chosen = GetPrompter().chooseColor(QStringLiteral("Cell Value Color"), shCellValueColor_->Color().rgb())) {
    shCellValueColor_->SetColor(QColor::fromRgb(*chosen));
  }
}

void TFormTilemapEditor::onValueClicked(int row) {
  // Rows outside the definition list are ignored.
  if (row < 0 || row >= static_cast<int>(state_.Map.ValueDefinitions.size())) return;
  const TCellValueDef& def = state_.Map.ValueDefinitions[static_cast<size_t>(row)];
  state_.SelectedCellValue = def.Id;
  // Setting the ID under fillingControls_ keeps onValueIdChange from also filling the name and
  // colour, which are set from the definition here.
  fillingControls_ = true;
  edCellValueID_->setValue(def.Id);
  fillingControls_ = false;
  edCellValueName_->setText(def.Name);
  UpdatePaintingLabel();
  UpdateStatus();
}

void TFormTilemapEditor::onValueIdChange(int id) {
  if (fillingControls_) return;
  edCellValueName_->setText(state_.Map.ValueName(id));
  // The ID is masked into 0 to 255 before indexing ValueColors.
  shCellValueColor_->SetColor(ColorFromTColor(state_.Map.ValueColors[static_cast<size_t>(id & 0xFF)]));
}

void TFormTilemapEditor::btnAddCellValueClick() {
  // The spin box keeps the value within 0 to 255, so the cast keeps it whole.
  const auto id = static_cast<uint8_t>(edCellValueID_->value());
  QString name = edCellValueName_->text().trimmed();
  // A blank name becomes "Value N", for example "Value 7".
  if (name.isEmpty()) name = QStringLiteral("Value %1").arg(id);
  // The painted value switches only when SetDefinition reports success; the list is refilled
  // either way.
  if (state_.Map.SetDefinition(id, name, TColorFromQColor(shCellValueColor_->Color()))) {
    state_.SelectedCellValue = id;
  }
  FillValueList();
  UpdatePaintingLabel();
  SetModified(true);
  repaintMap();
}

void TFormTilemapEditor::btnRemoveCellValueClick() {
  const int row = lbCellValues_->currentRow();
  auto& defs = state_.Map.ValueDefinitions;
  if (row < 0 || row >= static_cast<int>(defs.size())) return;
  // The definition with ID 0 cannot be removed.
  if (defs[static_cast<size_t>(row)].Id == 0) {
    message(QStringLiteral("Cannot remove the Empty (0) value definition."));
    return;
  }
  defs.erase(defs.begin() + row);
  FillValueList();
  if (!defs.empty()) {
    // After a removal the first definition becomes the one being painted.
    lbCellValues_->setCurrentRow(0);
    onValueClicked(0);
  }
  SetModified(true);
  repaintMap();
}

// --- saving and closing -------------------------------------------------------------------

void TFormTilemapEditor::btSaveClick() {
  maps_.SaveMap();
  showModified();
  setWindowTitle(maps_.Caption());
}

void TFormTilemapEditor::btCloseClick() {
  // Closes only once pending changes are saved or discarded with the user's agreement.
  if (ConfirmSaveChanges()) CloseMap();
}

void TFormTilemapEditor::closeEvent(QCloseEvent* event) {
  // A refusal keeps the window open.
  if (!ConfirmSaveChanges()) {
    event->ignore();
    return;
  }
  // A closed window forgets its map, discarded edits included.
  CloseMap();
  event->accept();
}

void TFormTilemapEditor::showEvent(QShowEvent* event) {
  // The project's images may have changed while the window was hidden.
  FillTilesetCombo();
  QWidget::showEvent(event);
}

// --- keys ------------------------------------------------------------------------------------

bool TFormTilemapEditor::takeShortcut(const QKeyEvent* event) {
  // Only Ctrl, Shift and Alt count: Ctrl+Z undoes, while Ctrl+Y and Ctrl+Shift+Z redo; adding Alt
  // matches none of them.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) return true;
  if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier) return true;
  return event->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool TFormTilemapEditor::eventFilter(QObject* watched, QEvent* event) {
  // Without a tileset the palette fills its scroll box.
  if (event->type() == QEvent::Resize && watched == paletteScroll_->viewport() && state_.PaletteViewSize().isEmpty()) {
    sizePaletteView();
  }
  // The window's undo keys come before its controls' own (a spin box's or
  // line edit's undo).
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (takeShortcut(key)) {
      // The override is accepted so the key reaches the filter as a key press instead of
      // triggering a control's shortcut; the press is then handled here and consumed, while the
      // override is let through.
      if (event->type() == QEvent::KeyPress) keyPressEvent(key);
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFormTilemapEditor::keyPressEvent(QKeyEvent* event) {
  if (!takeShortcut(event)) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Ctrl+Z without Shift undoes; Ctrl+Y and Ctrl+Shift+Z redo.
  if (event->key() == Qt::Key_Z && !(event->modifiers() & Qt::ShiftModifier)) {
    btUndoClick();
  } else {
    btRedoClick();
  }
  event->accept();
}

// --- images -------------------------------------------------------------------------------------

bool TFormTilemapEditor::writePng(const QImage& image, const QString& path, bool inProject) {
  // Encoding to memory first means a failed encode writes no file.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QString error;
  if (!image.save(&buffer, "PNG")) {
    error = QStringLiteral("the image could not be encoded");
  } else if (inProject ? WriteProjectFileStaged(project_.ProjectDir, path, bytes, &error)
                       : WriteFileStaged(path, bytes, &error)) {
    return true;
  }
  // An encoding failure and a write failure both end in this one error message.
  message(QStringLiteral("Could not save %1: %2").arg(path, error), true);
  return false;
}

void TFormTilemapEditor::btExtractTilesClick() {
  if (!project_.HasProject()) {
    message(QStringLiteral("No project is loaded."));
    return;
  }
  if (state_.Tileset.isNull()) {
    message(QStringLiteral("First, load a tileset image."));
    return;
  }
  const int tw = state_.Map.TileWidth;
  const int th = state_.Map.TileHeight;
  if (tw < 1 || th < 1) {
    message(QStringLiteral("Tile size must be greater than zero."));
    return;
  }
  const QRgb background = ColorFromTColor(state_.TilesetBackgroundColor).rgb();
  // Tiles are found against the swatch's background colour.
  const TTileRectArray tiles = FindTiles(state_.Tileset, tw, th, background);
  if (tiles.empty()) {
    message(QStringLiteral("No %1x%2 tiles were found using the selected background color.").arg(tw).arg(th));
    return;
  }
  const QImage packed = PackTiles(state_.Tileset, tiles, tw, th, background);
  if (packed.isNull()) {
    // Reports the size a sheet of at most 16 columns would have: 40 tiles of 16 x 16 give 16
    // columns and 3 rows, 256 x 48.
    const int columns = std::min<int>(static_cast<int>(tiles.size()), 16);
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    message(QStringLiteral("The extracted tileset would be ") + ImageSizeText(QSize(columns * tw, rows * th)), true);
    return;
  }
  // The file goes into the folder of the node it gets.
  TProjectNode* folder = findImagesFolder(project_.Roots);
  // Without an Images folder node the file goes to an Images folder under the project directory.
  const QString folderPath = folder != nullptr ? folder->FullPath : QDir(project_.ProjectDir).filePath(QStringLiteral("Images"));
  const TProjectNode* tilesetNode = project_.FindNodeById(state_.Map.TilesetNodeID);
  // The new file is named after the tileset's file; "Tileset" is used when there is no node or its
  // name has no base.
  const QString base = tilesetNode != nullptr ? QFileInfo(tilesetNode->FileName).completeBaseName() : QStringLiteral("Tileset");
  const QString path = ExtractedFileName(folderPath, base.isEmpty() ? QStringLiteral("Tileset") : base, tw, th);
  if (!writePng(packed, path, true)) return;
  TProjectNode* node = nullptr;
  try {
    // -1 is passed as the folder ID when no Images folder node exists.
    node = project_.AddImageNode(path, folder != nullptr ? folder->Id : -1);
  } catch (const std::exception& failure) {
    message(QString::fromUtf8(failure.what()), true);
    return;
  }
  // The explorer's tree is refreshed to show the new image node.
  if (ExplorerPort* explorer = explorer_ ? explorer_() : nullptr) explorer->RefreshTree();
  // The extracted sheet becomes the map's tileset.
  if (node != nullptr) LoadTileset(node->Id);
  SetModified(true);
  QString status = QStringLiteral("Extracted %1 tiles of %2x%3 to %4").arg(tiles.size()).arg(tw).arg(th).arg(QFileInfo(path).fileName());
  // Indices past kMaxExportableTile cannot be exported, and the status says where that starts.
  if (tiles.size() > kMaxExportableTile + 1) {
    status += QStringLiteral(" (tiles from %1 on cannot be exported)").arg(kMaxExportableTile + 1);
  }
  setStatus(status);
}

void TFormTilemapEditor::btGenerateTilesetClick() {
  if (state_.Tileset.isNull()) {
    message(QStringLiteral("No tileset loaded."));
    return;
  }
  // The size is checked before rendering, so too large a map renders nothing.
  const QSize size = MapImageSize(state_.Map);
  if (!IsImageSizeAllowed(size)) {
    message(QStringLiteral("The map's image would be ") + ImageSizeText(size), true);
    return;
  }
  const QImage image = RenderMapImage(state_.Map, state_.Tileset);
  if (image.isNull()) {
    message(QStringLiteral("The map's image would be ") + ImageSizeText(size), true);
    return;
  }
  QString path = GetPrompter().saveFile(QStringLiteral("Save Generated Tileset"), project_.ProjectDir,
                                        QStringLiteral("PNG Image (*.png)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  // A name typed without an extension gets ".png".
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  // The chosen file may be outside the project, so the plain staged write is used.
  if (!writePng(image, path, false)) return;
  message(QStringLiteral("Tileset saved successfully in: ") + QFileInfo(path).absoluteFilePath());
}
