// The MIDI import dialog offscreen over a generated fixture, its preview
// controller against a recording stand-in for the editor's preview output,
// and the import steps of the editor's MIDI button with the prompter
// answering: every failure in its box, the tab's operations only after a
// usable song, in the editor's order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ide/music/views/midi_import_dialog.h"
#include "ide/music/views/midi_import_flow.h"
#include "ide/music_dialogs/dark_theme_scope.h"
#include "ide/shell/core/prompter.h"
#include "ide/shell/views/widget_utils.h"
#include "music/midi/midi_fixtures.h"

namespace {

// Every test below that needs an importable file opens this fixture, so the expected row texts,
// the 16-row grid and the analysis line all depend on what it holds.
const char* const kFixture = "all_messages.mid";  // channels 1, 6 and 10 hold notes

// Analyses a file and returns its overview. A failed analysis is a non-fatal EXPECT failure
// carrying the analyser's error text, and the caller goes on with whatever the overview holds.
TMidiFileOverview Overview(const std::string& file) {
  TMidiFileOverview overview;
  std::string error;
  EXPECT_TRUE(AnalyseMidiFile(file, overview, error)) << error;
  return overview;
}

// The editor's preview output as a log of calls.
struct PreviewLog {
  // Each hook appends its name here, so a test compares the whole sequence; one preview click that
  // gets through gives {"device", "stop", "play"}.
  std::vector<std::string> calls;
  // The JSON passed to the last playSong call, compared with a separate ImportMidiFile conversion
  // of the same file and options.
  std::string played;
  // When set, ensureDevice still logs "device" but fills the error with "no audio device" and
  // returns false. The hooks read this flag at call time, so a test can flip it after the dialog
  // is built.
  bool deviceFails = false;

  // Every lambda captures this, so the log must outlive the dialog that holds the hooks; each test
  // keeps the log in the same scope as its dialog.
  TMidiPreviewHooks Hooks() {
    TMidiPreviewHooks hooks;
    hooks.ensureDevice = [this](std::string& error) {
      calls.push_back("device");
      if (deviceFails) error = "no audio device";
      return !deviceFails;
    };
    // playSong records the song and returns true without touching its error argument, so in these
    // tests only the device step can fail.
    hooks.playSong = [this](const std::string& json, std::string&) {
      calls.push_back("play");
      played = json;
      return true;
    };
    hooks.stop = [this] { calls.push_back("stop"); };
    return hooks;
  }
};

// Execute runs a modal loop that returns only when the dialog closes. The answer is therefore
// queued as a zero-delay timer, which fires inside that loop and finds the dialog as the active
// modal widget. A failed ASSERT_NE returns from the lambda only, so the test fails and the answer
// is skipped.
void WhenShown(std::function<void(TMidiImportDialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<TMidiImportDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// The dialog is built directly and never shown, so only its construction-time layout and control
// values are checked.
TEST(MidiImportDialog, ShowsTheChannelRows) {
  const TMidiFileOverview overview = Overview(MidiFixture(kFixture));
  TMidiImportOptions options;
  PreviewLog log;
  TMidiImportDialog dialog(nullptr, QString::fromStdString(MidiFixture(kFixture)), QStringLiteral("song"), overview,
                           options, log.Hooks());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import MIDI"));
  EXPECT_EQ(dialog.size(), QSize(690, 620));
  // The fixed header values of the fixture are written out, while the note and sustain counts come
  // from the overview, so this checks the label's format against the analysis.
  EXPECT_EQ(dialog.AnalysisLabel()->text(),
            QString::asprintf("MIDI type 1, 2 track(s), PPQ 96, %d note(s), 1 tempo event(s), %d sustain event(s)",
                              overview.noteCount, overview.sustainEvents));
  QTableWidget* grid = dialog.ChannelGrid();
  ASSERT_EQ(grid->rowCount(), 16);
  EXPECT_EQ(grid->geometry(), QRect(16, 214, 500, 360));
  // Joins the texts of a row's first five columns with '|', so a whole row is compared at once,
  // for example "1|1|C-4-C-4|40|Auto" for row 0.
  auto row = [grid](int r) {
    QStringList texts;
    for (int c = 0; c < 5; ++c) texts << grid->item(r, c)->text();
    return texts.join('|');
  };
  EXPECT_EQ(row(0), QStringLiteral("1|1|C-4-C-4|40|Auto"));
  EXPECT_EQ(row(2), QStringLiteral("3|0|-|-|Auto"));  // no notes, no program
  EXPECT_EQ(row(9), QStringLiteral("10|1|C-2-C-2|-|Noise Drums"));
  // Each target combo sits over its grid row, below a 22-pixel header with rows 20 pixels apart;
  // channel 10 (c = 9) lands at 214 + 22 + 180 = 416. The second check ties the same number to the
  // grid's own row and header metrics, so it fails if the combos stop following the grid's layout.
  for (int c = 0; c < kMidiChannels; ++c) {
    QComboBox* target = dialog.Controls().targets[c];
    EXPECT_EQ(target->count(), 7);
    EXPECT_EQ(target->y(), 214 + 22 + 20 * c);
    EXPECT_EQ(target->y(), grid->y() + grid->rowViewportPosition(c) + grid->horizontalHeader()->height());
    // Only channel 10 starts on Noise Drums; the other fifteen start on Auto.
    EXPECT_EQ(target->currentText(), c == 9 ? QStringLiteral("Noise Drums") : QStringLiteral("Auto"));
  }
  EXPECT_EQ(dialog.Controls().quantization->currentText(), QStringLiteral("1/16"));
  EXPECT_EQ(dialog.Controls().masterVolume->value(), 185);
  // Import is the default button, so pressing Enter in the dialog imports.
  EXPECT_TRUE(dialog.ImportButton()->isDefault());
}

TEST(MidiImportDialog, ImportReadsTheControlsAndEveryWayOutStopsThePreview) {
  const std::string file = MidiFixture(kFixture);
  const TMidiFileOverview overview = Overview(file);
  {
    TMidiImportOptions options;
    PreviewLog log;
    WhenShown([](TMidiImportDialog& dialog) {
      // Index 2 of the quantization box reads back as ThirtySecond, index 1 of the voice strategy
      // as FirstFour, and target index 3 as Tone1, as the expectations after Execute show.
      dialog.Controls().quantization->setCurrentIndex(2);
      dialog.Controls().voiceStrategy->setCurrentIndex(1);
      dialog.Controls().masterVolume->setValue(90);
      dialog.Controls().loop->setChecked(false);
      dialog.Controls().applySustain->setChecked(false);
      dialog.Controls().targets[0]->setCurrentIndex(3);
      dialog.Controls().targets[9]->setCurrentIndex(-1);  // no selection reads as Auto
      dialog.ImportButton()->click();
    });
    // Execute returns true when the dialog is left through Import, and only then writes the
    // controls into options.
    EXPECT_TRUE(TMidiImportDialog::Execute(nullptr, QString::fromStdString(file), "song", overview, options, log.Hooks()));
    EXPECT_EQ(options.quantization, TMidiQuantization::ThirtySecond);
    EXPECT_EQ(options.voiceStrategy, TMidiVoiceStrategy::FirstFour);
    EXPECT_EQ(options.masterVolume, 90);
    EXPECT_FALSE(options.loop);
    EXPECT_FALSE(options.applySustain);
    // The script never touches a drums control, and importDrums still reads true afterwards.
    EXPECT_TRUE(options.importDrums);
    EXPECT_EQ(options.channelTargets[0], TMidiChannelTarget::Tone1);
    EXPECT_EQ(options.channelTargets[9], TMidiChannelTarget::Auto);
    // Leaving through Import stops the preview once and never asks for the device or plays.
    EXPECT_EQ(log.calls, std::vector<std::string>{"stop"});
  }
  // The two ways out without importing: the Cancel button, and closing the window.
  const std::vector<std::function<void(TMidiImportDialog&)>> closings{
      [](TMidiImportDialog& dialog) { dialog.CancelButton()->click(); },
      [](TMidiImportDialog& dialog) { dialog.close(); }};
  for (const auto& close : closings) {
    TMidiImportOptions options;
    PreviewLog log;
    // The lambda captures the closing by reference; the closings vector outlives the timer,
    // because the timer fires inside Execute.
    WhenShown([&close](TMidiImportDialog& dialog) {
      dialog.Controls().masterVolume->setValue(90);
      close(dialog);
    });
    // Neither way out writes the controls back. The volume set to 90 on the spin box is dropped,
    // and options keeps 185.
    EXPECT_FALSE(TMidiImportDialog::Execute(nullptr, QString::fromStdString(file), "song", overview, options, log.Hooks()));
    EXPECT_EQ(options.masterVolume, 185);
    EXPECT_EQ(log.calls, std::vector<std::string>{"stop"});
  }
}

TEST(MidiImportPreview, PlaysTheConversionWithTheControlsOptions) {
  const std::string file = MidiFixture(kFixture);
  TMidiImportOptions options;
  PreviewLog log;
  // The scripted prompter is installed for this scope, so an error box is recorded instead of
  // shown; the test ends by checking that none was raised.
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  TMidiImportDialog dialog(nullptr, QString::fromStdString(file), QStringLiteral("song"), Overview(file), options,
                           log.Hooks());
  // The preview reads the controls into options before it converts. It then asks for the device,
  // stops any running preview and plays, in that order.
  dialog.Controls().masterVolume->setValue(77);
  dialog.PreviewButton()->click();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"device", "stop", "play"}));
  EXPECT_EQ(options.masterVolume, 77);  // the preview read the controls
  // Converting the same file with the options the preview wrote gives exactly the JSON that was
  // played, so the preview plays the import's own output.
  std::string expected, report, error;
  ASSERT_TRUE(ImportMidiFile(file, "song", options, expected, report, error));
  EXPECT_EQ(log.played, expected);
  dialog.StopPreviewButton()->click();
  EXPECT_EQ(log.calls.back(), "stop");
  EXPECT_TRUE(prompter.prompts().empty());
}

TEST(MidiImportPreview, FailuresShowTheirBox) {
  const std::string fixture = MidiFixture(kFixture);
  // The dialog opens a temporary copy, so the test can delete that file between the two preview
  // clicks and make the second conversion fail.
  const std::string copy = (std::filesystem::temp_directory_path() / "zorv_midi_preview_gone.mid").string();
  std::filesystem::copy_file(fixture, copy, std::filesystem::copy_options::overwrite_existing);
  TMidiImportOptions options;
  PreviewLog log;
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  TMidiImportDialog dialog(nullptr, QString::fromStdString(copy), QStringLiteral("song"), Overview(copy), options,
                           log.Hooks());
  log.deviceFails = true;
  dialog.PreviewButton()->click();
  ASSERT_EQ(prompter.prompts().size(), 1u);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("MIDI preview failed"));
  EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("no audio device"));

  // The conversion runs before the device is asked for. The first click got past it and failed at
  // the device; this click fails on the missing file and adds no call, so the log still holds only
  // the first "device".
  std::filesystem::remove(copy);
  log.deviceFails = false;
  dialog.PreviewButton()->click();
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("MIDI preview failed"));
  EXPECT_EQ(log.calls, std::vector<std::string>{"device"});  // nothing played
}

// The editor's side of an import as a log of calls.
struct EditorLog {
  // Names of the steps RunMidiImport called, in order. showValidation is not logged here, because
  // its text is checked on its own.
  std::vector<std::string> calls;
  MusicJson applied;
  QString validation;
  QRgb validationColour = 0;
  // A copy of the options the dialog step received, used to check the starting volume and loop
  // taken from the steps.
  TMidiImportOptions dialogOptions;
  QString dialogTitle;
  // When set, applySongJson logs "apply" and then throws before the song is stored.
  bool applyThrows = false;

  TMidiImportSteps Steps() {
    TMidiImportSteps steps;
    // The steps start with an open tab named "Music/battle.zms", volume 120 and loop off. The
    // dialog step receives these as its starting options (masterVolume 120, loop false).
    // importFile is not set here; the failure cases replace it.
    steps.hasActiveTab = true;
    steps.nodeName = QStringLiteral("Music/battle.zms");
    steps.volume = 120;
    steps.loop = false;
    // The dialog step records what it got and returns true without changing the options, so the
    // import goes ahead with the options as passed in.
    steps.showDialog = [this](const QString&, const QString& title, const TMidiFileOverview&,
                              TMidiImportOptions& options) {
      calls.push_back("dialog");
      dialogOptions = options;
      dialogTitle = title;
      return true;
    };
    steps.stopPreviewPlayer = [this] { calls.push_back("stop"); };
    steps.pushUndo = [this] { calls.push_back("undo"); };
    steps.dropUndo = [this] { calls.push_back("drop undo"); };
    steps.applySongJson = [this](const MusicJson& song) {
      calls.push_back("apply");
      if (applyThrows) throw std::runtime_error("type must be number, but is string");
      applied = song;
    };
    steps.refreshKeyboardInstruments = [this] { calls.push_back("keyboard"); };
    steps.markModified = [this] { calls.push_back("modified"); };
    steps.validateAll = [this] { calls.push_back("validate"); };
    // On failure this stays unset, so its text stays empty; every failure case checks that.
    steps.showValidation = [this](const QString& text, QRgb colour) {
      validation = text;
      validationColour = colour;
    };
    return steps;
  }
};

TEST(MidiImportSteps, ImportsIntoTheTab) {
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  EditorLog editor;
  // The scripted answer is taken by the open-file prompt, which is the first of the two prompts
  // checked below.
  prompter.answerText(QString::fromStdString(MidiFixture(kFixture)));
  EXPECT_TRUE(RunMidiImport(editor.Steps()));
  // The song is applied only after the dialog, the preview stop and the undo push. The keyboard
  // refresh, the modified mark and the validation follow it.
  EXPECT_EQ(editor.calls,
            (std::vector<std::string>{"dialog", "stop", "undo", "apply", "keyboard", "modified", "validate"}));
  // The dialog title is the node name without its folder and extension: "Music/battle.zms" gives
  // "battle".
  EXPECT_EQ(editor.dialogTitle, QStringLiteral("battle"));
  EXPECT_EQ(editor.dialogOptions.masterVolume, 120);
  EXPECT_FALSE(editor.dialogOptions.loop);
  EXPECT_TRUE(editor.applied.is_object());
  EXPECT_TRUE(editor.applied.contains("instruments"));
  EXPECT_EQ(editor.validation, QStringLiteral("MIDI imported"));
  EXPECT_EQ(editor.validationColour, qRgb(0x8A, 0xD6, 0x6B));
  // One open-file prompt, whose caption names the node, and one completion message, whose text
  // contains the song title.
  ASSERT_EQ(prompter.prompts().size(), 2u);
  EXPECT_EQ(prompter.prompts()[0].kind, ScriptedPrompter::Kind::OpenFile);
  EXPECT_EQ(prompter.prompts()[0].caption, QStringLiteral("Import MIDI into Music/battle.zms"));
  EXPECT_EQ(prompter.prompts()[1].caption, QStringLiteral("MIDI import complete"));
  EXPECT_TRUE(prompter.prompts()[1].text.contains(QStringLiteral("battle")));
}

TEST(MidiImportSteps, FailuresLeaveTheTabUntouched) {
  struct Case {
    const char* name;
    std::function<void(TMidiImportSteps&, EditorLog&, ScriptedPrompter&)> setUp;
    QString caption;
    QString text;  // empty: not checked
    // The steps expected to be logged before the run gives up. For example, a conversion failure
    // stops right after "dialog", with nothing stopped, undone or applied.
    std::vector<std::string> calls;
  };
  const QString fixture = QString::fromStdString(MidiFixture(kFixture));
  // Builds an importFile that succeeds with the given text as its JSON and "report" as its report.
  // The case then exercises what RunMidiImport does with a bad generated song rather than with a
  // bad MIDI file.
  auto generated = [](const std::string& text) {
    return [text](const std::string&, const std::string&, const TMidiImportOptions&, std::string& json,
                  std::string& report, std::string&) {
      json = text;
      report = "report";
      return true;
    };
  };
  const std::vector<Case> cases{
      {"no tab", [](TMidiImportSteps& s, EditorLog&, ScriptedPrompter&) { s.hasActiveTab = false; },
       QStringLiteral("Import MIDI"), QStringLiteral("Open or create a music file before importing MIDI."), {}},
      {"not a MIDI file",
       [](TMidiImportSteps&, EditorLog&, ScriptedPrompter& p) {
         // This file fails analysis before the dialog step, so no editor step is logged and the
         // only box is the analysis failure.
         p.answerText(QString::fromStdString(MidiFixture("missing_header.mid")));
       },
       QStringLiteral("MIDI analysis failed"), {}, {}},
      {"conversion fails",
       [fixture](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         s.importFile = [](const std::string&, const std::string&, const TMidiImportOptions&, std::string&,
                           std::string&, std::string& error) {
           error = "MIDI import would create 9000 rows; maximum is 8192";
           return false;
         };
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("MIDI import would create 9000 rows; maximum is 8192"),
       {"dialog"}},
      {"root not an object",
       [fixture, generated](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         // The text is valid JSON but an array, so it is refused for not being an object.
         s.importFile = generated("[1, 2]");
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("Generated music JSON is not an object"), {"dialog"}},
      {"no JSON",
       [fixture, generated](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         // The JSON is cut off after a key, so it cannot be parsed. The reader's exact message is
         // not pinned, only the caption.
         s.importFile = generated("{\"rows\": ");
       },
       QStringLiteral("MIDI import failed"), {}, {"dialog"}},
      // The generated song goes through the song reader's limits like a file.
      {"deeply nested song",
       [fixture, generated](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         // 200000 nested brackets are far past the 256-level limit. The generated song is refused
         // by the same reader limits a file would meet, before the tab is touched.
         s.importFile = generated("{\"rows\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"b\":1}");
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("JSON nested deeper than 256 levels"), {"dialog"}},
      {"song past the row limit",
       [fixture, generated](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         // "{}" followed by 65536 copies of ",{}" gives 65537 rows, one past the 65536-row limit.
         std::string rows = "{}";
         for (int i = 0; i < 65536; i++) rows += ",{}";
         s.importFile = generated("{\"instruments\":[],\"rows\":[" + rows + "]}");
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("music file has more than 65536 rows"), {"dialog"}},
      {"song past the instrument limit",
       [fixture, generated](TMidiImportSteps& s, EditorLog&, ScriptedPrompter& p) {
         p.answerText(fixture);
         std::string instruments;
         // Ids 0 through 255 give 256 instruments, one past the 255-instrument limit.
         for (int id = 0; id <= 255; id++) {
           instruments += (id ? "," : "") + std::string("{\"id\":") + std::to_string(id) + ",\"type\":\"tone\"}";
         }
         s.importFile = generated("{\"instruments\":[" + instruments + "],\"rows\":[{}]}");
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("music file has more than 255 instruments"), {"dialog"}},
      {"song refused by the tab",
       [fixture](TMidiImportSteps&, EditorLog& e, ScriptedPrompter& p) {
         p.answerText(fixture);
         // The tab throws while applying, after the undo step was pushed. The run then drops that
         // step, so the log ends "apply", "drop undo", and the exception's text becomes the box
         // text.
         e.applyThrows = true;
       },
       QStringLiteral("MIDI import failed"), QStringLiteral("type must be number, but is string"),
       {"dialog", "stop", "undo", "apply", "drop undo"}},
  };
  // SCOPED_TRACE labels each failure with the case name. Each case gets its own prompter and
  // EditorLog, so boxes and calls never carry over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    EditorLog editor;
    TMidiImportSteps steps = editor.Steps();
    // setUp works on this copy of the steps after Steps() filled it, so it can replace hooks.
    // Changes it makes to the EditorLog, such as applyThrows, reach the hooks through their
    // captured this.
    c.setUp(steps, editor, prompter);
    EXPECT_FALSE(RunMidiImport(steps));
    EXPECT_EQ(editor.calls, c.calls);
    ASSERT_FALSE(prompter.prompts().empty());
    // Whatever prompts came first, such as the file dialog, the last one must be a message box
    // with the case's caption.
    const auto& box = prompter.prompts().back();
    EXPECT_EQ(box.kind, ScriptedPrompter::Kind::Message);
    EXPECT_EQ(box.caption, c.caption);
    if (!c.text.isEmpty()) {
      EXPECT_EQ(box.text, c.text);
    }
    EXPECT_TRUE(editor.validation.isEmpty());
  }
}

TEST(MidiImportSteps, CancelledFileDialogOrImportDialogDoesNothing) {
  // With fileChosen false the file prompt has no scripted answer. With it true a file is chosen,
  // but the dialog step returns false. Either way no editor step runs and the only prompt is the
  // file dialog.
  for (bool fileChosen : {false, true}) {
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    EditorLog editor;
    TMidiImportSteps steps = editor.Steps();
    steps.showDialog = [](const QString&, const QString&, const TMidiFileOverview&, TMidiImportOptions&) {
      return false;
    };
    if (fileChosen) prompter.answerText(QString::fromStdString(MidiFixture(kFixture)));
    EXPECT_FALSE(RunMidiImport(steps));
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_EQ(prompter.prompts().size(), 1u);  // the file dialog only
  }
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/music_dialogs.sh): the
// import dialog over a real file's channels (a Debian file when installed).
TEST(MidiImportDialog, Screenshot) {
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  // The screenshot is only taken when the variable names a folder; otherwise the test is skipped.
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  ScopedDarkTheme theme;
  std::string file = "/usr/share/games/openttd/baseset/openmsx/boogi_marabi_redfarn.mid";
  // A system MIDI file is used when installed, and the fixture otherwise, so the screenshot can
  // always be taken.
  if (!std::filesystem::exists(file)) file = MidiFixture(kFixture);
  TMidiImportOptions options;
  PreviewLog log;
  TMidiImportDialog dialog(nullptr, QString::fromStdString(file), QStringLiteral("song"), Overview(file), options,
                           log.Hooks());
  // The dialog is shown and pending events are processed, so it is laid out and painted before the
  // picture is saved.
  dialog.show();
  QApplication::processEvents();
  ASSERT_TRUE(SaveWidgetPicture(&dialog, QDir(folder).filePath("midi_import_dialog.png")));
}

}  // namespace
