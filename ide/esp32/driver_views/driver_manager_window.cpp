/*
 * Shows the I2C driver library held by a TDriverCacheManager. The category tree filters the driver
 * list, and the search box replaces the list with Search results. Selecting a row copies that
 * driver's metadata into SelectedDriver_ and fills the Info tab, the Methods grid and an example
 * rendered from the Code tab's port, pin and instance fields. The action buttons insert the
 * example, a method call or an import line into the active editor, copying the driver file into
 * the project's Code/Drivers folder first. Import and export copy .zrv files into and out of the
 * drivers folder and rescan. Every signal handler runs through Guarded.
 */
#include "ide/esp32/driver_views/driver_manager_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "ide/esp32/driver_views/driver_icons.h"
#include "ide/esp32/driver_views/new_driver_dialog.h"
#include "ide/esp32/drivers/driver_usage.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/project/project_manager.h"
#include "ide/shell/core/log_output.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/core/staged_write.h"
#include "ide/shell/core/tool_ports.h"

namespace {

const QString kManagerCaption = QStringLiteral("I2C Driver Manager");
const QColor kTreeBackground(33, 30, 40);
const QColor kTreeText(232, 232, 232);
const QColor kMethodName(245, 222, 179);
const QColor kMethodParams(150, 150, 150);
// These values are added to the widest text of each driver-list column and cap the version column.
constexpr int kListColumnPadding = 20;
constexpr int kVersionColumnLimit = 400;
// The delegate uses these insets when painting, and SizeMethodRows uses them when measuring. The
// two must agree, or row heights will not fit the drawn text.
constexpr int kCellInsetX = 4;
constexpr int kCellInsetY = 2;

// Driver metadata fields are byte arrays, and they are shown as UTF-8.
QString Utf8(const QByteArray& text) { return QString::fromUtf8(text); }

// Tell always uses the window caption. Inform and Fail take a caption from the caller.
void Tell(const QString& text) { GetPrompter().message(MessageKind::Information, kManagerCaption, text); }
void Inform(const QString& caption, const QString& text) {
  GetPrompter().message(MessageKind::Information, caption, text);
}
void Fail(const QString& caption, const QString& text) { GetPrompter().message(MessageKind::Error, caption, text); }

// The methods grid's cells: word-wrapped, inset, the first column's name and
// parameter list in two colours.
class MethodCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // In column 0, text holding a CR LF is split there. The name is drawn in kMethodName, and the
  // rest is drawn in kMethodParams starting below the height the name used. For example,
  // "read\r\n(int reg)" splits at index 4, and the parameters start at index 6. Selected cells
  // draw both parts in the palette's highlighted-text colour.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    const QRect area = option.rect.adjusted(kCellInsetX, kCellInsetY, -kCellInsetX, -kCellInsetY);
    const QString text = index.data().toString();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    painter->setFont(option.font);
    // Only the first CR LF splits the text, and any later ones stay in the parameter part.
    const int split = text.indexOf(QStringLiteral("\r\n"));
    if (index.column() == 0 && split >= 0) {
      const QString name = text.left(split);
      const QString params = text.mid(split + 2);
      painter->setPen(selected ? palette.highlightedText().color() : kMethodName);
      QRect used;
      painter->drawText(area, flags, name, &used);
      painter->setPen(selected ? palette.highlightedText().color() : kMethodParams);
      painter->drawText(area.adjusted(0, used.height(), 0, 0), flags, params);
    } else {
      painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
      painter->drawText(area, flags, text);
    }
    painter->restore();
  }
};

}  // namespace

// Makes sure there is exactly one slash before the subfolder name. Both "cfg" and "cfg/" give
// "cfg/DriversI2C/".
QString TFormI2CDriverManager::GetDriversFolder(const QString& configFolder) {
  QString folder = configFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("DriversI2C/");
}

TFormI2CDriverManager::TFormI2CDriverManager(TDriverManagerServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setWindowTitle(kManagerCaption);
  setAttribute(Qt::WA_DeleteOnClose);
  // The drivers folder gets a trailing slash before the cache is made from it. btImportClick later
  // appends a category directly to this path.
  if (!services_.DriversFolder.endsWith(QLatin1Char('/'))) services_.DriversFolder += QLatin1Char('/');
  // The default runs the dialog modally. Because this is a member, the way the dialog is run can
  // be replaced.
  RunNewDriverDialog = [](TfrmI2CNewDriver& dialog) { return dialog.exec(); };
  DriverCache_ = std::make_unique<TDriverCacheManager>(services_.DriversFolder);
  BuildUi();
  // The widgets exist before the cache loads, because RefreshCounts and the list filling write
  // into them.
  DriverCache_->EnsureLoaded();
  // Told in the console, not in a box while the window opens.
  if (!DriverCache_->LastError().isEmpty()) {
    LogOutput(QStringLiteral("Warning: ") + DriverCache_->LastError(), LogColors::Yellow);
  }
  RefreshCounts();
  FillDriverListByCategory();
  ClearDetails();
  // Setting the current item does not emit itemClicked, so the list filled just above is not
  // filled again.
  tvCategories->setCurrentItem(tvCategories->topLevelItem(0));
}

TFormI2CDriverManager::~TFormI2CDriverManager() = default;

// Hands the action to RunGuarded with an error-box report titled with the window caption. Every
// connected handler below goes through here.
void TFormI2CDriverManager::Guarded(const std::function<void()>& action) { RunGuarded(action, ErrorBoxReport(kManagerCaption)); }

// The pages are built before the connections, because sgMethods, cmbPort and the pin and instance
// fields are created in the Build*Page methods.
void TFormI2CDriverManager::BuildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  auto* toolbar = new QHBoxLayout();
  btNewDriver = new QPushButton(QStringLiteral("New Driver"), this);
  btImport = new QPushButton(QStringLiteral("Import"), this);
  btnExport = new QPushButton(QStringLiteral("Export"), this);
  btRefresh = new QPushButton(QStringLiteral("Refresh"), this);
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText(QStringLiteral("Search"));
  edtSearch->setClearButtonEnabled(true);
  for (QPushButton* button : {btNewDriver, btImport, btnExport, btRefresh}) toolbar->addWidget(button);
  toolbar->addStretch(1);
  toolbar->addWidget(edtSearch);
  root->addLayout(toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  root->addWidget(splitter, 1);

  auto* categoryPanel = new QWidget(splitter);
  auto* categoryColumn = new QVBoxLayout(categoryPanel);
  categoryColumn->setContentsMargins(0, 0, 0, 0);
  categoryColumn->addWidget(new QLabel(QStringLiteral("Device Types"), categoryPanel));
  tvCategories = new QTreeWidget(categoryPanel);
  tvCategories->setHeaderHidden(true);
  tvCategories->setRootIsDecorated(false);
  tvCategories->setIconSize(QSize(24, 24));
  tvCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette treePalette = tvCategories->palette();
  treePalette.setColor(QPalette::Base, kTreeBackground);
  treePalette.setColor(QPalette::Window, kTreeBackground);
  treePalette.setColor(QPalette::Text, kTreeText);
  tvCategories->setPalette(treePalette);
  // Adds one tree row per kDriverCategoryNodes entry, in order, with the node's key in UserRole.
  // RefreshCounts and tvCategoriesClick rely on row i matching node i.
  for (const TDriverCategoryNode& node : kDriverCategoryNodes) {
    auto* item = new QTreeWidgetItem(tvCategories, QStringList{QLatin1String(node.Caption)});
    item->setData(0, Qt::UserRole, QLatin1String(node.Key));
    item->setIcon(0, DriverCategoryIcon(node.ImageIndex, 24));
  }
  categoryColumn->addWidget(tvCategories, 1);

  auto* listPanel = new QWidget(splitter);
  auto* listColumn = new QVBoxLayout(listPanel);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->addWidget(new QLabel(QStringLiteral("Drivers"), listPanel));
  lvDrivers = new QTreeWidget(listPanel);
  lvDrivers->setHeaderLabels({QStringLiteral("Driver"), QStringLiteral("Description"), QStringLiteral("Version")});
  lvDrivers->setRootIsDecorated(false);
  lvDrivers->setSelectionMode(QAbstractItemView::SingleSelection);
  lvDrivers->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvDrivers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvDrivers->header()->setStretchLastSection(false);
  listColumn->addWidget(lvDrivers, 1);

  auto* detailPanel = new QWidget(splitter);
  auto* detailColumn = new QVBoxLayout(detailPanel);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  pcDetail = new QTabWidget(detailPanel);
  pcDetail->addTab(BuildInfoPage(), QStringLiteral("Info"));
  pcDetail->addTab(BuildMethodsPage(), QStringLiteral("Methods"));
  pcDetail->addTab(BuildCodePage(), QStringLiteral("Code"));
  detailColumn->addWidget(pcDetail, 1);
  actionPanel = new QWidget(detailPanel);
  auto* actions = new QHBoxLayout(actionPanel);
  actions->setContentsMargins(0, 0, 0, 0);
  btnUseDriver = new QPushButton(QStringLiteral("Inser Driver"), actionPanel);
  btnInsert = new QPushButton(QStringLiteral("Copy Code"), actionPanel);
  actions->addStretch(1);
  actions->addWidget(btnUseDriver);
  actions->addWidget(btnInsert);
  detailColumn->addWidget(actionPanel);
  // When the window grows, the detail pane takes twice the share of the list, and the category
  // pane keeps its width.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 2);
  splitter->setSizes({190, 380, 560});

  connect(tvCategories, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    Guarded([&] { tvCategoriesClick(tvCategories->indexOfTopLevelItem(item)); });
  });
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { Guarded([this] { edtSearchChange(); }); });
  // While FillDriverList clears and refills the list, filling_ keeps the resulting selection
  // changes from reloading the details.
  connect(lvDrivers, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!filling_) Guarded([this] { lvDriversSelectItem(); });
  });
  // Double-clicking a driver does the same as the use-driver button.
  connect(lvDrivers, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { btnUseDriverClick(); }); });
  connect(btnUseDriver, &QPushButton::clicked, this, [this] { Guarded([this] { btnUseDriverClick(); }); });
  connect(btnInsert, &QPushButton::clicked, this, [this] { Guarded([this] { btnInsertClick(); }); });
  // Only the row is passed on, so a double-click in any column inserts that row's method call.
  connect(sgMethods, &QTableWidget::cellDoubleClicked, this,
          [this](int row) { Guarded([&] { sgMethodsDblClick(row); }); });
  // A hidden page has no width of its own: the grid sizes its rows when shown.
  connect(pcDetail, &QTabWidget::currentChanged, this, [this] { Guarded([this] { SizeMethodRows(); }); });
  connect(btRefresh, &QPushButton::clicked, this, [this] { Guarded([this] { btRefreshClick(); }); });
  connect(btNewDriver, &QPushButton::clicked, this, [this] { Guarded([this] { btNewDriverClick(); }); });
  connect(btnExport, &QPushButton::clicked, this, [this] { Guarded([this] { btnExportClick(); }); });
  connect(btImport, &QPushButton::clicked, this, [this] { Guarded([this] { btImportClick(); }); });
  // Any change of port, pin or instance name renders the example again.
  connect(cmbPort, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ConfigChange(); }); });
  connect(edtSDA, &QSpinBox::valueChanged, this, [this] { Guarded([this] { ConfigChange(); }); });
  connect(edtSCL, &QSpinBox::valueChanged, this, [this] { Guarded([this] { ConfigChange(); }); });
  connect(edtInstance, &QLineEdit::textChanged, this, [this] { Guarded([this] { ConfigChange(); }); });
  resize(1140, 640);
}

// The value labels get object names so that InfoLabel can find them. The section lambda adds a
// bold heading and returns a new form layout placed in the column. The description label goes
// directly into the column, below its heading, so it wraps over the page's full width.
QWidget* TFormI2CDriverManager::BuildInfoPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  auto* head = new QHBoxLayout();
  imgDriverIcon = new QLabel(page);
  imgDriverIcon->setFixedSize(48, 48);
  auto* titles = new QVBoxLayout();
  lblDriverName = new QLabel(page);
  QFont big = lblDriverName->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  lblDriverName->setFont(big);
  lblDriverSubtitle = new QLabel(page);
  lblDriverSubtitle->setWordWrap(true);
  titles->addWidget(lblDriverName);
  titles->addWidget(lblDriverSubtitle);
  head->addWidget(imgDriverIcon);
  head->addLayout(titles, 1);
  column->addLayout(head);

  auto section = [page, column](const QString& title) {
    auto* heading = new QLabel(title, page);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    auto* form = new QFormLayout();
    column->addLayout(form);
    return form;
  };
  auto value = [page](const char* name) {
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  lblDriverName->setObjectName(QStringLiteral("lblDriverName"));
  lblDriverSubtitle->setObjectName(QStringLiteral("lblDriverSubtitle"));
  QFormLayout* driverInfo = section(QStringLiteral("DRIVER INFORMATION"));
  driverInfo->addRow(QStringLiteral("Version"), lblVersionValue = value("lblVersionValue"));
  driverInfo->addRow(QStringLiteral("File"), lblFileValue = value("lblFileValue"));
  driverInfo->addRow(QStringLiteral("Type"), lblCategoryValue = value("lblCategoryValue"));
  driverInfo->addRow(QStringLiteral("Author"), lblAuthorValue = value("lblAuthorValue"));
  QFormLayout* busInfo = section(QStringLiteral("I2C INFORMATION"));
  busInfo->addRow(QStringLiteral("Chip"), lblChipValue = value("lblChipValue"));
  busInfo->addRow(QStringLiteral("Addr"), lblAddrValue = value("lblAddrValue"));
  section(QStringLiteral("DESCRIPTION"));
  lblDescription = value("lblDescription");
  lblDescription->setWordWrap(true);
  lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(lblDescription);
  column->addStretch(1);
  return page;
}

// Columns start at 220, 100 and 350 pixels wide. SizeMethodRows later stretches column 2 to the
// viewport. The MethodCellDelegate draws every cell.
QWidget* TFormI2CDriverManager::BuildMethodsPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  sgMethods = new QTableWidget(0, 3, page);
  sgMethods->setHorizontalHeaderLabels({QStringLiteral("Method"), QStringLiteral("Returns"), QStringLiteral("Description")});
  sgMethods->verticalHeader()->hide();
  sgMethods->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgMethods->setSelectionMode(QAbstractItemView::SingleSelection);
  sgMethods->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgMethods->setWordWrap(true);
  sgMethods->setItemDelegate(new MethodCellDelegate(sgMethods));
  sgMethods->horizontalHeader()->setStretchLastSection(false);
  sgMethods->setColumnWidth(0, 220);
  sgMethods->setColumnWidth(1, 100);
  sgMethods->setColumnWidth(2, 350);
  column->addWidget(sgMethods);
  return page;
}

// The defaults here, port 0 with SDA on pin 10 and SCL on pin 11, match the ones
// ShowSelectedDriver uses for a driver without default pins. The pins can range from 0 to 255.
QWidget* TFormI2CDriverManager::BuildCodePage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  auto* heading = new QLabel(QStringLiteral("I2C Configuration"), page);
  column->addWidget(heading);
  auto* grid = new QGridLayout();
  cmbPort = new QComboBox(page);
  cmbPort->addItems({QStringLiteral("0"), QStringLiteral("1")});
  cmbPort->setCurrentIndex(0);
  edtSDA = new QSpinBox(page);
  edtSCL = new QSpinBox(page);
  for (QSpinBox* pin : {edtSDA, edtSCL}) pin->setRange(0, 255);
  edtSDA->setValue(10);
  edtSCL->setValue(11);
  edtInstance = new QLineEdit(page);
  grid->addWidget(new QLabel(QStringLiteral("Port"), page), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Pin SDA"), page), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Pin SCL"), page), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Instance Name"), page), 0, 3);
  grid->addWidget(cmbPort, 1, 0);
  grid->addWidget(edtSDA, 1, 1);
  grid->addWidget(edtSCL, 1, 2);
  grid->addWidget(edtInstance, 1, 3);
  grid->setColumnStretch(3, 1);
  column->addLayout(grid);
  column->addWidget(new QLabel(QStringLiteral("Example of Use"), page));
  mmoCode = new QPlainTextEdit(page);
  mmoCode->setReadOnly(true);
  mmoCode->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmoCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  column->addWidget(mmoCode, 1);
  return page;
}

// Looks up a child label by the object name given in BuildInfoPage. It gives null when no label
// has that name.
QLabel* TFormI2CDriverManager::InfoLabel(const QString& name) const { return findChild<QLabel*>(name); }

// Row 0 counts every cached driver, and each other row counts the drivers of its node's key,
// giving text such as "PMU (3)". It is rerun after every rescan.
void TFormI2CDriverManager::RefreshCounts() {
  for (int i = 0; i < tvCategories->topLevelItemCount(); ++i) {
    const TDriverCategoryNode& node = kDriverCategoryNodes[static_cast<size_t>(i)];
    const int count = i == 0 ? DriverCache_->Count()
                             : static_cast<int>(DriverCache_->GetByCategory(QByteArray(node.Key)).size());
    tvCategories->topLevelItem(i)->setText(0, QStringLiteral("%1 (%2)").arg(QLatin1String(node.Caption)).arg(count));
  }
}

// Updates are off during the refill so the list repaints once. After a refill no row is selected,
// and the column widths are measured again from the new texts.
void TFormI2CDriverManager::FillDriverList(const TDriverMetadataArray& drivers) {
  filling_ = true;
  lvDrivers->setUpdatesEnabled(false);
  lvDrivers->clear();
  for (const TDriverMetadata& driver : drivers) {
    new QTreeWidgetItem(lvDrivers, QStringList{Utf8(driver.DriverName), Utf8(driver.Description), Utf8(driver.Version)});
  }
  lvDrivers->setUpdatesEnabled(true);
  filling_ = false;
  SizeListColumns();
}

void TFormI2CDriverManager::FillDriverListByCategory() {
  // The "all" key lists every cached driver by index. Any other key asks the cache for that
  // category's drivers, with the key passed as UTF-8.
  if (CategoryFilter_ == QLatin1String("all")) {
    TDriverMetadataArray all;
    for (int i = 0; i < DriverCache_->Count(); ++i) all.push_back(DriverCache_->GetDriver(i));
    FillDriverList(all);
  } else {
    FillDriverList(DriverCache_->GetByCategory(CategoryFilter_.toUtf8()));
  }
}

// Each column is as wide as its widest text, header included, plus 20 pixels, and the version
// column is capped at 400. For example, a widest text of 130 gives a width of 150.
void TFormI2CDriverManager::SizeListColumns() {
  const QFontMetrics metrics(lvDrivers->font());
  const QFontMetrics headerMetrics(lvDrivers->header()->font());
  for (int column = 0; column < 3; ++column) {
    int widest = headerMetrics.horizontalAdvance(lvDrivers->headerItem()->text(column));
    for (int row = 0; row < lvDrivers->topLevelItemCount(); ++row) {
      widest = std::max(widest, metrics.horizontalAdvance(lvDrivers->topLevelItem(row)->text(column)));
    }
    int width = widest + kListColumnPadding;
    if (column == 2) width = std::min(width, kVersionColumnLimit);
    lvDrivers->setColumnWidth(column, width);
  }
}

void TFormI2CDriverManager::tvCategoriesClick(int nodeIndex) {
  // A row index with no matching category node is ignored.
  if (nodeIndex < 0 || nodeIndex >= static_cast<int>(kDriverCategoryNodes.size())) return;
  CategoryFilter_ = QLatin1String(kDriverCategoryNodes[static_cast<size_t>(nodeIndex)].Key);
  {
    // Signals are blocked so that clearing the search does not run edtSearchChange and fill the
    // list a second time.
    const QSignalBlocker quiet(edtSearch);
    edtSearch->clear();
  }
  FillDriverListByCategory();
  ClearDetails();
}

// Text made only of whitespace counts as empty and brings back the category list. Any other text
// is passed to Search as typed, untrimmed, and the result replaces the list whatever category is
// chosen.
void TFormI2CDriverManager::edtSearchChange() {
  const QString text = edtSearch->text();
  if (text.trimmed().isEmpty()) {
    FillDriverListByCategory();
  } else {
    FillDriverList(DriverCache_->Search(text.toUtf8()));
  }
}

void TFormI2CDriverManager::lvDriversSelectItem() {
  const QList<QTreeWidgetItem*> selected = lvDrivers->selectedItems();
  if (selected.isEmpty()) {
    ClearDetails();
    return;
  }
  // The row is matched to metadata by the name in its first column, so the details come from
  // whatever FindByName returns for that name. ShowSelectedDriver clears the details when that
  // result is not valid.
  SelectedDriver_ = DriverCache_->FindByName(selected.first()->text(0).toUtf8());
  ShowSelectedDriver();
}

// Selects the first row whose name equals name, exactly. The selection change then loads the
// details through lvDriversSelectItem. It gives false when the driver is not in the list as
// currently filtered.
bool TFormI2CDriverManager::SelectDriver(const QString& name) {
  for (int row = 0; row < lvDrivers->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = lvDrivers->topLevelItem(row);
    if (item->text(0) == name) {
      lvDrivers->setCurrentItem(item);
      item->setSelected(true);
      return true;
    }
  }
  return false;
}

// Gives the driver names in the order the list shows them.
QStringList TFormI2CDriverManager::ListedDrivers() const {
  QStringList names;
  for (int row = 0; row < lvDrivers->topLevelItemCount(); ++row) names << lvDrivers->topLevelItem(row)->text(0);
  return names;
}

void TFormI2CDriverManager::ShowSelectedDriver() {
  if (!SelectedDriver_.IsValid) {
    ClearDetails();
    return;
  }
  const TDriverMetadata& driver = SelectedDriver_;
  pcDetail->setEnabled(true);
  actionPanel->setEnabled(true);
  // The picture is the category tile for one more than the index CategoryImageIndex gives, drawn
  // at 48 pixels.
  imgDriverIcon->setPixmap(DriverCategoryIcon(CategoryImageIndex(driver.Category) + 1, 48).pixmap(48, 48));
  lblDriverName->setText(Utf8(driver.DriverName));
  lblDriverSubtitle->setText(Utf8(driver.Description));
  lblVersionValue->setText(Utf8(driver.Version));
  lblFileValue->setText(driver.FileName);
  lblCategoryValue->setText(CategoryDisplayName(driver.Category));
  lblAuthorValue->setText(Utf8(driver.Author));
  lblChipValue->setText(Utf8(driver.Chip));
  // Shows the address text followed by its number. For example, a text of "0x68" with the number
  // 104 shows as "0x68 (104)".
  lblAddrValue->setText(QStringLiteral("%1 (%2)").arg(Utf8(driver.I2CAddrText)).arg(driver.I2CAddress));
  lblDescription->setText(Utf8(driver.Description));
  FillMethods();
  {
    // One rendering after all three fields are set.
    const QSignalBlocker quietInstance(edtInstance);
    const QSignalBlocker quietSda(edtSDA);
    const QSignalBlocker quietScl(edtSCL);
    edtInstance->setText(Utf8(DefaultInstanceName(driver.DriverName, driver.Category)));
    edtSDA->setValue(driver.HasDefaultPins ? driver.DefaultSDA : 10);
    edtSCL->setValue(driver.HasDefaultPins ? driver.DefaultSCL : 11);
  }
  RenderExample();
  btnInsert->setEnabled(true);
}

// Resets SelectedDriver_, puts placeholders in the fields, empties the methods grid and example,
// and turns off the copy-code button. The tab pages and action panel keep their enabled state.
void TFormI2CDriverManager::ClearDetails() {
  SelectedDriver_ = TDriverMetadata{};
  imgDriverIcon->clear();
  lblDriverName->setText(QStringLiteral("Select a driver"));
  lblDriverSubtitle->clear();
  for (QLabel* label : {lblVersionValue, lblFileValue, lblCategoryValue, lblAuthorValue, lblChipValue, lblAddrValue}) {
    label->setText(QStringLiteral("-"));
  }
  lblDescription->setText(QStringLiteral("Select a driver from the list to view its details."));
  sgMethods->setRowCount(0);
  mmoCode->clear();
  btnInsert->setEnabled(false);
}

// Makes one row per method. Column 0 holds MethodCellText, and the delegate splits it at its CR LF
// into a name and a parameter list.
void TFormI2CDriverManager::FillMethods() {
  const TMethodInfoArray& methods = SelectedDriver_.Methods;
  sgMethods->setRowCount(static_cast<int>(methods.size()));
  for (size_t i = 0; i < methods.size(); ++i) {
    const int row = static_cast<int>(i);
    sgMethods->setItem(row, 0, new QTableWidgetItem(MethodCellText(methods[i])));
    sgMethods->setItem(row, 1, new QTableWidgetItem(Utf8(methods[i].Returns)));
    sgMethods->setItem(row, 2, new QTableWidgetItem(Utf8(methods[i].Desc)));
  }
  SizeMethodRows();
}

// Column 2 fills the viewport minus columns 0 and 1 and 25 pixels, but is never narrower than 200.
// For example, with an 800-pixel viewport and columns of 220 and 100, column 2 becomes 455. Each
// row's height is the tallest wrapped text of its cells plus 6 pixels, with a minimum of 24.
void TFormI2CDriverManager::SizeMethodRows() {
  const int client = sgMethods->viewport()->width();
  sgMethods->setColumnWidth(2, std::max(200, client - (sgMethods->columnWidth(0) + sgMethods->columnWidth(1) + 25)));
  const QFontMetrics metrics(sgMethods->font());
  for (int row = 0; row < sgMethods->rowCount(); ++row) {
    int height = 24;
    for (int column = 0; column < 3; ++column) {
      const QTableWidgetItem* item = sgMethods->item(row, column);
      if (item == nullptr) continue;
      QString text = item->text();
      // The delegate draws the name and the parameters on separate lines, so the text is measured
      // with a plain line break in place of the CR LF.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      // The width matches the delegate's inset drawing area, and the large height leaves wrapping
      // limited by width alone.
      const QRect bounds(0, 0, sgMethods->columnWidth(column) - 2 * kCellInsetX, 100000);
      height = std::max(height, metrics.boundingRect(bounds, Qt::TextWordWrap, text).height() + 6);
    }
    sgMethods->setRowHeight(row, height);
  }
}

// A wider or narrower window changes column 2 and with it the wrapping, so the rows are sized
// again.
void TFormI2CDriverManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SizeMethodRows();
}

void TFormI2CDriverManager::ConfigChange() { RenderExample(); }

// Does nothing without a valid driver. Otherwise it renders from the current port, pins and
// instance text.
void TFormI2CDriverManager::RenderExample() {
  if (!SelectedDriver_.IsValid) return;
  TDriverExampleConfig config;
  config.Port = cmbPort->currentText();
  config.Sda = edtSDA->value();
  config.Scl = edtSCL->value();
  config.Instance = edtInstance->text();
  mmoCode->setPlainText(RenderDriverExample(SelectedDriver_, config));
}

// services_.Editor is optional. A missing editor port shows an error box, and having no active
// editor shows noFileText as information. The result is null in both cases, and callers stop on
// null.
CodeEditorPort* TFormI2CDriverManager::EditorForInsert(const QString& noFileText) {
  CodeEditorPort* editor = services_.Editor ? services_.Editor() : nullptr;
  if (editor == nullptr) {
    Fail(QStringLiteral("Editor unavailable"), QStringLiteral("The code editor is not available."));
    return nullptr;
  }
  if (!editor->HasActiveEditor()) {
    Inform(QStringLiteral("No file open"), noFileText);
    return nullptr;
  }
  return editor;
}

void TFormI2CDriverManager::btnInsertClick() {
  if (!SelectedDriver_.IsValid) {
    Inform(QStringLiteral("Information"), QStringLiteral("Please select a driver from the list."));
    return;
  }
  const QString code = mmoCode->toPlainText();
  // An example that is empty or only whitespace is refused before the editor is looked up.
  if (code.trimmed().isEmpty()) {
    Inform(QStringLiteral("Information"), QStringLiteral("There is no example code to insert."));
    return;
  }
  CodeEditorPort* editor =
      EditorForInsert(QStringLiteral("You must have a code file open in the editor to insert code."));
  if (editor != nullptr) editor->InsertAtCaret(code);
}

void TFormI2CDriverManager::sgMethodsDblClick(int row) {
  // A row outside the selected driver's method list is ignored. A valid row inserts the call text
  // built from the current instance name.
  if (row < 0 || static_cast<size_t>(row) >= SelectedDriver_.Methods.size()) return;
  CodeEditorPort* editor =
      EditorForInsert(QStringLiteral("You must have a code file open in the editor to insert the method."));
  if (editor != nullptr) editor->InsertAtCaret(MethodCallText(edtInstance->text(), SelectedDriver_.Methods[static_cast<size_t>(row)]));
}

// The steps run in this order: editor, project and its top-level Code folder, the Drivers folder
// below it (made when absent), destination path, source file, overwrite question, then copy. A
// file that was already in the project is only reported as updated. It is not registered again,
// and no import line is inserted for it.
void TFormI2CDriverManager::btnUseDriverClick() {
  if (!SelectedDriver_.IsValid) {
    Inform(QStringLiteral("Information"), QStringLiteral("Please select a driver from the list."));
    return;
  }
  CodeEditorPort* editor =
      EditorForInsert(QStringLiteral("You must have a code file open in the editor to insert the driver."));
  if (editor == nullptr) return;
  TProjectManager* project = services_.Project;
  TProjectNode* code = project != nullptr ? project->FindFolderByName(QStringLiteral("Code")) : nullptr;
  if (code == nullptr || project->ProjectDir.isEmpty()) {
    Fail(QStringLiteral("Project error"), QStringLiteral("The \"Code\" folder was not found in the project."));
    return;
  }
  ExplorerPort* explorer = services_.Explorer ? services_.Explorer() : nullptr;
  TProjectNode* drivers = project->FindFolderByName(QStringLiteral("Drivers"), code);
  if (drivers == nullptr) {
    try {
      drivers = project->AddFolderNode(QStringLiteral("Drivers"), code->Id);
      // A null result is turned into an exception, so both kinds of failure end in the same
      // message.
      if (drivers == nullptr) throw std::runtime_error("the folder could not be made");
      if (explorer != nullptr) explorer->AddTreeNode(code->Id, *drivers);
    } catch (const std::exception& error) {
      Fail(QStringLiteral("Error"), QStringLiteral("Could not create the Drivers folder: ") + QString::fromUtf8(error.what()));
      return;
    }
  }

  const TDriverMetadata driver = SelectedDriver_;
  const QString fileName = driver.FileName;
  // An empty destination means the driver's file name is not a plain file name, and the copy is
  // refused.
  const QString destination = DriverProjectPath(driver, project->ProjectDir);
  if (destination.isEmpty()) {
    Fail(QStringLiteral("Error"), QStringLiteral("The driver's file name is not a plain file name: ") + fileName);
    return;
  }
  const QString source = DriverSourcePath(driver, services_.DriversFolder);
  if (!QFileInfo::exists(source)) {
    Fail(QStringLiteral("File not found"), QStringLiteral("The driver file was not found: ") + source);
    return;
  }
  // Whether the driver already exists is checked among the Drivers folder's project nodes. This
  // answer decides both the overwrite question and whether the file is registered afterwards.
  const bool existed = project->FolderHasFile(fileName, drivers);
  if (existed && !GetPrompter().confirm(QStringLiteral("Driver already exists"),
                                        QStringLiteral("The driver \"") + fileName +
                                            QStringLiteral("\" already exists in the project.\nDo you want to overwrite it?"))) {
    return;
  }
  QString copyError;
  if (CopyDriverIntoProject(driver, services_.DriversFolder, project->ProjectDir, &copyError) !=
      TDriverCopyResult::Copied) {
    QString text = QStringLiteral("The driver file could not be copied.");
    if (!copyError.isEmpty()) text += QLatin1Char('\n') + copyError;
    Fail(QStringLiteral("Copy error"), text);
    return;
  }
  if (existed) {
    Inform(QStringLiteral("Driver updated"),
           QStringLiteral("The driver \"") + Utf8(driver.DriverName) + QStringLiteral("\" was updated in the project."));
    return;
  }
  try {
    TProjectNode* node = project->AddCodeNode(destination, drivers->Id);
    if (node == nullptr) throw std::runtime_error("the project refused the file");
    if (explorer != nullptr) explorer->AddTreeNode(drivers->Id, *node);
  } catch (const std::exception& error) {
    Fail(QStringLiteral("Error"), QStringLiteral("Error registering the driver: ") + QString::fromUtf8(error.what()));
  }
  // For a new driver, this inserts a line such as import "Drivers/x.zrv" at the caret, using the
  // driver's file name.
  editor->InsertAtCaret(QStringLiteral("import \"Drivers/") + fileName + QStringLiteral("\"\n"));
  Inform(QStringLiteral("Driver inserted"), QStringLiteral("The driver \"") + Utf8(driver.DriverName) +
                                                QStringLiteral("\" was added to the project.\nThe import line was inserted into the editor."));
}

// After a rescan, the counts are rebuilt, and the current search or category list is applied again
// through edtSearchChange. A scan error shows in a box here, while the constructor only logs it to
// the console.
void TFormI2CDriverManager::RefreshLibrary() {
  DriverCache_->Rescan();
  RefreshCounts();
  edtSearchChange();
  if (!DriverCache_->LastError().isEmpty()) {
    Fail(QStringLiteral("Error"), QStringLiteral("The driver library could not be scanned: ") + DriverCache_->LastError());
  }
}

void TFormI2CDriverManager::btRefreshClick() { RefreshLibrary(); }

void TFormI2CDriverManager::btNewDriverClick() {
  // The agent settings come from services_ when it provides them, and otherwise are default. The
  // library is rescanned only when the dialog is accepted.
  TfrmI2CNewDriver dialog(services_.AgentSettings ? services_.AgentSettings() : TI2CAgentSettings{}, this);
  dialog.SetDriversFolder(services_.DriversFolder);
  if (RunNewDriverDialog(dialog) == QDialog::Accepted) RefreshLibrary();
}

void TFormI2CDriverManager::btnExportClick() {
  if (!SelectedDriver_.IsValid) {
    Tell(QStringLiteral("Select a driver to export."));
    return;
  }
  const QString source = DriverSourcePath(SelectedDriver_, services_.DriversFolder);
  QString path = GetPrompter().saveFile(QStringLiteral("Export Driver"), SelectedDriver_.FileName,
                                        QStringLiteral("ZORV Files (*.zrv)"));
  if (path.isEmpty()) return;
  // A name without a suffix gets ".zrv", so "mydrv" becomes "mydrv.zrv", while "mydrv.txt" is kept
  // as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".zrv");
  // Exporting onto the source itself is refused, because the staged write would replace the very
  // file being copied.
  if (QFileInfo(path).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
    Fail(QStringLiteral("Export Driver"), QStringLiteral("The driver cannot be exported over its own file."));
    return;
  }
  QByteArray data;
  QString error;
  // The whole source is read first and then written in stages. The first failing step's error text
  // is shown.
  if (!ReadWholeFile(source, &data, &error) || !WriteFileStaged(path, data, &error)) {
    Fail(QStringLiteral("Export Driver"), QStringLiteral("The driver could not be exported: ") + error);
    return;
  }
  Tell(QStringLiteral("Export to: ") + path);
}

void TFormI2CDriverManager::btImportClick() {
  const QString path = GetPrompter().openFile(QStringLiteral("Import Driver"), QString(),
                                              QStringLiteral("ZORV Files (*.zrv);;All files (*)"));
  if (path.isEmpty()) return;
  // The file is parsed before anything is copied, so an invalid driver never reaches the library.
  TDriverParser parser;
  const TDriverMetadata driver = parser.ParseFile(path);
  if (!driver.IsValid) {
    Fail(QStringLiteral("Import Driver"), QStringLiteral("The file is not a valid driver: ") + driver.ErrorMessage);
    return;
  }
  QString category = Utf8(driver.Category);
  if (!IsValidFileName(category)) category = QStringLiteral("misc");
  const QString destination = services_.DriversFolder + category + QLatin1Char('/') + QFileInfo(path).fileName();
  // A file picked from its own place in the library is not copied, but the library is still
  // rescanned and the driver selected.
  if (QFileInfo(destination).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
    if (QFileInfo::exists(destination) &&
        !GetPrompter().confirm(QStringLiteral("Import Driver"), QStringLiteral("The file ") + destination +
                                                                   QStringLiteral(" already exists. Do you want to overwrite it?"))) {
      return;
    }
    QByteArray data;
    QString error;
    if (!ReadWholeFile(path, &data, &error) || !WriteFileStaged(destination, data, &error)) {
      Fail(QStringLiteral("Import Driver"), QStringLiteral("The driver could not be imported: ") + error);
      return;
    }
  }
  RefreshLibrary();
  // Selects the imported driver only when the current category or search still lists it.
  SelectDriver(Utf8(driver.DriverName));
  Tell(QStringLiteral("Import: ") + path);
}
