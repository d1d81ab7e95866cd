// The window's own rules: adding and deleting pins, the device combo, the
// card column, the wiring file read and written, and the strip card's bounded
// pixel copy.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "block_support.h"
#include "ide/simulator/core/wiring_file.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/signal_generator.h"
#include "ide/simulator/widgets/ws2812_display.h"
#include "sim_window_support.h"

namespace {

// Returns the GPIO column in row order, duplicates included, so tests can compare order as well as
// content.
std::vector<int> Gpios(SimWindow& w) {
  std::vector<int> gpios;
  for (const TPinRow& row : w.form->Pins().Rows()) gpios.push_back(row.gpio);
  return gpios;
}

// Checks what construction alone produces: the title, the disconnected status, the 30 ms poll
// interval, the 12 device choices with "Signal generator" at index 10, and the width of the
// connected-to column.
TEST(SimWindow, CreatedDisconnectedWithItsLayout) {
  SimWindow w;
  EXPECT_EQ(w.form->windowTitle().toStdString(), "ZORV GPIO Simulator");
  EXPECT_EQ(w.form->objectName().toStdString(), "frmZorvSim");
  EXPECT_EQ(w.form->StatusLabel()->text().toStdString(), "Status: Disconnected");
  EXPECT_EQ(w.form->Timer().interval(), 30);
  EXPECT_EQ(w.form->CardBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(w.form->DeviceCombo()->count(), 12);
  EXPECT_EQ(w.form->DeviceCombo()->itemText(10).toStdString(), "Signal generator");
  EXPECT_EQ(w.form->PinList()->header()->sectionSize(kColumnConnectedTo), 170);
}

TEST(SimWindow, AddPinChecksItsInput) {
  SimWindow w;
  ScriptedPrompter& prompter = w.project.prompter;
  // Walks through the rules. "5" and "48" are added, so 48 is inside the range. "49" and "-1" each
  // get the range error, "abc" gets the not-a-number error, and the second "5" gets the duplicate
  // message. The final Cancel stops without an error, so there are 11 texts for 7 clicks.
  for (const char* answer : {"5", "48", "49", "-1", "abc", "5"}) {
    prompter.answerText(QString::fromLatin1(answer));
    w.form->AddPinClicked();
  }
  prompter.answerCancel();
  w.form->AddPinClicked();
  EXPECT_EQ(Gpios(w), (std::vector<int>{5, 48}));
  EXPECT_EQ(prompter.texts(), (QStringList{"GPIO Number (0-48):", "GPIO Number (0-48):", "GPIO Number (0-48):",
                                           "Error: GPIO must be between 0 and 48", "GPIO Number (0-48):",
                                           "Error: GPIO must be between 0 and 48", "GPIO Number (0-48):",
                                           "Error: \"abc\" is not a valid number.", "GPIO Number (0-48):",
                                           "GPIO 5 already exists in the list.", "GPIO Number (0-48):"}));
}

TEST(SimWindow, DeviceComboAttachesAndDetachesCards) {
  SimWindow w;
  w.form->show();
  w.project.prompter.answerText("7");
  w.form->AddPinClicked();
  const QModelIndex cell = w.form->Pins().index(0, kColumnConnectedTo);
  // Clicking the connected-to cell opens the device combo on that row, starting at index 0 for a
  // free pin.
  w.form->ListClicked(cell);
  ASSERT_TRUE(w.form->DeviceCombo()->isVisible());
  EXPECT_EQ(w.form->DeviceCombo()->currentIndex(), 0);
  w.form->DeviceCombo()->setCurrentText("Potentiometer");
  // Return commits the choice. The row takes the device name, its colour and the analog-input
  // type, and a card titled with the device and "GP7" appears.
  QTest::keyClick(w.form->DeviceCombo(), Qt::Key_Return);
  EXPECT_FALSE(w.form->DeviceCombo()->isVisible());
  const TPinRow& row = w.form->Pins().Rows()[0];
  EXPECT_EQ(row.connectedTo.toStdString(), "Potentiometer");
  EXPECT_EQ(row.colour, QColor(0xFF, 0x00, 0xFF));
  EXPECT_EQ(row.type, kPinTypeAnalogInput);
  ASSERT_NE(w.CardOf<TPotDeviceCard>(7), nullptr);
  EXPECT_EQ(w.CardOf<TPotDeviceCard>(7)->TitleLabel()->text().toStdString(), "Potentiometer  \u00B7  GP7");

  // Clicking again opens the combo on the current device. Choosing another one replaces the card,
  // so the count stays at one.
  w.form->ListClicked(cell);
  EXPECT_EQ(w.form->DeviceCombo()->currentText().toStdString(), "Potentiometer");
  w.form->DeviceCombo()->setCurrentText("Phototransistor");
  w.form->ApplyDeviceSelection();
  EXPECT_NE(w.CardOf<TPhotoDeviceCard>(7), nullptr);
  EXPECT_EQ(w.form->Cards().size(), 1u);

  w.form->ListClicked(cell);
  // Index 0 frees the pin and removes its card.
  w.form->DeviceCombo()->setCurrentIndex(0);
  w.form->ApplyDeviceSelection();
  EXPECT_TRUE(w.form->Cards().empty());

  // Escape leaves the row as it was.
  w.form->ListClicked(cell);
  w.form->DeviceCombo()->setCurrentText("Switch");
  QTest::keyClick(w.form->DeviceCombo(), Qt::Key_Escape);
  EXPECT_FALSE(w.form->DeviceCombo()->isVisible());
  EXPECT_EQ(w.form->Pins().Rows()[0].connectedTo.toStdString(), "-- Free --");

  // Delete takes the row and its card.
  w.form->ListClicked(cell);
  w.form->DeviceCombo()->setCurrentText("Switch");
  w.form->ApplyDeviceSelection();
  // Delete works on the list's current row, so the row must be selected first.
  w.form->PinList()->setCurrentIndex(w.form->Pins().index(0, 0));
  w.form->DeletePinClicked();
  EXPECT_TRUE(w.form->Pins().Rows().empty());
  EXPECT_TRUE(w.form->Cards().empty());
}

// Cards sit 8 px from the left and top edges and are 16 px narrower than the viewport. Each card
// starts 8 px below the one before: the first at y=8, and after a 264 px oscilloscope card the
// next starts 264+8 px further down.
TEST(SimWindow, CardsStackedDownTheColumn) {
  SimWindow w;
  w.Wiring(R"({"pins": [{"gpio": 1, "connectedTo": "Red LED"}, {"gpio": 2, "connectedTo": "Oscilloscope"},
                        {"gpio": 3, "connectedTo": "Switch"}]})");
  w.form->LoadProjectConfig();
  w.form->show();
  // Lets the show and resize events run before the geometries are read.
  QApplication::processEvents();
  const int width = w.form->CardBox()->viewport()->width() - 16;
  int y = 8;
  for (const auto& card : w.form->Cards()) {
    EXPECT_EQ(card->Panel()->geometry(), QRect(8, y, width, card->ContentHeight()));
    y += card->ContentHeight() + 8;
  }
  EXPECT_EQ(w.form->Cards()[1]->ContentHeight(), 264);
}

TEST(SimWindow, WiringFileRead) {
  SimWindow w;
  // Gpio 60 is out of range and the bare 17 is not an object, so both are dropped. The entry {gpio
  // 3} becomes a free row. Both 9s stay as rows. "Laser" gets a grey row without a card. That
  // leaves {3, 9, 9, 10} and a single card.
  w.Wiring(R"({"pins": [{"gpio": 60, "connectedTo": "Red LED"}, {"gpio": 3}, 17,
                        {"gpio": 9, "connectedTo": "Red LED"}, {"gpio": 9, "connectedTo": "Switch"},
                        {"gpio": 10, "connectedTo": "Laser"}]})");
  w.form->LoadProjectConfig();
  EXPECT_EQ(Gpios(w), (std::vector<int>{3, 9, 9, 10}));
  EXPECT_EQ(w.form->Pins().Rows()[0].connectedTo.toStdString(), "-- Free --");
  // The repeated pin: a second row, whose device replaced the first card.
  ASSERT_EQ(w.form->Cards().size(), 1u);
  EXPECT_NE(w.CardOf<TButtonDeviceCard>(9), nullptr);
  EXPECT_EQ(w.form->Pins().Rows()[3].colour, QColor(0x80, 0x80, 0x80));  // unknown: no card

  // Without "pins" nothing changes.
  w.Wiring(R"({"other": []})");
  // A document without "pins" leaves the four rows as they were.
  w.form->LoadProjectConfig();
  EXPECT_EQ(w.form->Pins().rowCount(), 4);
}

TEST(SimWindow, UnreadableWiringIsShownAndNotWrittenOver) {
  SimWindow w;
  w.Wiring(R"({"pins": [{"gpio": 3, "connectedTo": "Switch"}]})");
  w.form->LoadProjectConfig();
  w.Wiring("{\"pins\": [ broken");
  // A broken file puts the error in the message label and keeps the previous list.
  w.form->LoadProjectConfig();
  EXPECT_TRUE(w.form->MessageLabel()->text().startsWith("Error reading zorv_sim.json: "));
  EXPECT_EQ(Gpios(w), (std::vector<int>{3}));  // the list as it was
  // Nothing has changed in the window since the read, so the save leaves the broken bytes alone.
  w.form->SaveProjectConfig();
  EXPECT_EQ(w.project.read("Config/zorv_sim.json").toStdString(), "{\"pins\": [ broken");

  // A change in the window makes the next save write.
  w.project.prompter.answerText("4");
  w.form->AddPinClicked();
  w.form->close();
  // Reads the file back on its own, apart from the window. The two entries are pin 3, kept from
  // the first read, and the new pin 4.
  const WiringRead read = ReadWiringFile(w.project.dir());
  ASSERT_EQ(read.outcome, WiringRead::Outcome::Read);
  EXPECT_EQ(read.entries.size(), 2u);
}

TEST(SimWindow, CloseSavesTheWiringAndClearPinsEmpties) {
  SimWindow w;
  w.project.prompter.answerText("6");
  w.form->AddPinClicked();
  // Closing saves the wiring in the indented form. ClearPins then empties the list.
  w.form->close();
  EXPECT_EQ(w.project.read("Config/zorv_sim.json").toStdString(),
            "{\n  \"pins\": [\n    {\n      \"gpio\": 6,\n      \"connectedTo\": \"-- Free --\"\n    }\n  ]\n}");
  w.form->ClearPins();
  EXPECT_EQ(w.form->Pins().rowCount(), 0);

  SimWindow noProject(false);
  noProject.project.prompter.answerText("6");
  noProject.form->AddPinClicked();
  // Without a project folder, closing writes nothing.
  noProject.form->close();
  EXPECT_FALSE(noProject.project.exists("Config/zorv_sim.json"));
}

// The wiring file is the IDE's own: closing never writes through a link. A
// link as the file is replaced by the project's own file; a link as the Config
// folder is refused, naming it. What the link named stays as it was.
TEST(SimWindow, ClosingNeverWritesTheWiringThroughALink) {
  const QByteArray elsewhere = R"({"pins": [{"gpio": 3, "connectedTo": "Switch"}]})";
  // `written` means the project's link is replaced by a regular file holding the window's wiring.
  // Otherwise the write is refused with a message naming the linked Config folder.
  struct Case {
    const char* what;
    const char* link;    // in the project
    const char* target;  // in the folder outside, linked to
    bool written;        // else refused
  };
  const Case cases[] = {
      {"a link as the file", "Config/zorv_sim.json", "wiring.json", true},
      {"a link as the Config folder", "Config", "shared", false},
  };
  for (const Case& c : cases) {
    QTemporaryDir outside;
    // The shared folder is always made, so in the second case `named` is a folder and the JSON
    // goes inside it.
    QDir().mkpath(outside.path() + "/shared");
    const QString named = outside.path() + "/" + c.target;
    const QString file = QFileInfo(named).isDir() ? named + "/zorv_sim.json" : named;
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(elsewhere);
    }
    SimWindow w;
    // This makes the link's parent: Config for the file link, the project root for the folder
    // link.
    QDir().mkpath(QFileInfo(w.project.path(c.link)).absolutePath());
    // The link is created at the project path and points to `named` outside the project.
    ASSERT_TRUE(QFile::link(named, w.project.path(c.link))) << c.what;
    w.form->LoadProjectConfig();  // read through the link
    ASSERT_EQ(Gpios(w), (std::vector<int>{3})) << c.what;
    w.project.prompter.answerText("4");
    w.form->AddPinClicked();
    w.form->close();

    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // In both cases the file behind the link still holds its original bytes after the close.
    EXPECT_EQ(kept.readAll(), elsewhere) << c.what;
    const QFileInfo wiring(w.project.path("Config/zorv_sim.json"));
    // In this case a regular file replaced the link and holds pins 3 and 4, and no error is shown.
    if (c.written) {
      EXPECT_FALSE(wiring.isSymLink()) << c.what;
      const WiringRead read = ReadWiringFile(w.project.dir());
      ASSERT_EQ(read.outcome, WiringRead::Outcome::Read) << c.what;
      EXPECT_EQ(read.entries.size(), 2u) << c.what;
      EXPECT_TRUE(w.form->MessageLabel()->text().isEmpty()) << c.what;
    } else {
      EXPECT_EQ(w.form->MessageLabel()->text().toStdString(),
                "Error writing zorv_sim.json: " + w.project.path("Config").toStdString() +
                    " is a symbolic link (refused)")
          << c.what;
    }
  }
}

// Each case points strip 0 at GPIO 18 with a count and a byte offset. It fills the pixel area with
// 0x7F and polls once.
TEST(SimWindow, StripCardCopiesOnlyWhatLiesInThePixelArea) {
  TestBlock block;
  ASSERT_TRUE(block.ok());
  SimWindow w;
  w.Wiring(R"({"pins": [{"gpio": 18, "connectedTo": "WS2812 Strip"}]})");
  w.form->LoadProjectConfig();
  auto* card = w.CardOf<TWS2812DeviceCard>(18);
  ASSERT_NE(card, nullptr);
  struct Case {
    uint16_t offset, count;
    int leds;
  };
  // Nothing that fits (−1) leaves the display as it was.
  const Case cases[] = {{6000, 1024, 48}, {65535, 1024, -1}, {0, 0, -1}, {0, 65535, 1024}, {6141, 2, 1}, {6142, 9, -1}};
  // A leds value of -1 carries the earlier count forward. {65535, 1024} and then {0, 0} both leave
  // the 48 from the first case, and {6142, 9} leaves the 1 from {6141, 2}.
  int shown = 0;
  for (const Case& c : cases) {
    block.SetStrip(0, 18, c.count, c.offset);
    for (size_t i = kSimPixelsOffset; i < kSimBridgeSize; i++) block.base()[i] = 0x7F;
    w.form->PollTimer();
    ASSERT_TRUE(w.form->Link().IsConnected());
    if (c.leds >= 0) shown = c.leds;
    EXPECT_EQ(card->display->LedCount(), shown) << c.offset << " " << c.count;
    // The strip's updated flag is reset by every poll, whether or not any pixel was copied.
    EXPECT_EQ(block.U8(SimStripOffset(0) + kSimStripUpdated), 0);
    if (c.leds > 0) {
      // The last LED shown is the 0x7F grey copied from the pixel area.
      EXPECT_EQ(card->display->Pixel(c.leds - 1), QColor(0x7F, 0x7F, 0x7F));
    }
  }
  // Clearing the in-use flag makes the next poll show that no strip is active.
  StoreU8(block.base(), SimStripOffset(0) + kSimStripInUse, 0);
  w.form->PollTimer();
  EXPECT_EQ(card->InfoLabel()->text().toStdString(), "No active strip");
}

}  // namespace

namespace {

TEST(SimWindow, QueryCloseSavesAndAsksOnlyWhenTheSaveFailed) {
  SimWindow w;
  w.project.prompter.answerText("3");
  w.form->AddPinClicked();
  // Clearing the script means prompts() holds only what QueryClose asks.
  w.project.prompter.clear();
  EXPECT_TRUE(w.form->QueryClose());
  EXPECT_TRUE(w.project.exists("Config/zorv_sim.json"));
  EXPECT_TRUE(w.project.prompter.prompts().empty());

  // A folder in the file's place and a new pin: asked whether to write over
  // what is there now (Yes), the write fails and the user is asked.
  QDir(w.project.path("Config")).removeRecursively();
  QDir().mkpath(w.project.path("Config/zorv_sim.json"));
  w.project.prompter.answerText("4");
  w.form->AddPinClicked();
  // The first round answers Yes to overwriting, and after the failed write, No to closing anyway,
  // so QueryClose refuses. The second round answers Yes to both, so it closes and no answer is
  // left over.
  w.project.prompter.answerYes();
  w.project.prompter.answerNo();
  EXPECT_FALSE(w.form->QueryClose());
  w.project.prompter.answerYes();
  w.project.prompter.answerYes();
  EXPECT_TRUE(w.form->QueryClose());
  EXPECT_EQ(w.project.prompter.unansweredCount(), 0);
  EXPECT_TRUE(w.form->MessageLabel()->text().startsWith("Error writing zorv_sim.json: "));
}

}  // namespace

namespace {

TEST(SimWindow, LightSensorAndSignalGeneratorWriteAnalog) {
  TestBlock block;
  ASSERT_TRUE(block.ok());
  SimWindow w;
  w.Wiring(R"({"pins": [{"gpio": 32, "connectedTo": "Phototransistor"}, {"gpio": 33, "connectedTo": "Signal generator"}]})");
  w.form->LoadProjectConfig();
  // One poll connects the window to the TestBlock's memory.
  w.form->PollTimer();
  ASSERT_TRUE(w.form->Link().IsConnected());

  auto* photo = w.CardOf<TPhotoDeviceCard>(32);
  // A position of 1000.6 is stored as 1001, both in the pin's analog slot and on the label.
  photo->sensor->SetPosition(1000.6);
  EXPECT_EQ(block.U16(SimPinOffset(32) + kSimPinAnalog), 1001);
  EXPECT_EQ(photo->ValueLabel()->text().toStdString(), "1001 / 4095");

  auto* generator = w.CardOf<TSigGenDeviceCard>(33);
  // A fixed random source makes Tick's output repeatable. The ADC value it produces is what lands
  // in the block.
  generator->generator->SetRandomSource([] { return 0.5; });
  generator->generator->Tick();
  EXPECT_EQ(block.U16(SimPinOffset(33) + kSimPinAnalog), generator->generator->AdcValue());
  EXPECT_GT(generator->generator->AdcValue(), 0);

  QTemporaryDir folder;
  const QString csv = folder.filePath("signal.csv");
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0,1.0\n100,2.0\n");
  file.close();
  // The file prompt's answer is the CSV path, and loading switches the mode combo to its second
  // entry, CSV.
  w.project.prompter.answerText(csv);
  w.form->LoadSignalCsv(33);
  ASSERT_EQ(w.project.prompter.prompts().size(), 1u);
  EXPECT_EQ(w.project.prompter.prompts()[0].caption.toStdString(), "Load signal CSV");
  EXPECT_EQ(generator->mode->currentIndex(), 1);
  EXPECT_EQ(generator->generator->Mode(), TSignalGenerator::smCSV);
  EXPECT_TRUE(generator->generator->Loaded());

  // Play starts and stops the generator.
  generator->play->click();
  EXPECT_TRUE(generator->generator->Running());
  EXPECT_EQ(generator->play->text().toStdString(), "\u25A0 Stop");
  generator->play->click();
  EXPECT_FALSE(generator->generator->Running());
}

}  // namespace
