// The new-driver dialog: the input check, Create from the template and from
// accepted AI code, and the agent run on its worker thread (the fake agent).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <csignal>

#include "ide/esp32/driver_views/new_driver_dialog.h"
#include "ide/esp32/drivers/driver_parser.h"
#include "tests/ide/i2c_window/driver_fixture.h"

namespace {

// Each test gets a new fixture and a new dialog that writes into the fixture's library and runs
// the copy of the fake agent.
class NewDriverDialogTest : public ::testing::Test {
 protected:
  NewDriverDialogTest() {
    // The agent's driver is new to the library.
    QFile::remove(fixture.library + QStringLiteral("sensor/DRV_BME280.zrv"));
    dialog = std::make_unique<TfrmI2CNewDriver>(fixture.agent);
    // Create writes into the folder set here, under the selected category.
    dialog->SetDriversFolder(fixture.library);
  }

  void Fill(const QString& name, const QString& chip, const QString& address) {
    dialog->NameEdit()->setText(name);
    dialog->ChipEdit()->setText(chip);
    dialog->AddressEdit()->setText(address);
  }

  // Starts the fake agent with those notes and waits for the reply.
  void Generate(const QString& notes) {
    dialog->NotesEdit()->setText(notes);
    // The spy is attached before the click so it cannot miss a finished signal that arrives early.
    QSignalSpy finished(dialog.get(), &TfrmI2CNewDriver::generationFinished);
    dialog->btnGenerateAIClick();
    // The agent runs on a worker thread, so right after the click the dialog is still generating.
    ASSERT_TRUE(dialog->Generating());
    // wait runs the event loop for up to 60 s until generationFinished arrives.
    ASSERT_TRUE(finished.wait(60000));
  }

  QByteArray Read(const QString& relative) const {
    QFile file(fixture.library + relative);
    // "<missing>" makes an absent file look different from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  DriverLibraryFixture fixture;
  std::unique_ptr<TfrmI2CNewDriver> dialog;
};

TEST_F(NewDriverDialogTest, StartValues) {
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create New I2C Driver"));
  EXPECT_EQ(dialog->VersionEdit()->text(), QStringLiteral("1.0.0"));
  // The category box has seven entries; index 6 is the one that files under misc/ in the Create
  // test.
  EXPECT_EQ(dialog->CategoryBox()->count(), 7);
  EXPECT_EQ(dialog->CategoryBox()->currentText(), QStringLiteral("🌡️ Sensor"));
  EXPECT_TRUE(dialog->ReadCheck()->isChecked());
  EXPECT_TRUE(dialog->WriteCheck()->isChecked());
  EXPECT_FALSE(dialog->ReadWordCheck()->isChecked());
  EXPECT_FALSE(dialog->SetBitCheck()->isChecked());
  EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("AI preview not generated."));
  EXPECT_FALSE(dialog->UseAICodeButton()->isEnabled());
  EXPECT_FALSE(dialog->DiscardButton()->isEnabled());
  EXPECT_TRUE(dialog->WarningsPanel()->isHidden());
  EXPECT_TRUE(dialog->AgentBar()->isHidden());

  // The chip takes the name's first keystroke and then keeps it.
  QTest::keyClicks(dialog->NameEdit(), QStringLiteral("bme"));
  // keyClicks types "b", "m" and "e" one key at a time; the chip copies the first key in upper
  // case and then ignores the next two.
  EXPECT_EQ(dialog->ChipEdit()->text(), QStringLiteral("B"));
}

TEST_F(NewDriverDialogTest, InputChecksRefuseWithTheirMessageAndFocus) {
  struct Case {
    const char* name;
    const char* chip;
    const char* address;
    const char* message;
    int field;  // 0 name, 1 chip, 2 address
  };
  // Each case fails a different check, and field says which edit should get the focus after the
  // refusal.
  const Case cases[] = {
      {"  ", "X", "0x76", "The driver name is required.", 0},
      {"my driver", "X", "0x76", "The driver name must be a valid identifier (no spaces or special characters).", 0},
      {"Bme280", " ", "0x76", "The chip name is required.", 1},
      {"Bme280", "BME280", " ",
       "The I2C address is required to create the driver manually.\nLeave it empty only when generating with AI.", 2},
      {"Bme280", "BME280", "0", "The I2C address is invalid. Use 0x76 format or decimal 118.", 2},
  };
  dialog->show();
  // The dialog is shown and made active so that focusWidget reflects the focus the check sets.
  QApplication::setActiveWindow(dialog.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fixture.prompter().clear();
    Fill(QString::fromUtf8(c.name), QString::fromUtf8(c.chip), QString::fromUtf8(c.address));
    dialog->btnCreateClick();
    EXPECT_EQ(fixture.messages(), QStringList{QString::fromUtf8(c.message)});
    QWidget* fields[] = {dialog->NameEdit(), dialog->ChipEdit(), dialog->AddressEdit()};
    EXPECT_EQ(dialog->focusWidget(), fields[c.field]);
    // A result of 0 means the dialog was neither accepted nor closed.
    EXPECT_EQ(dialog->result(), 0);
  }
  EXPECT_EQ(Read("sensor/DRV_BME280.zrv"), QByteArray("<missing>"));
}

TEST_F(NewDriverDialogTest, CreateWritesTheTemplateIntoTheCategoryFolder) {
  // Decimal "118" and hex "0x76" must both produce address 118; the second round finds the file
  // from the first and overwrites it after Yes.
  for (const char* address : {"118", "0x76"}) {
    SCOPED_TRACE(address);
    dialog = std::make_unique<TfrmI2CNewDriver>(fixture.agent);
    dialog->SetDriversFolder(fixture.library);
    Fill(QStringLiteral("Bmp180"), QStringLiteral("BMP180"), QString::fromLatin1(address));
    // Index 6 files the driver under misc/.
    dialog->CategoryBox()->setCurrentIndex(6);
    fixture.prompter().clear();
    fixture.prompter().answerYes();  // the second round overwrites
    dialog->btnCreateClick();
    const QString path = fixture.library + QStringLiteral("misc/DRV_BMP180.zrv");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.messages().last(), "Driver created successfully:\n" + path);
    TDriverParser parser;
    const TDriverMetadata written = parser.ParseFile(path);
    EXPECT_TRUE(written.IsValid) << Text(written.ErrorMessage);
    EXPECT_EQ(written.I2CAddress, 118);
    EXPECT_FALSE(Read("misc/DRV_BMP180.zrv").startsWith("\xEF\xBB\xBF"));
  }
  // Messages are cleared every round, so this first message comes from the second round, where the
  // overwrite question came before the success message.
  EXPECT_EQ(fixture.messages().first(),
            QStringLiteral("The file DRV_BMP180.zrv already exists. Do you want to overwrite it?"));
}

TEST_F(NewDriverDialogTest, NoToOverwriteKeepsTheDialogOpenAndTheFile) {
  // The file already in sensor/ triggers the overwrite question, because the default category is
  // Sensor.
  fixture.write(QStringLiteral("sensor/DRV_BMP180.zrv"), "// mine\n");
  Fill(QStringLiteral("Bmp180"), QStringLiteral("BMP180"), QStringLiteral("0x77"));
  fixture.prompter().answerNo();
  dialog->btnCreateClick();
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(Read("sensor/DRV_BMP180.zrv"), QByteArray("// mine\n"));
}

TEST_F(NewDriverDialogTest, GenerationShowsProgressPreviewAndWarningsAndTheAcceptedCodeIsCreated) {
  // The address is left empty, which the checks allow only when generating with AI.
  Fill(QStringLiteral("Bme280"), QStringLiteral("BME280"), QString());
  // The notes tell the fake agent what to send: valid code, three progress steps, two warnings and
  // a resolved address of 0x77.
  Generate(QStringLiteral("mode=normal;code=valid;progress=3;warnings=2;address=0x77"));
  EXPECT_FALSE(dialog->Generating());
  EXPECT_TRUE(dialog->AgentBar()->isHidden());
  EXPECT_TRUE(dialog->GenerateButton()->isEnabled());
  EXPECT_TRUE(dialog->CreateButton()->isEnabled());
  // Log entries are separated by CRLF; each starts with an 8-character time, then two spaces, then
  // the text.
  const QStringList log = dialog->ActivityLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_GE(log.size(), 4);
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("  Searching the web")));
  EXPECT_EQ(log[0].indexOf(QStringLiteral("  ")), 8) << "hh:mm:ss first";
  // The last entry is the third progress step, matching progress=3.
  EXPECT_TRUE(log.last().endsWith(QStringLiteral("  step 3")));

  EXPECT_TRUE(dialog->HasAIPreview());
  EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("AI preview ready: DRV_BME280.zrv"));
  EXPECT_TRUE(dialog->GeneratedCode()->toPlainText().startsWith(QStringLiteral("// @driver Bme280\n")));
  EXPECT_EQ(dialog->DetailsView(), 1);
  EXPECT_FALSE(dialog->WarningsPanel()->isHidden());
  // Two warnings make the panel 80 high, 22 × 2 + 36, and the widget's real height matches it.
  EXPECT_EQ(dialog->WarningsHeight(), 22 * 2 + 36);
  EXPECT_EQ(dialog->WarningsPanel()->height(), 80);
  for (int height : {700, 1100}) {
    dialog->resize(1180, height);
    dialog->show();
    QApplication::processEvents();
    // The code editor gets 300 plus half of whatever the preview height has above 755; for
    // example, a preview of 855 gives 300 + 50 = 350.
    EXPECT_EQ(dialog->GeneratedCode()->height(), 300 + std::max(0, dialog->PreviewHeight() - 755) / 2);
  }
  EXPECT_GT(dialog->GeneratedCode()->height(), 300) << "a tall dialog gives the code more room";
  // The active view button, 1, has its own colour, and the inactive one has another.
  EXPECT_EQ(dialog->ViewButton(1)->palette().color(QPalette::Button), QColor(83, 113, 168));
  EXPECT_EQ(dialog->ViewButton(0)->palette().color(QPalette::Button), QColor(51, 65, 85));
  dialog->btnDetailsViewClick(2);
  EXPECT_TRUE(dialog->Details()->toPlainText().startsWith(QStringLiteral("Datasheet - http://127.0.0.1/bme280.pdf")));
  dialog->btnDetailsViewClick(0);
  EXPECT_TRUE(dialog->Details()->toPlainText().contains(QStringLiteral("step 2")));

  // Accepting copies the resolved address into the empty address field.
  dialog->btnUseAICodeClick();
  EXPECT_TRUE(dialog->AIAccepted());
  EXPECT_EQ(dialog->AddressEdit()->text(), QStringLiteral("0x77")) << "the empty address takes resolved_address";
  EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("AI code accepted: DRV_BME280.zrv"));

  // A changed form asks first; No stops, Yes creates.
  dialog->DescriptionEdit()->setText(QStringLiteral("changed"));
  fixture.prompter().clear();
  fixture.prompter().answerNo();
  dialog->btnCreateClick();
  EXPECT_EQ(fixture.messages(), QStringList{"The form fields changed after generating the AI preview. Use the "
                                            "existing AI code anyway?"});
  EXPECT_EQ(Read("sensor/DRV_BME280.zrv"), QByteArray("<missing>"));
  fixture.prompter().answerYes();
  dialog->btnCreateClick();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The written file matches the agent's code character for character.
  EXPECT_EQ(QString::fromUtf8(Read("sensor/DRV_BME280.zrv")), dialog->LastResponse().Code);
}

TEST_F(NewDriverDialogTest, OneWarningAndAHostileFileNameAndDiscard) {
  Fill(QStringLiteral("Bme280"), QStringLiteral("BME280"), QStringLiteral("0x76"));
  // The fake agent proposes a file name that climbs out of the library.
  Generate(QStringLiteral("mode=normal;code=valid;file=../../evil.zrv"));
  // The hostile name is replaced (and said so): one more warning.
  EXPECT_EQ(dialog->LastResponse().FileName, QStringLiteral("DRV_BME280.zrv"));
  // The renaming warning brings the count to the same 80 as the two-warning run.
  EXPECT_EQ(dialog->WarningsHeight(), 22 * 2 + 36);
  // Discarding clears the preview, the acceptance and the warnings panel.
  dialog->btnDiscardAIClick();
  EXPECT_FALSE(dialog->HasAIPreview());
  EXPECT_FALSE(dialog->AIAccepted());
  EXPECT_TRUE(dialog->WarningsPanel()->isHidden());
  EXPECT_EQ(dialog->WarningsHeight(), 0);
  EXPECT_TRUE(dialog->GeneratedCode()->toPlainText().isEmpty());
  EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("AI preview discarded."));

  Generate(QStringLiteral("mode=normal;code=valid;warnings=1"));
  // The test pins 64 for one warning and 148 for nine.
  EXPECT_EQ(dialog->WarningsHeight(), 64);
  Generate(QStringLiteral("mode=normal;code=valid;warnings=9"));
  EXPECT_EQ(dialog->WarningsHeight(), 148);
  dialog->btnUseAICodeClick();
  // The form did not change after this generation, so Create asks nothing and writes under the
  // safe name.
  dialog->btnCreateClick();
  EXPECT_TRUE(QFileInfo::exists(fixture.library + QStringLiteral("sensor/DRV_BME280.zrv")));
  EXPECT_FALSE(QFileInfo::exists(fixture.temp.path() + QStringLiteral("/evil.zrv")));
}

TEST_F(NewDriverDialogTest, InvalidAICodeIsRefusedAndNothingIsWritten) {
  Fill(QStringLiteral("Bme280"), QStringLiteral("BME280"), QStringLiteral("0x76"));
  // Without code=valid the fake agent's code has no @i2c_addr, so Create refuses it with the
  // parser's reason.
  Generate(QStringLiteral("mode=normal"));  // its code lacks @i2c_addr
  dialog->btnUseAICodeClick();
  fixture.prompter().clear();
  dialog->btnCreateClick();
  EXPECT_EQ(fixture.messages(), QStringList{"The generated code is not a valid driver: Falta tag @i2c_addr"});
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(Read("sensor/DRV_BME280.zrv"), QByteArray("<missing>"));
}

TEST_F(NewDriverDialogTest, AFailedAgentShowsItsErrorAndTheCommand) {
  Fill(QStringLiteral("Bme280"), QStringLiteral("BME280"), QString());
  // The agent answers with a failure and an error text; the message shows that text and the
  // command that ran.
  Generate(QStringLiteral("mode=ok_false_error"));
  EXPECT_EQ(dialog->StatusLabel()->text(), QStringLiteral("AI preview failed."));
  ASSERT_EQ(fixture.messages().size(), 1);
  EXPECT_TRUE(fixture.messages()[0].startsWith(QStringLiteral("ZORV I2C agent failed:\nNo datasheet found.\n\nCommand: \"")));
  EXPECT_FALSE(dialog->HasAIPreview());
}

TEST_F(NewDriverDialogTest, ClosingIsRefusedWhileTheAgentRunsAndDestroyingTheDialogEndsIt) {
  Fill(QStringLiteral("Bme280"), QStringLiteral("BME280"), QString());
  // mode=hang keeps the fake agent sleeping about a minute, so it is still running during the
  // checks below.
  dialog->NotesEdit()->setText(QStringLiteral("mode=hang"));
  dialog->show();
  dialog->btnGenerateAIClick();
  ASSERT_TRUE(dialog->Generating());
  EXPECT_FALSE(dialog->AgentBar()->isHidden());
  EXPECT_FALSE(dialog->GenerateButton()->isEnabled());
  EXPECT_FALSE(dialog->CreateButton()->isEnabled());
  dialog->btnGenerateAIClick();  // refused while one runs
  // close and reject are both refused, and the two identical notices come from these refused
  // attempts.
  EXPECT_TRUE(dialog->close() == false);
  dialog->reject();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(fixture.messages(), (QStringList{"AI generation is still in progress. Please wait until it finishes.",
                                             "AI generation is still in progress. Please wait until it finishes."}));

  // The agent writes its own and its child's id once both run: wait for the
  // whole line (a guard against a hang only).
  const QString pidsFile = QFileInfo(fixture.agentScript).absolutePath() + QStringLiteral("/pids.txt");
  QList<QByteArray> numbers;
  const auto readPids = [&] {
    QFile pids(pidsFile);
    const QByteArray text = pids.open(QIODevice::ReadOnly) ? pids.readAll() : QByteArray();
    numbers = text.trimmed().split(' ');
    // The line counts only once it ends with a newline and holds two numbers, the agent's id and
    // then its child's.
    return text.endsWith('\n') && numbers.size() == 2;
  };
  // This polls the file for up to 60 s while running events.
  QTRY_VERIFY_WITH_TIMEOUT(readPids(), 60000);

  // Closing ends the agent at once, not after its minute of sleep.
  QElapsedTimer ending;
  ending.start();
  // Destroying the dialog must stop the agent; ending in under 40 s shows it did not wait out the
  // agent's sleep.
  dialog.reset();
  EXPECT_LT(ending.elapsed(), 40000);
  // The agent's child went with its group.
  QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(numbers[1].toLongLong()), 0) != 0, 40000);
}

TEST(NewDriverDialogFromWindow, CreatedDriverIsListedAfterTheDialogReturns) {
  DriverLibraryFixture fixture;
  TFormI2CDriverManager& window = fixture.open();
  // The hook stands in for the modal run: it fills the form, clicks Create and returns the result,
  // so the window sees an accepted dialog and rescans.
  window.RunNewDriverDialog = [](TfrmI2CNewDriver& dialog) {
    dialog.NameEdit()->setText(QStringLiteral("Ina219"));
    dialog.AddressEdit()->setText(QStringLiteral("0x40"));
    dialog.CategoryBox()->setCurrentIndex(0);
    dialog.btnCreateClick();
    return dialog.result();
  };
  window.btNewDriverClick();
  EXPECT_TRUE(window.ListedDrivers().contains(QStringLiteral("Ina219")));
  // Index 0 of the dialog's category box filed the driver under pmu, as the count going from 1 to
  // 2 shows.
  EXPECT_EQ(window.Categories()->topLevelItem(1)->text(0), QStringLiteral("PMU (2)"));
}

}  // namespace
