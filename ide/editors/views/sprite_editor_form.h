// The sprite editor ("FormSpriteEditor", caption "Sprite Manager"): one tab
// per open sprite file of the project. Frames are cut from a project image
// with the image grid, shown in the strip and the preview, and saved with the
// animation settings as a .spr file (sprite_file.h).
//
// Each tab shows a document of TSpriteDocuments (sprite_documents.h: reading,
// writing, the node's settings, New Sprite and the "Unsaved changes" round).
// A tab's file is read once, when the tab is made; applying a tab only fills
// the controls. The controls write into the tab as they change: the sprite's
// own settings (fps, alignment, background colour, grid size, image) mark it
// modified, the view's (zoom, pan, cell size, mode, preview position) do not.
// A tab whose file could not be read is never written behind the user's back.
// Every dialog goes through the Prompter.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ide/editors/core/sprite_documents.h"
#include "ide/editors/core/sprite_tab_data.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/tool_ports.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TImageGrid;
class TProjectManager;
class TSpriteFrameStrip;
class TSpritePreview;

class TFormSpriteEditor : public QWidget, public DocumentEditorPort {
  Q_OBJECT

 public:
  // explorer gives the project explorer while it exists (for new tree
  // items); it may give null.
  using ExplorerLookup = std::function<ExplorerPort*()>;
  explicit TFormSpriteEditor(TProjectManager& project, ExplorerLookup explorer = nullptr, QWidget* parent = nullptr);
  ~TFormSpriteEditor() override;

  // Node operations the shell calls.
  void OpenSpriteNode(int32_t nodeId);
  bool IsSpriteNodeOpen(int32_t nodeId) const;
  void ActivateSpriteNode(int32_t nodeId);
  void RenameSpriteNode(int32_t nodeId);
  // Closes the node's tab without asking (delete, reload).
  void CloseSpriteNode(int32_t nodeId);
  // Writes the node's tab when it is modified and was read; false when the
  // write failed.
  bool SaveSpriteNode(int32_t nodeId);
  // Writes every modified tab that was read; false when a write failed.
  bool SaveAllModifiedTabs();
  // Closes every tab without asking (after QueryCloseAll agreed).
  void CloseAllTabs();
  // Asks Yes/No/Cancel for each modified tab, saving on Yes; false on Cancel
  // or a failed save. Closes nothing.
  bool QueryCloseAll() override;
  bool HasUnsavedChanges() const override;

  // DocumentEditorPort, forwarded to the above.
  void OpenDocument(int32_t nodeId) override { OpenSpriteNode(nodeId); }
  bool IsDocumentOpen(int32_t nodeId) const override { return IsSpriteNodeOpen(nodeId); }
  void ActivateDocument(int32_t nodeId) override { ActivateSpriteNode(nodeId); }
  void RenameDocument(int32_t nodeId) override { RenameSpriteNode(nodeId); }
  void CloseDocument(int32_t nodeId) override { CloseSpriteNode(nodeId); }
  void CloseAllDocuments() override { CloseAllTabs(); }
  bool SaveDocument(int32_t nodeId) override { return SaveSpriteNode(nodeId); }
  bool SaveAllDocuments() override { return SaveAllModifiedTabs(); }
  QString DocumentNewLinkTarget(int32_t nodeId) const override { return sprites_.NewLinkTarget(nodeId); }

  // The buttons' actions.
  void NewSprite();
  // Asks for a modified tab; false when the tab stays (Cancel, failed save).
  bool CloseActiveTab();
  // Save: stores and writes the active tab; false when nothing was written.
  bool SaveActiveTab();
  void ZoomIn();
  void ZoomOut();
  void NextFrame();
  void PreviousFrame();
  void Play();
  void Stop();
  void ChooseBackgroundColor();
  // The window became active again: the controls show the active tab.
  void FormActivate();

  TSpriteEditorTabData* GetActiveTabData() const;
  TImageGrid* ActiveGrid() const;
  TSpritePreview* Preview() const { return preview_; }
  TSpriteFrameStrip* Strip() const { return strip_; }
  QTabWidget* Pages() const { return pages_; }
  int TabCount() const { return static_cast<int>(tabs_.size()); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tab;

  void buildControls();
  Tab* activeTab() const;
  Tab* tabOfNode(int32_t nodeId) const;
  // The node's tab over its document; null when the node is no sprite.
  Tab* CreateTab(TProjectNode& node);
  void ActivateTab(Tab& tab);
  void ApplyTabData(Tab& tab);
  // Copies the view settings into the active tab and writes its file (unless
  // it was not read); false with a message when the write failed.
  bool StoreActiveTab();
  void removeTab(Tab& tab);
  void pageChanged(int index);
  void showEmptyState();
  void FillImageCombo();
  // The project's images changed: the list and the image paths of the tabs follow.
  void projectChanged(const TProjectChange& change);
  void ImageSelectChange(int comboIndex);
  void RegionSelected(const QImage& frame);
  void stripRightClicked(std::optional<size_t> frame);
  void RebuildPreview();
  void refreshStrip();
  void UpdateSaveButton();
  void updateInfoSelection();
  void showSwatch(uint32_t colour);
  void setModified(Tab& tab);
  void SetZoom(double zoom);
  void loadTabImage(Tab& tab);

  TProjectManager& project_;
  ExplorerLookup explorer_;
  TSpriteDocuments sprites_;
  std::vector<std::unique_ptr<Tab>> tabs_;
  int activeIndex_ = -1;
  bool applying_ = false;

  QPushButton* btnNewSprite_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QLabel* edZoom2_ = nullptr;
  QComboBox* cbImageSelect1_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* pnBackgroundTab_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QWidget* pnOptions_ = nullptr;
  QSpinBox* edGridW_ = nullptr;
  QSpinBox* edGridH_ = nullptr;
  QComboBox* cbSelectMode_ = nullptr;
  QSpinBox* edPanX_ = nullptr;
  QSpinBox* edPanY_ = nullptr;
  QButtonGroup* alignGroup_ = nullptr;
  QToolButton* shBackgroundColor_ = nullptr;
  QLineEdit* edBackgroundColor_ = nullptr;
  QPushButton* btBackgroundColor_ = nullptr;
  QSpinBox* edFps_ = nullptr;
  QSpinBox* edCellSize_ = nullptr;
  QCheckBox* cbClearBackground_ = nullptr;
  QLabel* pnInfoSelection_ = nullptr;
  QScrollArea* stripArea_ = nullptr;
  TSpriteFrameStrip* strip_ = nullptr;
  // Last: it stops before anything it reaches goes.
  TProjectObservation projectChanges_;
  TSpritePreview* preview_ = nullptr;
};
