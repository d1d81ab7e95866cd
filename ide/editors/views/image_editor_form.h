// The image editor ("FormImageEditorFinal", caption "Image Editor"): a tabbed
// pixel editor for the project's images and for image files outside it. Each
// tab shows a document of TImageDocuments (image_documents.h: opening, saving,
// importing, the node settings and the "Save Changes" round) with its page: a
// scroll area holding the drawing canvas and, in crop mode, the crop view. The
// window keeps the widgets, the view (zoom, centring, crop view) and the
// settings panel, and forwards the document operations. Every dialog goes
// through the Prompter; the New Image dialog through a replaceable function.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ide/editors/core/image_documents.h"
#include "ide/editors/core/image_editor_tab.h"
#include "ide/editors/core/image_editor_types.h"
#include "ide/editors/views/new_image_dialog.h"
#include "ide/shell/core/tool_ports.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TImageCropView;
class TImageEditorFinalCanvas;
class TProjectManager;
class TProjectNode;

class TFormImageEditorFinal : public QWidget, public DocumentEditorPort, private TImageDocumentObserver {
  Q_OBJECT

 public:
  // explorer gives the project explorer while it exists (for new tree
  // items); it may give null.
  using ExplorerLookup = std::function<ExplorerPort*()>;
  using NewImageDialog = std::function<bool(NewImageChoice&)>;

  explicit TFormImageEditorFinal(TProjectManager& project, ExplorerLookup explorer = nullptr, QWidget* parent = nullptr);
  ~TFormImageEditorFinal() override;

  // What the shell calls.
  bool IsProjectImageOpen(int32_t nodeId) const;
  void ActivateProjectImage(int32_t nodeId);
  void OpenProjectImageNode(int32_t nodeId);
  void RenameProjectImage(int32_t nodeId);
  // Closes the node's tab as the Close button does (asking when modified).
  void CloseProjectImage(int32_t nodeId);
  // Closes the node's tab without asking (the node was deleted or reloaded).
  void DiscardProjectImage(int32_t nodeId);
  void SaveAllModified() { SaveAllModifiedTabs(); }
  // Saves every modified tab in creation order; false at the first failed,
  // declined or cancelled save.
  bool SaveAllModifiedTabs();
  // Saves the node's tab when it is modified; false when that save failed.
  bool SaveProjectImage(int32_t nodeId);
  // Asks Save/Discard/Cancel for each modified tab (saving on Yes); false on
  // Cancel or a failed save. Closes nothing: closing the project then closes
  // every tab (CloseAllDocuments).
  bool QueryCloseAll() override;
  bool HasUnsavedChanges() const override;

  // DocumentEditorPort, forwarded to the above.
  void OpenDocument(int32_t nodeId) override { OpenProjectImageNode(nodeId); }
  bool IsDocumentOpen(int32_t nodeId) const override { return IsProjectImageOpen(nodeId); }
  void ActivateDocument(int32_t nodeId) override { ActivateProjectImage(nodeId); }
  void RenameDocument(int32_t nodeId) override { RenameProjectImage(nodeId); }
  void CloseDocument(int32_t nodeId) override { DiscardProjectImage(nodeId); }
  void CloseAllDocuments() override;
  bool SaveDocument(int32_t nodeId) override { return SaveProjectImage(nodeId); }
  bool SaveAllDocuments() override { return SaveAllModifiedTabs(); }
  QString DocumentNewLinkTarget(int32_t nodeId) const override { return images_.NewLinkTarget(nodeId); }

  // The buttons.
  void btnNewClick();
  void btnOpenClick();
  bool btnSaveClick() { return SaveActiveTab(false); }
  bool btnSaveAsClick() { return SaveActiveTab(true); }
  // Closes the active tab, asking when modified; false when it stays.
  bool btnCloseTabClick();
  void btnImportClick();
  void btnCropAreaClick();
  void btnResizeCanvasClick();
  void btnZoomInClick();
  void btnZoomOutClick();
  void btnZoom100Click();
  void ForegroundColorClick();
  void BackgroundColorClick();

  // Opens a file in a tab (or shows the tab that has it); null when it could
  // not be read.
  TImageEditorTabData* OpenImageFile(const QString& path, int32_t nodeId = -1);
  // Imports the active external tab into the project's "Images" folder.
  void ImportExternalTab();

  // Refreshes the active tab's view (fit, centring, rebuild as asked).
  void RefreshActiveView(bool fit, bool centre, bool rebuild);
  // The resize timer's handler.
  void DeferredFitTimer();
  QTimer& FitTimer() { return fitTimer_; }

  void SetNewImageDialog(NewImageDialog dialog) { newImageDialog_ = std::move(dialog); }

  TImageEditorTabData* ActiveTab() const;
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  TImageEditorTabData* TabAt(int index) const;
  TImageEditorFinalCanvas* ActiveCanvas() const;
  TImageCropView* ActiveCropView() const;
  QScrollArea* ActiveScrollBox() const;
  QTabWidget* Pages() const { return pageControl_; }
  QString StatusText() const;
  TImageEditorFinalTool CurrentTool() const { return currentTool_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tab;

  void buildControls();
  QWidget* buildSettingsPanel();
  Tab* activeTabRecord() const;
  Tab* tabOfNode(int32_t nodeId) const;
  Tab* tabOf(const TImageDocument& image) const;
  Tab* tabOfPage(const QWidget* page) const;
  Tab& CreateTab(TImageDocument& image);
  void removeTab(Tab& tab);
  bool closeTabAsked(Tab& tab);
  void activate(Tab& tab);

  bool SaveActiveTab(bool saveAs);
  // A tab's document was written (its pixels may have changed) or got
  // another file or node: the tab shows it.
  void DocumentSaved(TImageDocument& image) override;
  void DocumentRenamed(TImageDocument& image) override;

  void documentChanged(Tab& tab);
  void refreshView(Tab& tab, bool fit, bool centre, bool rebuild);
  void centreView(Tab& tab);
  // Crop mode shows the crop view (set up again), else the canvas.
  void showView(Tab& tab);
  void setupCropControl(Tab& tab, bool reset);
  void refreshCropFields();
  void cropAreaChanged(Tab& tab);
  void CropSettingsChanged();
  void OutputSettingsChanged();
  void cbSaveToDataChange();
  void rgPaletteOptionsClick(int index);
  void ToolButtonClick(TImageEditorFinalTool tool);
  void BrushSizeChanged();
  void ToggleOptionChanged();
  void chooseColour(bool foreground);
  void colourPicked(QRgb colour, TImageEditorFinalColorTarget target);
  void imageOperation(void (TImageEditorFinalDocument::*operation)(), bool resetsSize);
  void PageControl1Change();
  bool wheelOverScrollBox(Tab& tab, class QWheelEvent* event);

  void RefreshControls();
  void refreshCaption(Tab& tab);
  void refreshStatus();
  void refreshColourPanels();
  void refreshEmptyState();


  TProjectManager& project_;
  ExplorerLookup explorer_;
  TImageDocuments images_;
  NewImageDialog newImageDialog_;
  std::vector<std::unique_ptr<Tab>> tabs_;
  TImageEditorFinalTool currentTool_ = iftPencil;
  bool updating_ = false;
  QTimer fitTimer_;
  bool zoomingAtPoint_ = false;
  Tab* shownTab_ = nullptr;

  QTabWidget* pageControl_ = nullptr;
  QWidget* pnBackgroundTab_ = nullptr;
  QLabel* statusBar_ = nullptr;
  QButtonGroup* tools_ = nullptr;
  QButtonGroup* paletteOptions_ = nullptr;
  QLineEdit* editFileName_ = nullptr;
  QSpinBox* edLeft_ = nullptr;
  QSpinBox* edTop_ = nullptr;
  QSpinBox* edWidth_ = nullptr;
  QSpinBox* edHeight_ = nullptr;
  QSpinBox* spBrushSize_ = nullptr;
  QCheckBox* chkShowGrid_ = nullptr;
  QCheckBox* chkFilledShapes_ = nullptr;
  QPushButton* pnlForegroundColor_ = nullptr;
  QPushButton* pnlBackgroundColor_ = nullptr;
  QSpinBox* edOutWidth_ = nullptr;
  QSpinBox* edOutHeight_ = nullptr;
  QCheckBox* cbSaveToData_ = nullptr;
};
