// The tile map editor ("FormTilemapEditor"): one tile map at a time, with the
// tile palette cut from a project image on the left, the map in the centre
// and its options on the right. The map, history and tools live in a
// TilemapEditorState; the open node, the file, the unsaved mark, reading,
// saving and the "Save Changes" question in TMapDocuments (map_documents.h).
// This window binds its controls to the state and forwards the node
// operations to the documents.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ide/editors/core/map_documents.h"
#include "ide/editors/core/tilemap_editor_state.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TProjectManager;
class TilemapMapView;
class TilemapPaletteView;
class TilemapSwatch;

class TFormTilemapEditor : public QWidget, public DocumentEditorPort {
  Q_OBJECT

 public:
  // explorer gives the project explorer when it exists (null otherwise).
  TFormTilemapEditor(TProjectManager& project, std::function<ExplorerPort*()> explorer, QWidget* parent = nullptr);
  ~TFormTilemapEditor() override;

  // --- node operations --------------------------------------------------------
  void LoadMapNode(int32_t nodeId);
  void CloseMap();
  void RenameMapNode(int32_t nodeId);
  // Yes saves (asking for a file when there is none), No discards; false on
  // Cancel or a failed save.
  bool ConfirmSaveChanges();
  // Saves when modified and bound to a file; false when the write failed.
  bool SaveIfModified();
  // The open map's node id, -1 for none.
  int32_t OpenMapNodeId() const { return maps_.OpenMapNodeId(); }

  // --- the document-editor port ---------------------------------------------------
  void OpenDocument(int32_t nodeId) override { LoadMapNode(nodeId); }
  bool IsDocumentOpen(int32_t nodeId) const override { return nodeId >= 0 && nodeId == OpenMapNodeId(); }
  void ActivateDocument(int32_t nodeId) override;
  void RenameDocument(int32_t nodeId) override { RenameMapNode(nodeId); }
  // Closes the map only when it is that node's (deleting another map keeps
  // this one and its edits).
  void CloseDocument(int32_t nodeId) override;
  void CloseAllDocuments() override { CloseMap(); }
  bool SaveDocument(int32_t nodeId) override { return !IsDocumentOpen(nodeId) || SaveIfModified(); }
  bool SaveAllDocuments() override { return SaveIfModified(); }
  bool QueryCloseAll() override { return ConfirmSaveChanges(); }
  bool HasUnsavedChanges() const override { return maps_.Modified(); }
  QString DocumentNewLinkTarget(int32_t nodeId) const override { return maps_.NewLinkTarget(nodeId); }

  // --- what tests and the views read --------------------------------------------
  const TilemapEditorState& State() const { return state_; }
  TilemapEditorState& State() { return state_; }
  const QString& MapFilePath() const { return maps_.Map().FilePath(); }
  bool Modified() const { return maps_.Modified(); }

  // --- handlers -----------------------------------------------------------------
  void btToolBrushClick() { setTool(kToolBrush); }
  void btToolEraserClick() { setTool(kToolEraser); }
  void btToolBucketClick() { setTool(kToolBucket); }
  void btUndoClick();
  void btRedoClick();
  void btnResizeMapClick();
  void btExtractTilesClick();
  void btGenerateTilesetClick();
  void btZoomInClick() { SetMapZoom(state_.MapZoom * 1.5); }
  void btZoomOutClick() { SetMapZoom(state_.MapZoom / 1.5); }
  void btSaveClick();
  void btCloseClick();
  void btnAddCellValueClick();
  void btnRemoveCellValueClick();
  void SetMapZoom(double zoom);
  void SetPaletteZoom(double zoom);
  // Loads the image node as the tileset; false (nothing changed) when it is
  // no image node with an existing, readable file.
  bool LoadTileset(int32_t nodeId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void setTool(int tool);
  // True: the map was edited. Either way the save button and the status
  // show whether it holds unsaved edits (showModified).
  void SetModified(bool modified);
  void showModified();
  void UpdateStatus();
  void setStatus(const QString& text);
  void message(const QString& text, bool error = false);
  bool takeShortcut(const QKeyEvent* event);
  // The map's fields into the controls (sizes, mode, options, value list).
  void showMapInControls();
  void FillTilesetCombo();
  // The palette and the map follow the tileset: when its node has left the
  // project, the tileset goes and both are drawn without it (the map keeps
  // naming the node).
  void dropTilesetWhenGone();
  void FillValueList();
  void UpdatePaintingLabel();
  void onMapModeChange(int mode);
  void applyMapMode(int mode);
  void onTileSizeChange();
  void sizeMapView();
  void sizePaletteView();
  void repaintMap();
  void repaintPalette();
  void pushUndo();
  void applyTool(int tool, QPoint cell);
  void onCellPressed(QPoint cell, Qt::MouseButton button);
  void onCellEntered(QPoint cell, Qt::MouseButtons buttons);
  void onPalettePressed(QPoint position, Qt::MouseButton button);
  void onBackgroundSwatch(Qt::MouseButton button);
  void onValueSwatch(Qt::MouseButton button);
  void onValueClicked(int row);
  void onValueIdChange(int id);
  void afterHistoryStep(const QString& status);
  // Writes the image as a PNG file; false after telling why. A file the
  // window makes in the project on its own (inProject) never goes through a
  // link; one the user chose in a save dialog is written as the user's save.
  bool writePng(const QImage& image, const QString& path, bool inProject);
  QString unexportableTilesText() const;

  TProjectManager& project_;
  std::function<ExplorerPort*()> explorer_;
  TilemapEditorState state_;
  // The open map's node, file and unsaved mark (after state_, which it edits).
  TMapDocuments maps_;
  bool loading_ = true;
  bool painting_ = false;
  int lastCol_ = -1;
  int lastRow_ = -1;
  bool pickingBackground_ = false;
  // Set while the window writes into its own controls.
  bool fillingControls_ = false;

  TilemapMapView* mapView_ = nullptr;
  TilemapPaletteView* paletteView_ = nullptr;
  QScrollArea* mapScroll_ = nullptr;
  QScrollArea* paletteScroll_ = nullptr;
  QPushButton* btToolBrush_ = nullptr;
  QPushButton* btToolEraser_ = nullptr;
  QPushButton* btToolBucket_ = nullptr;
  QPushButton* btUndo_ = nullptr;
  QPushButton* btRedo_ = nullptr;
  QPushButton* btSave_ = nullptr;
  QLabel* lblZoom_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QLabel* lblTileInfo_ = nullptr;
  QComboBox* cbTilesetSelect_ = nullptr;
  QSpinBox* edTileWidth_ = nullptr;
  QSpinBox* edTileHeight_ = nullptr;
  QSpinBox* edMapWidth_ = nullptr;
  QSpinBox* edMapHeight_ = nullptr;
  QComboBox* cbMapMode_ = nullptr;
  QComboBox* cbActiveLayer_ = nullptr;
  QWidget* cellValuesGroup_ = nullptr;
  QListWidget* lbCellValues_ = nullptr;
  QSpinBox* edCellValueID_ = nullptr;
  QLineEdit* edCellValueName_ = nullptr;
  TilemapSwatch* shCellValueColor_ = nullptr;
  QLabel* lblSelectedCellValue_ = nullptr;
  QCheckBox* cbShowGrid_ = nullptr;
  QCheckBox* cbShowPaletteGrid_ = nullptr;
  QCheckBox* cbShowCellValues_ = nullptr;
  QCheckBox* cbShowTileNumbers_ = nullptr;
  QCheckBox* cbSaveToData_ = nullptr;
  TilemapSwatch* shBackgroundColor_ = nullptr;
  // The tileset list follows the project's images. Last: it stops before
  // anything it reaches goes.
  TProjectObservation projectChanges_;
};
