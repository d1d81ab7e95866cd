// The driver library window over a fixture library and project.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

#include "ide/esp32/drivers/driver_usage.h"
#include "ide/support/log_recorder.h"
#include "tests/ide/i2c_window/driver_fixture.h"

namespace {

using Kind = ScriptedPrompter::Kind;

QStringList CategoryCaptions(const TFormI2CDriverManager& window) {
  QStringList captions;
  for (int i = 0; i < window.Categories()->topLevelItemCount(); ++i) captions << window.Categories()->topLevelItem(i)->text(0);
  return captions;
}

// A window over the fixture library: the category tree with counts, the listed drivers under a
// category or a search, and the reset that a category click makes.
TEST(DriverManagerWindow, CategoryCountsSearchAndCategoryClicks) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("I2C Driver Manager"));
  // The tree's order is fixed and every category row is present even at zero; the "All" row counts
  // the four parsable drivers, so the file without an address adds to none of the rows.
  EXPECT_EQ(CategoryCaptions(window),
            (QStringList{"All drivers (4)", "PMU (1)", "RTC (1)", "Sensors (1)", "Display (1)", "Radio (0)", "Audio (0)",
                         "Miscellaneous (0)"}))
      << "the invalid file is not counted";
  // The test pins this listing order for the unfiltered view; it is neither alphabetical nor the
  // order the fixture wrote the files in.
  EXPECT_EQ(window.ListedDrivers(), (QStringList{"SSD1306", "AXP192", "DS3231", "BME280"}));

  // Row 2 of the tree is "RTC (1)", so the filter becomes the lowercase category key "rtc" and
  // only DS3231 stays listed.
  window.tvCategoriesClick(2);
  EXPECT_EQ(window.CategoryFilter(), QStringLiteral("rtc"));
  EXPECT_EQ(window.ListedDrivers(), QStringList{"DS3231"});

  // The search ignores the category; clearing it shows the category again.
  window.Search()->setText(QStringLiteral("ssd"));
  EXPECT_EQ(window.ListedDrivers(), QStringList{"SSD1306"});
  // A search of only spaces counts as no search, so the RTC filter chosen before applies again.
  window.Search()->setText(QStringLiteral("  "));
  EXPECT_EQ(window.ListedDrivers(), QStringList{"DS3231"});

  // A category click clears the search box and the details.
  window.Search()->setText(QStringLiteral("bme"));
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  EXPECT_TRUE(window.SelectedDriver().IsValid);
  // Row 3 is Sensors; the click empties the box that held "bme", drops the selected BME280 and
  // shows the empty-details state checked below.
  window.tvCategoriesClick(3);
  EXPECT_TRUE(window.Search()->text().isEmpty());
  EXPECT_FALSE(window.SelectedDriver().IsValid);
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblDriverName"))->text(), QStringLiteral("Select a driver"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblAddrValue"))->text(), QStringLiteral("-"));
  EXPECT_EQ(window.Methods()->rowCount(), 0);
  EXPECT_TRUE(window.Code()->toPlainText().isEmpty());
  EXPECT_FALSE(window.InsertButton()->isEnabled());
  EXPECT_EQ(window.ListedDrivers(), QStringList{"BME280"});

  // Column widths: widest text + 20.
  const QFontMetrics metrics(window.Drivers()->font());
  // Widths follow the rows now listed, and only BME280 is left under Sensors, so column 1 is its
  // description's width plus 20.
  EXPECT_EQ(window.Drivers()->columnWidth(1), metrics.horizontalAdvance(QStringLiteral("BME280 test driver")) + 20);
}

TEST(DriverManagerWindow, ASelectedDriverShowsItsDetailsMethodsAndExample) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblDriverName"))->text(), QStringLiteral("BME280"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblDriverSubtitle"))->text(), QStringLiteral("BME280 test driver"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblVersionValue"))->text(), QStringLiteral("1.2.0"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblFileValue"))->text(), QStringLiteral("DRV_BME280.zrv"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblCategoryValue"))->text(), QStringLiteral("Sensors"));
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblAuthorValue"))->text(), QStringLiteral("Ana"));
  // The address is shown in hex with its decimal value: 0x76 is 7 × 16 + 6 = 118.
  EXPECT_EQ(window.InfoLabel(QStringLiteral("lblAddrValue"))->text(), QStringLiteral("0x76 (118)"));

  QTableWidget* methods = window.Methods();
  ASSERT_EQ(methods->rowCount(), 2);
  // Column 0 puts the method name and its parameter list on two lines joined by CRLF, which is why
  // row 0 must come out taller than row 1.
  EXPECT_EQ(methods->item(0, 0)->text(), QStringLiteral("readTemp\r\n(unit, digits)"));
  EXPECT_EQ(methods->item(0, 1)->text(), QStringLiteral("float"));
  EXPECT_EQ(methods->item(1, 0)->text(), QStringLiteral("reset\r\n()"));
  EXPECT_EQ(methods->columnWidth(0), 220);
  EXPECT_EQ(methods->columnWidth(1), 100);
  EXPECT_GE(methods->columnWidth(2), 200);
  EXPECT_GE(methods->rowHeight(1), 24);
  EXPECT_GT(methods->rowHeight(0), methods->rowHeight(1)) << "two lines in column 0";

  // The instance name starts as the driver's category key; DS3231 below gives "rtc" in the same
  // way.
  EXPECT_EQ(window.Instance()->text(), QStringLiteral("sensor"));
  EXPECT_EQ(window.Sda()->value(), 21) << "a freshly scanned driver has its default pins";
  EXPECT_EQ(window.Scl()->value(), 22);
  window.Port()->setCurrentIndex(1);
  window.Instance()->setText(QStringLiteral("bme"));
  // Each placeholder of the driver's own example is filled and the leading "// " is stripped:
  // {{PATH}} becomes drivers/sensor/DRV_BME280.zrv, {{PORT}} becomes the port index 1,
  // {{SDA}}/{{SCL}} become 21/22, {{INSTANCE}} becomes bme and {{CLASS}} becomes BME280.
  EXPECT_EQ(Text(window.Code()->toPlainText()), "use I2C\nimport \"drivers/sensor/DRV_BME280.zrv\"\n"
                                               "I2C.init(1, 21, 22)\nvar bme = BME280(1)");

  // A driver without its own example gets the default one.
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("DS3231")));
  // DS3231 has no default pin tags, so the pins fall back to 10 and 11 and replace BME280's 21 and
  // 22.
  EXPECT_EQ(window.Sda()->value(), 10);
  EXPECT_EQ(window.Scl()->value(), 11);
  EXPECT_EQ(Text(window.Code()->toPlainText()),
            std::string("use I2C\n\nimport \"drivers/rtc/DRV_DS3231.zrv\"\n\n// Inicializar I2C\n"
                           "I2C.init(1, 10, 11, 100000)\n\n// Crear instancia\nvar rtc = DS3231(1)\n"));
}

// With a cache that is still valid when the window opens, the drivers come from the cache, which
// lacks the default pins; only a refresh that reparses the files brings them back.
TEST(DriverManagerWindow, ADriverFromTheCacheHasNoDefaultPinsUntilRefresh) {
  DriverLibraryFixture fixture;
  // An invalid file makes every cache stale (the file count differs).
  QFile::remove(fixture.library + QStringLiteral("misc/broken.zrv"));
  {
    // The block ends this cache manager before the window opens, so the window finds the cache
    // that Rescan wrote; the backdated file times keep that cache newer than every driver.
    TDriverCacheManager cache(fixture.library);
    cache.Rescan();
  }
  TFormI2CDriverManager& window = fixture.open();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  EXPECT_EQ(window.Sda()->value(), 10);
  EXPECT_EQ(window.Scl()->value(), 11);
  window.btRefreshClick();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  EXPECT_EQ(window.Sda()->value(), 21);
  EXPECT_EQ(window.Scl()->value(), 22);
}

// A library whose cache cannot be written still lists its drivers; the
// window says why: in the console when it opens, in a box on Refresh.
TEST(DriverManagerWindow, ACacheThatCannotBeWrittenIsReported) {
  DriverLibraryFixture fixture;
  // Writing the cache then fails with "Is a directory", while reading the drivers still works.
  QDir().mkpath(fixture.library + QStringLiteral("drivers.cache.json"));  // a folder in the cache's place
  const QString reason = QStringLiteral("the driver cache cannot be written: ") + fixture.library +
                         QStringLiteral("drivers.cache.json: Is a directory");
  LogRecorder log;
  TFormI2CDriverManager& window = fixture.open();
  EXPECT_EQ(window.ListedDrivers().size(), 4);
  // On opening, the failure goes only to the log, as one line with a "Warning: " prefix, and no
  // box is shown.
  EXPECT_EQ(log.texts(), QStringList{QStringLiteral("Warning: ") + reason});
  EXPECT_TRUE(fixture.messages().isEmpty());
  window.btRefreshClick();
  // On Refresh the same reason appears in a message box, and the four drivers stay listed.
  EXPECT_EQ(fixture.messages(), QStringList{QStringLiteral("The driver library could not be scanned: ") + reason});
  EXPECT_EQ(window.ListedDrivers().size(), 4);
}

// Each click is set up to fail at a later check than the one before, so the order of the four
// messages proves the order of the checks.
TEST(DriverManagerWindow, CopyCodeChecksSelectionExampleEditorAndOpenFileInThatOrder) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  window.btnInsertClick();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("DS3231")));
  // Emptying the preview makes the example check fail even though a driver is selected.
  window.Code()->clear();
  window.btnInsertClick();
  // ConfigChange fills the preview again from the selection, so the next click gets past the
  // example check.
  window.ConfigChange();
  // The editor service now returns null, which is a different case from an editor with no open
  // file.
  fixture.editorExists = false;
  window.btnInsertClick();
  fixture.editorExists = true;
  fixture.editor.hasActiveEditor = false;
  window.btnInsertClick();
  EXPECT_EQ(fixture.messages(),
            (QStringList{"Please select a driver from the list.", "There is no example code to insert.",
                         "The code editor is not available.",
                         "You must have a code file open in the editor to insert code."}));
  const auto& prompts = fixture.prompter().prompts();
  // Each refused click raises exactly one prompt, so prompt indexes line up with the messages
  // above.
  EXPECT_EQ(prompts[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(prompts[2].caption, QStringLiteral("Editor unavailable"));
  EXPECT_EQ(prompts[2].messageKind, MessageKind::Error);
  EXPECT_EQ(prompts[3].caption, QStringLiteral("No file open"));
  EXPECT_TRUE(fixture.editor.inserted.isEmpty());

  fixture.editor.hasActiveEditor = true;
  window.btnInsertClick();
  ASSERT_EQ(fixture.editor.inserted.size(), 1);
  // The editor receives the preview text exactly as it is, with no further changes.
  EXPECT_EQ(fixture.editor.inserted[0], window.Code()->toPlainText());
  EXPECT_FALSE(fixture.editor.inserted[0].contains(QStringLiteral("{{"))) << "every placeholder replaced";
}

TEST(DriverManagerWindow, AMethodDoubleClickInsertsACallOnTheInstance) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("BME280")));
  window.Instance()->setText(QStringLiteral("env"));
  // Row 0 and row 1 insert "instance.method(params)" with the parameters taken from the method's
  // def line; row 2 is past the two methods and adds neither an insert nor a message.
  window.sgMethodsDblClick(0);
  window.sgMethodsDblClick(1);
  window.sgMethodsDblClick(2);  // no method there: nothing
  EXPECT_EQ(fixture.editor.inserted, (QStringList{"env.readTemp(unit, digits)", "env.reset()"}));
  fixture.editor.hasActiveEditor = false;
  window.sgMethodsDblClick(0);
  // Only the last double-click is refused, so this is the only message.
  EXPECT_EQ(fixture.messages(), QStringList{"You must have a code file open in the editor to insert the method."});
}

// Use Driver creates Code/Drivers on disk and in the project model, copies the library file there,
// adds both tree nodes and inserts a project-relative import line; a second use asks before
// overwriting.
TEST(DriverManagerWindow, UseDriverMakesTheFolderCopiesRegistersAndImportsThenAsksBeforeOverwriting) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  TProjectManager& model = *fixture.project.model;
  // The project starts without any Drivers folder, so the first use must create it.
  ASSERT_EQ(model.FindFolderByName(QStringLiteral("Drivers")), nullptr);
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("SSD1306")));
  window.btnUseDriverClick();

  TProjectNode* code = fixture.project.folder("Code");
  TProjectNode* drivers = model.FindFolderByName(QStringLiteral("Drivers"), code);
  ASSERT_NE(drivers, nullptr);
  EXPECT_TRUE(QFileInfo(fixture.project.path(QStringLiteral("Code/Drivers"))).isDir());
  EXPECT_EQ(fixture.project.read(QStringLiteral("Code/Drivers/DRV_SSD1306.zrv")), DriverSource("SSD1306", "display"))
      << "the nested driver found through its relative path";
  EXPECT_TRUE(model.FolderHasFile(QStringLiteral("DRV_SSD1306.zrv"), drivers));
  // Two explorer calls: one adds a node under Code for the new folder, and one adds a node under
  // the new Drivers folder for the file.
  EXPECT_EQ(fixture.explorer.calls, (QStringList{QStringLiteral("add tree node under %1").arg(code->Id),
                                                 QStringLiteral("add tree node under %1").arg(drivers->Id)}));
  // The import path is relative to Code, "Drivers/DRV_SSD1306.zrv", and not the library path that
  // the example uses.
  EXPECT_EQ(fixture.editor.inserted, QStringList{"import \"Drivers/DRV_SSD1306.zrv\"\n"});
  EXPECT_EQ(fixture.messages(), QStringList{"The driver \"SSD1306\" was added to the project.\n"
                                            "The import line was inserted into the editor."});

  // Again: No leaves the project and the file as they are.
  fixture.project.write(QStringLiteral("Code/Drivers/DRV_SSD1306.zrv"), "// edited\n");
  // The saved child count proves that neither answer adds a second node for the same file.
  const size_t children = drivers->Children.size();
  fixture.prompter().clear();
  // The No is queued before the click so that it answers the overwrite question.
  fixture.prompter().answerNo();
  window.btnUseDriverClick();
  EXPECT_EQ(fixture.messages(), QStringList{"The driver \"DRV_SSD1306.zrv\" already exists in the project.\n"
                                            "Do you want to overwrite it?"});
  EXPECT_EQ(fixture.project.read(QStringLiteral("Code/Drivers/DRV_SSD1306.zrv")), QByteArray("// edited\n"));
  EXPECT_EQ(drivers->Children.size(), children);
  EXPECT_EQ(fixture.editor.inserted.size(), 1);

  // Yes overwrites and inserts nothing.
  fixture.prompter().clear();
  // Yes replaces the edited copy, adds no node and inserts no second import line.
  fixture.prompter().answerYes();
  window.btnUseDriverClick();
  EXPECT_EQ(fixture.project.read(QStringLiteral("Code/Drivers/DRV_SSD1306.zrv")), DriverSource("SSD1306", "display"));
  EXPECT_EQ(drivers->Children.size(), children);
  EXPECT_EQ(fixture.editor.inserted.size(), 1);
  EXPECT_EQ(fixture.messages().last(), QStringLiteral("The driver \"SSD1306\" was updated in the project."));
}

// Code/Drivers of the project is a link to another folder: the copy is
// refused with the reason, and nothing says the driver was added.
TEST(DriverManagerWindow, UseDriverThroughALinkedDriversFolderFailsWithTheReason) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  const QString outside = fixture.temp.path() + QStringLiteral("/outside");
  const QString drivers = fixture.project.path(QStringLiteral("Code/Drivers"));
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(QDir().mkpath(fixture.project.path(QStringLiteral("Code"))));
  // Code/Drivers becomes a symbolic link to a folder outside the project before Use Driver runs.
  ASSERT_TRUE(QFile::link(outside, drivers));
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("SSD1306")));
  window.btnUseDriverClick();
  EXPECT_EQ(fixture.messages(),
            QStringList{"The driver file could not be copied.\n" + drivers + " is a symbolic link (refused)"});
  // The folder the link points to is still empty, so nothing was written through the link.
  EXPECT_TRUE(QDir(outside).isEmpty());
  EXPECT_TRUE(fixture.editor.inserted.isEmpty());
}

// The three checks are reached in order: no selection, no open file, and a library file deleted
// after it was listed.
TEST(DriverManagerWindow, UseDriverRefusals) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  window.btnUseDriverClick();
  ASSERT_TRUE(window.SelectDriver(QStringLiteral("DS3231")));
  fixture.editor.hasActiveEditor = false;
  window.btnUseDriverClick();
  fixture.editor.hasActiveEditor = true;
  // The driver stays listed and selected, so only the copy step can find the file missing.
  QFile::remove(fixture.library + QStringLiteral("rtc/DRV_DS3231.zrv"));
  window.btnUseDriverClick();
  EXPECT_EQ(fixture.messages(),
            (QStringList{"Please select a driver from the list.",
                         "You must have a code file open in the editor to insert the driver.",
                         "The driver file was not found: " + fixture.library + "rtc/DRV_DS3231.zrv"}));
  EXPECT_TRUE(fixture.editor.inserted.isEmpty());
}

TEST(DriverManagerWindow, ExportCopiesTheFileAndImportFilesAValidDriverUnderItsCategory) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  window.btnExportClick();
  EXPECT_EQ(fixture.messages(), QStringList{"Select a driver to export."});

  ASSERT_TRUE(window.SelectDriver(QStringLiteral("AXP192")));
  const QString exported = fixture.temp.path() + QStringLiteral("/out/axp");
  fixture.prompter().clear();
  // The queued text answers the save dialog with a path that has no extension, and the export adds
  // ".zrv".
  fixture.prompter().answerText(exported);
  window.btnExportClick();
  QFile copy(exported + QStringLiteral(".zrv"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), DriverSource("AXP192", "pmu"));
  EXPECT_EQ(fixture.messages(), QStringList{"Export to: " + exported + ".zrv"});

  // Importing a valid driver: into its category folder, listed and selected.
  const QString incoming = fixture.temp.path() + QStringLiteral("/incoming/DRV_SI4703.zrv");
  QDir().mkpath(QFileInfo(incoming).absolutePath());
  {
    QFile file(incoming);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The category tag is written as "Radio", but the import files the driver under the lowercase
    // folder "radio/".
    file.write(DriverSource("SI4703", "Radio"));
  }
  fixture.prompter().clear();
  fixture.prompter().answerText(incoming);
  window.btImportClick();
  EXPECT_TRUE(QFileInfo::exists(fixture.library + QStringLiteral("radio/DRV_SI4703.zrv")));
  EXPECT_TRUE(window.ListedDrivers().contains(QStringLiteral("SI4703")));
  EXPECT_EQ(window.SelectedDriver().DriverName, QByteArray("SI4703"));
  // Tree row 5 is Radio, which was 0 before and counts the imported driver now.
  EXPECT_EQ(window.Categories()->topLevelItem(5)->text(0), QStringLiteral("Radio (1)"));
  EXPECT_EQ(fixture.messages(), QStringList{"Import: " + incoming});

  // Importing it again asks before overwriting; No keeps the library's copy.
  fixture.write(QStringLiteral("radio/DRV_SI4703.zrv"), DriverSource("SI4703", "radio", "// @hardware mine\n"));
  fixture.prompter().clear();
  fixture.prompter().answerText(incoming);
  // Two answers are queued for this click: the path first, then No for the overwrite question.
  fixture.prompter().answerNo();
  window.btImportClick();
  EXPECT_EQ(fixture.messages(), QStringList{"The file " + fixture.library +
                                            "radio/DRV_SI4703.zrv already exists. Do you want to overwrite it?"});
  QFile kept(fixture.library + QStringLiteral("radio/DRV_SI4703.zrv"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().contains("// @hardware mine"));

  // An invalid file is refused and nothing is copied.
  const QString invalid = fixture.temp.path() + QStringLiteral("/incoming/notes.zrv");
  {
    QFile file(invalid);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This file has a @driver tag but no @i2c_addr, so the parser rejects it and the message
    // passes its reason through.
    file.write("// @driver Nothing\n");
  }
  fixture.prompter().clear();
  fixture.prompter().answerText(invalid);
  window.btImportClick();
  EXPECT_EQ(fixture.messages(), QStringList{"The file is not a valid driver: Falta tag @i2c_addr"});
  EXPECT_FALSE(QFileInfo::exists(fixture.library + QStringLiteral("misc/notes.zrv")));
}

// CategoryDisplayName ignores case, as "SENSOR" shows, and gives "Otro" for any key it does not
// know.
TEST(DriverUsage, CategoryNamesAndPictures) {
  EXPECT_EQ(CategoryDisplayName("SENSOR"), QStringLiteral("Sensors"));
  EXPECT_EQ(CategoryDisplayName("audio"), QStringLiteral("Audio"));
  EXPECT_EQ(CategoryDisplayName("weird"), QStringLiteral("Otro"));
  EXPECT_EQ(CategoryImageIndex("audio"), 10);
  EXPECT_EQ(CategoryImageIndex("misc"), 5);
  // The empty key has an index of its own, 6, which differs from the 5 that misc gets.
  EXPECT_EQ(CategoryImageIndex(""), 6);
  TDriverMetadata none;
  // Metadata with nothing in it renders only a one-line placeholder comment.
  EXPECT_EQ(RenderDriverExample(none, {}), QStringLiteral("// Select a driver"));
}

}  // namespace
