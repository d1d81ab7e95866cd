// The I2C driver library window ("I2C Driver Manager"): the library's drivers
// by category or search text, a driver's details, methods and usage example;
// inserting the example or a method call at the code editor's caret, adding a
// driver to the open project, creating one with the new-driver dialog, and
// copying driver files out of and into the library.
//
// The window frees itself when closed. Every message goes through the
// prompter; no slot lets an exception out.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "ide/esp32/drivers/driver_cache.h"
#include "ide/esp32/drivers/driver_metadata.h"
#include "ide/esp32/drivers/i2c_agent_runner.h"

class CodeEditorPort;
class ExplorerPort;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TProjectManager;
class TfrmI2CNewDriver;

// What the window reaches of the IDE.
struct TDriverManagerServices {
  QString DriversFolder;  // the library, with a trailing '/'
  TProjectManager* Project = nullptr;
  std::function<CodeEditorPort*()> Editor;  // the code editor window when it exists
  std::function<ExplorerPort*()> Explorer;  // the explorer when it exists
  std::function<TI2CAgentSettings()> AgentSettings;
};

class TFormI2CDriverManager : public QWidget {
  Q_OBJECT

 public:
  explicit TFormI2CDriverManager(TDriverManagerServices services, QWidget* parent = nullptr);
  ~TFormI2CDriverManager() override;

  // The library folder of the IDE's configuration folder.
  static QString GetDriversFolder(const QString& configFolder);

  // ---- handlers
  void tvCategoriesClick(int nodeIndex);
  void edtSearchChange();
  void lvDriversSelectItem();
  void btnUseDriverClick();
  void btnInsertClick();
  void sgMethodsDblClick(int row);
  void ConfigChange();
  void btRefreshClick();
  void btNewDriverClick();
  void btnExportClick();
  void btImportClick();

  // Runs the new-driver dialog modally (tests answer it instead); the result
  // is the dialog's.
  std::function<int(TfrmI2CNewDriver&)> RunNewDriverDialog;

  // ---- state and widgets, for the shell and tests
  const TDriverMetadata& SelectedDriver() const { return SelectedDriver_; }
  const QString& CategoryFilter() const { return CategoryFilter_; }
  const QString& DriversFolder() const { return services_.DriversFolder; }
  QTreeWidget* Categories() const { return tvCategories; }
  QTreeWidget* Drivers() const { return lvDrivers; }
  QLineEdit* Search() const { return edtSearch; }
  QTabWidget* Pages() const { return pcDetail; }
  QTableWidget* Methods() const { return sgMethods; }
  QComboBox* Port() const { return cmbPort; }
  QSpinBox* Sda() const { return edtSDA; }
  QSpinBox* Scl() const { return edtSCL; }
  QLineEdit* Instance() const { return edtInstance; }
  QPlainTextEdit* Code() const { return mmoCode; }
  QPushButton* InsertButton() const { return btnInsert; }
  // The Info page's value label of that name ("lblDriverName", "lblAddrValue", ...).
  QLabel* InfoLabel(const QString& name) const;
  // Selects the list row of that driver name; false when it is not listed.
  bool SelectDriver(const QString& name);
  // The captions of the list's rows, in order.
  QStringList ListedDrivers() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildUi();
  QWidget* BuildInfoPage();
  QWidget* BuildMethodsPage();
  QWidget* BuildCodePage();
  void RefreshCounts();
  void FillDriverList(const TDriverMetadataArray& drivers);
  void FillDriverListByCategory();
  void SizeListColumns();
  void ShowSelectedDriver();
  void ClearDetails();
  void FillMethods();
  void SizeMethodRows();
  void RenderExample();
  void RefreshLibrary();
  // The code editor when it exists and has an active editor; null after the
  // message (noFileText is the "No file open" text of the caller).
  CodeEditorPort* EditorForInsert(const QString& noFileText);
  // Runs a handler; an exception is shown instead of leaving the slot.
  void Guarded(const std::function<void()>& action);

  TDriverManagerServices services_;
  std::unique_ptr<TDriverCacheManager> DriverCache_;
  TDriverMetadata SelectedDriver_;
  QString CategoryFilter_ = QStringLiteral("all");
  bool filling_ = false;  // the list is being refilled: no selection handling

  QPushButton* btNewDriver = nullptr;
  QPushButton* btImport = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btRefresh = nullptr;
  QLineEdit* edtSearch = nullptr;
  QTreeWidget* tvCategories = nullptr;
  QTreeWidget* lvDrivers = nullptr;
  QTabWidget* pcDetail = nullptr;
  QLabel* imgDriverIcon = nullptr;
  QLabel* lblDriverName = nullptr;
  QLabel* lblDriverSubtitle = nullptr;
  QLabel* lblVersionValue = nullptr;
  QLabel* lblFileValue = nullptr;
  QLabel* lblCategoryValue = nullptr;
  QLabel* lblAuthorValue = nullptr;
  QLabel* lblChipValue = nullptr;
  QLabel* lblAddrValue = nullptr;
  QLabel* lblDescription = nullptr;
  QTableWidget* sgMethods = nullptr;
  QComboBox* cmbPort = nullptr;
  QSpinBox* edtSDA = nullptr;
  QSpinBox* edtSCL = nullptr;
  QLineEdit* edtInstance = nullptr;
  QPlainTextEdit* mmoCode = nullptr;
  QWidget* actionPanel = nullptr;
  QPushButton* btnUseDriver = nullptr;
  QPushButton* btnInsert = nullptr;
};
