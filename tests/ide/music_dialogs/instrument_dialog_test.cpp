// The instrument dialog offscreen: loading and clamping, presets and the name
// rule, the envelope's drag limit against the boxes, visibility by kind, the
// knobs, the mini keyboard's notes, and what Cancel and OK hand back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "ide/music/views/instrument_dialog.h"
#include "ide/music/views/instrument_views.h"
#include "ide/music_dialogs/dark_theme_scope.h"
#include "ide/shell/views/widget_utils.h"
#include "ide/simulator/widgets/potentiometer.h"

namespace {

// Each field gets a distinct value, so the tests can tell whether loading, clamping or a preset
// changed it. Id 5 is the value that presets must keep.
TSongInstrumentSpec ToneInstrument() {
  TSongInstrumentSpec spec;
  spec.Id = 5;
  spec.Kind = skTone;
  spec.Wave = 3;
  spec.Volume = 180;
  spec.Duty = 25;
  spec.AttackMs = 10;
  spec.DecayMs = 120;
  // Sustain 128 of 255 is what the summary label shows as S 50%.
  spec.Sustain = 128;
  spec.ReleaseMs = 300;
  spec.VibratoDepth = 40;
  spec.VibratoRate = 50;
  spec.VibratoDelay = 200;
  spec.PwmDepth = 70;
  spec.TremoloDepth = 12;
  spec.DecayTicks = 3;
  return spec;
}

// sendEvent delivers the event synchronously, so the widget's handlers have run before this
// returns. The global position is mapped from the widget position.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// Press at `from`, move through `path` with the left button held, release at the last point.
void Drag(QWidget* widget, QPoint from, const std::vector<QPoint>& path) {
  SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (const QPoint& at : path) SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  // With an empty path the release happens where the press did.
  SendMouse(widget, QEvent::MouseButtonRelease, path.empty() ? from : path.back(), Qt::LeftButton, Qt::NoButton);
}

void ChoosePreset(TInstrumentEditorForm& form, const QString& family, const QString& program) {
  // Choosing the family refills the program list, so the program's index can only be looked up
  // afterwards.
  form.FamilyList()->setCurrentIndex(form.FamilyList()->findText(family));
  const int index = form.ProgramList()->findText(program);
  // A failed ASSERT here only leaves this helper. The calling test goes on, and the failure is
  // still recorded.
  ASSERT_GE(index, 0) << program.toStdString();
  form.ProgramList()->setCurrentIndex(index);
}

TEST(InstrumentDialog, OpeningLoadsTheControls) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QStringLiteral("Lead"), {}, {});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit instrument"));
  EXPECT_EQ(form.size(), QSize(620, 684));
  EXPECT_EQ(form.FamilyList()->currentText(), QStringLiteral("Piano"));
  // Choosing the family fills in eight programs, yet opening selects none of them, so the loaded
  // values stay as they were.
  ASSERT_EQ(form.ProgramList()->count(), 8);
  EXPECT_EQ(form.ProgramList()->itemText(0), QStringLiteral("Acoustic Grand Piano"));
  EXPECT_EQ(form.ProgramList()->currentIndex(), -1);
  EXPECT_EQ(form.NameBox()->text(), QStringLiteral("Lead"));
  // Wave 3 is listed as pulse.
  EXPECT_EQ(form.WaveList()->currentText(), QStringLiteral("pulse"));
  EXPECT_EQ(form.VolumeKnob()->Position(), 180);
  EXPECT_EQ(form.DutyKnob()->Position(), 25);
  EXPECT_EQ(form.VolumeKnob()->size(), QSize(70, 70));
  EXPECT_EQ(form.AdsrView()->Release(), 300);
  EXPECT_EQ(form.VibratoView()->Depth(), 40);
  EXPECT_EQ(form.WaveformView()->Duty(), 25);
  EXPECT_EQ(form.SummaryLabel()->text(), QStringLiteral("A 10   D 120   S 50%   R 300    (ms)"));
  // DecayTicks passes through the form unchanged.
  EXPECT_EQ(form.Instrument().DecayTicks, 3);
}

TEST(InstrumentDialog, OpeningClampsIntoTheControls) {
  TSongInstrumentSpec spec = ToneInstrument();
  spec.Wave = 9;
  spec.Volume = 300;
  spec.Duty = 0;
  spec.ReleaseMs = 70000;
  spec.VibratoDepth = -4;
  TInstrumentEditorForm form(nullptr, spec, QString(), {}, {});
  // Out-of-range values clamp to their control's limits. Wave 9 goes to the last entry, index 4,
  // volume to 255, duty 0 to 1, release to 65535, and a negative depth to 0.
  EXPECT_EQ(form.WaveList()->currentIndex(), 4);
  EXPECT_EQ(form.VolumeKnob()->Position(), 255);
  EXPECT_EQ(form.DutyKnob()->Position(), 1);
  EXPECT_EQ(form.ReleaseBox()->value(), 65535);
  EXPECT_EQ(form.VibratoDepthBox()->value(), 0);
}

TEST(InstrumentDialog, DrumPresetAndTheNameRule) {
  struct Case {
    QString typed;
    QString expected;
  };
  // An empty name, or one equal to "Instrument 5" (this instrument's Id) even with surrounding
  // spaces, is replaced by the preset's name. Any other name is kept, "Instrument 6" included.
  const Case cases[] = {{QString(), QStringLiteral("MIDI Kick")},
                        {QStringLiteral("Instrument 5"), QStringLiteral("MIDI Kick")},
                        {QStringLiteral("  Instrument 5 "), QStringLiteral("MIDI Kick")},
                        {QStringLiteral("Instrument 6"), QStringLiteral("Instrument 6")},
                        {QStringLiteral("Bass drum"), QStringLiteral("Bass drum")}};
  for (const Case& c : cases) {
    TInstrumentEditorForm form(nullptr, ToneInstrument(), c.typed, {}, {});
    ChoosePreset(form, QStringLiteral("Percussion (Drums)"), QStringLiteral("MIDI Kick"));
    // Choosing the drum family also fills the program list with its eleven presets.
    EXPECT_EQ(form.ProgramList()->count(), 11);
    EXPECT_EQ(form.Instrument().Kind, skNoise);
    EXPECT_EQ(form.Instrument().DecayMs, 144);
    // A drum preset changes the kind to noise but keeps the record's Id.
    EXPECT_EQ(form.Instrument().Id, 5);
    EXPECT_EQ(form.Instrument().NoiseMode, 3);  // dark
    EXPECT_EQ(form.TypeList()->currentText(), QStringLiteral("noise"));
    EXPECT_EQ(form.DecayBox()->value(), 144);
    EXPECT_EQ(form.InstrumentName(), c.expected) << c.typed.toStdString();
  }
}

TEST(InstrumentDialog, TonePresetReplacesTheRecord) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  ChoosePreset(form, QStringLiteral("Pipe"), QStringLiteral("Flute"));
  const TSongInstrumentSpec& spec = form.Instrument();
  // A tone preset replaces every field of the record except Id, including PWM depth, which goes
  // from 70 to 0.
  EXPECT_EQ(spec.Id, 5);
  EXPECT_EQ(spec.Wave, 4);  // sine
  EXPECT_EQ(spec.Volume, 150);
  EXPECT_EQ(spec.VibratoDepth, 44);
  EXPECT_EQ(spec.PwmDepth, 0);
  EXPECT_EQ(form.VolumeKnob()->Position(), 150);
  EXPECT_EQ(form.WaveList()->currentText(), QStringLiteral("sine"));
  EXPECT_EQ(form.SummaryLabel()->text(), QStringLiteral("A 18   D 40   S 90%   R 120    (ms)"));
  EXPECT_EQ(form.InstrumentName(), QStringLiteral("Flute"));
}

TEST(InstrumentDialog, ReleaseDragStopsAt4000WhileTheBoxTakesMore) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  TAdsrView* view = form.AdsrView();
  const QPoint handle = view->Geometry().releaseEnd;
  // The drag ends 60 pixels past the view's right edge, but the release time stops at 4000 ms.
  Drag(view, handle, {handle + QPoint(40, 0), QPoint(view->width() + 60, handle.y())});
  EXPECT_EQ(form.Instrument().ReleaseMs, 4000);
  EXPECT_EQ(form.ReleaseBox()->value(), 4000);
  EXPECT_EQ(form.SummaryLabel()->text(), QStringLiteral("A 10   D 120   S 50%   R 4000    (ms)"));
  const QImage at4000 = view->grab().toImage();
  const int endX = view->Geometry().releaseEnd.x();

  // The box accepts 10000. The view reports that value, but its handle stays where 4000 put it, so
  // the two grabs compare equal.
  form.ReleaseBox()->setValue(10000);
  EXPECT_EQ(form.Instrument().ReleaseMs, 10000);
  EXPECT_EQ(view->Release(), 10000);
  EXPECT_EQ(view->Geometry().releaseEnd.x(), endX);
  const QImage at10000 = view->grab().toImage();
  EXPECT_EQ(at10000, at4000);
  // The handle's outline at the 4,000 ms position, the background past it.
  const int bottom = view->height() - 8;
  // Bottom is 8 pixels up from the view's lower edge.
  EXPECT_EQ(at10000.pixelColor(endX - 5, bottom), QColor(instrument_colors::kEnvelope));
  EXPECT_EQ(at10000.pixelColor(endX + 8, bottom - 3), QColor(instrument_colors::kBackground));
}

TEST(InstrumentDialog, DecayCornerDragSetsDecayAndSustain) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  TAdsrView* view = form.AdsrView();
  const QPoint corner = view->Geometry().decay;
  // Dragging the decay corner to the peak's column shortens decay to 0, and moving it to the top
  // raises sustain to 255. Attack is left as it was.
  Drag(view, corner, {QPoint(view->Geometry().peak.x(), 8)});  // to the peak's column at the top
  EXPECT_EQ(form.Instrument().DecayMs, 0);
  EXPECT_EQ(form.Instrument().Sustain, 255);
  EXPECT_EQ(form.SustainBox()->value(), 255);
  EXPECT_EQ(form.Instrument().AttackMs, 10);
}

TEST(InstrumentDialog, NoiseHidesVibratoAndPwmAndKeepsTheirValues) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  // isVisible only reports true for a shown window, so the form is shown first.
  form.show();
  EXPECT_TRUE(form.DutyKnob()->isVisible());
  EXPECT_FALSE(form.SlideTargetBox()->isVisible());
  // Index 1 of the type list is noise.
  form.TypeList()->setCurrentIndex(1);
  EXPECT_EQ(form.Instrument().Kind, skNoise);
  for (QWidget* hidden : std::vector<QWidget*>{form.WaveList(), form.DutyKnob(), form.VibratoView(),
                                               form.VibratoDepthBox(), form.PwmDepthBox()}) {
    EXPECT_FALSE(hidden->isVisible());
  }
  for (QWidget* shown : std::vector<QWidget*>{form.NoiseModeList(), form.SlideTargetBox(), form.SlideTicksBox(),
                                              form.VolumeKnob(), form.TremoloDepthBox(), form.AdsrView()}) {
    EXPECT_TRUE(shown->isVisible());
  }
  EXPECT_TRUE(form.WaveformView()->Noise());
  // The hidden vibrato and PWM controls keep their values in the record.
  EXPECT_EQ(form.Instrument().VibratoDepth, 40);
  EXPECT_EQ(form.Instrument().PwmDepth, 70);
  form.NoiseModeList()->setCurrentIndex(2);
  EXPECT_EQ(form.Instrument().NoiseMode, 2);
  // Going back to tone shows the duty knob again.
  form.TypeList()->setCurrentIndex(0);
  EXPECT_TRUE(form.DutyKnob()->isVisible());
  EXPECT_EQ(form.Instrument().Kind, skTone);
}

TEST(InstrumentDialog, KnobsRoundHalvesToEven) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  // Half values round to even: 127.5 -> 128 and 126.5 -> 126.
  form.VolumeKnob()->SetPosition(127.5);
  EXPECT_EQ(form.Instrument().Volume, 128);
  form.VolumeKnob()->SetPosition(126.5);
  EXPECT_EQ(form.Instrument().Volume, 126);
  // 150 is beyond the duty knob's range, so it is held at 99, and the waveform view follows.
  form.DutyKnob()->SetPosition(150);
  EXPECT_EQ(form.Instrument().Duty, 99);
  EXPECT_EQ(form.WaveformView()->Duty(), 99);
  EXPECT_EQ(form.DutyKnob()->TickCount(), 2);
  EXPECT_EQ(form.DutyKnob()->KnobColor(), QColor(60, 74, 88));
}

TEST(InstrumentDialog, VibratoDragSetsDepthAndRate) {
  TInstrumentEditorForm form(nullptr, ToneInstrument(), QString(), {}, {});
  TVibratoView* view = form.VibratoView();  // 584 x 40: centre 20, reach 16
  // The end point is 16 pixels above the centre, the full reach, which gives depth 255. Half the
  // width, 292, gives rate 60. The delay is untouched.
  Drag(view, QPoint(0, 20), {QPoint(292, 4)});
  EXPECT_EQ(form.Instrument().VibratoDepth, 255);
  EXPECT_EQ(form.Instrument().VibratoRate, 60);
  EXPECT_EQ(form.VibratoRateBox()->value(), 60);
  EXPECT_EQ(form.Instrument().VibratoDelay, 200);
}

TEST(InstrumentDialog, KeyboardAndButtonsCallBack) {
  std::vector<int> downs;
  std::vector<int> volumes;
  int ups = 0;
  TInstrumentEditorForm form(
      nullptr, ToneInstrument(), QString(),
      [&](const TSongInstrumentSpec& spec, int note) {
        downs.push_back(note);
        volumes.push_back(spec.Volume);
      },
      [&] { ++ups; });
  TMiniKeyboard* keys = form.Keyboard();
  // The keyboard is divided into 14 white keys of width g. Points at height low miss the black
  // keys.
  const int g = keys->width() / 14;
  const int low = keys->height() - 5;  // below the black keys
  form.VolumeKnob()->SetPosition(99);
  // The first move stays on the same key, so it triggers no new note. The next moves land on the
  // second and third white keys, giving notes 48, 50 and 52.
  Drag(keys, QPoint(g / 2, low), {QPoint(g / 2 + 3, low), QPoint(g + g / 2, low), QPoint(2 * g + g / 2, low)});
  EXPECT_EQ(downs, (std::vector<int>{48, 50, 52}));
  // Each note-down receives the record as it stands, with the volume just set.
  EXPECT_EQ(volumes, (std::vector<int>{99, 99, 99}));
  // Moving between keys raises no note-up. Only the release does.
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(keys->PressedNote(), -1);
  EXPECT_EQ(keys->NoteAt(QPoint(g, 3)), 49);            // the black key between C and D
  EXPECT_EQ(keys->NoteAt(QPoint(3 * g, 3)), 53);        // no black key between E and F
  EXPECT_EQ(keys->NoteAt(QPoint(13 * g + 1, low)), 71);  // the last white key
  downs.clear();
  form.TestButton()->click();
  // The Test button calls the note-down callback with -1 as its note.
  EXPECT_EQ(downs, std::vector<int>{-1});
  form.StopButton()->click();
  EXPECT_EQ(ups, 2);
}

TEST(InstrumentDialog, NarrowKeyboardHitsNothing) {
  int calls = 0;
  TMiniKeyboard keys;
  keys.onNoteDown = [&](int) { ++calls; };
  keys.onNoteUp = [&] { ++calls; };
  keys.resize(10, 40);
  // At 10 pixels wide, 10 / 14 rounds down to 0, so every point misses and the drag produces no
  // callbacks.
  EXPECT_EQ(keys.NoteAt(QPoint(5, 30)), -1);
  Drag(&keys, QPoint(5, 30), {QPoint(8, 30)});
  EXPECT_EQ(calls, 0);
  (void)keys.grab();  // paints nothing, and does not fail
}

// Runs `answer` on the modal instrument dialog once it shows.
void WhenShown(std::function<void(TInstrumentEditorForm&)> answer) {
  // The zero-delay timer fires once the modal dialog's event loop runs, so the dialog is already
  // the active modal widget. An ASSERT failure here only ends this lambda.
  QTimer::singleShot(0, [answer] {
    auto* form = qobject_cast<TInstrumentEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    answer(*form);
  });
}

TEST(InstrumentDialog, CancelAndEscLeaveTheCallersRecord) {
  // Cancel, Escape and closing the window all end the dialog.
  const std::vector<std::function<void(TInstrumentEditorForm&)>> closings{
      [](TInstrumentEditorForm& form) { form.CancelButton()->click(); },
      [](TInstrumentEditorForm& form) { QTest::keyClick(form.AttackBox(), Qt::Key_Escape); },
      [](TInstrumentEditorForm& form) { form.close(); }};
  for (const auto& close : closings) {
    TSongInstrumentSpec spec = ToneInstrument();
    QString name = QStringLiteral("Lead");
    WhenShown([&close](TInstrumentEditorForm& form) {
      form.VolumeKnob()->SetPosition(12);
      form.NameBox()->setText(QStringLiteral("Changed"));
      form.TypeList()->setCurrentIndex(1);
      close(form);
    });
    // The changes made inside the dialog reach neither the caller's record nor its name, and the
    // call returns false.
    EXPECT_FALSE(EditInstrumentDialog(nullptr, spec, name));
    EXPECT_EQ(spec.Volume, 180);
    EXPECT_EQ(spec.Kind, skTone);
    EXPECT_EQ(name, QStringLiteral("Lead"));
  }
}

TEST(InstrumentDialog, OkWritesTheRecordAndTheTrimmedName) {
  TSongInstrumentSpec spec = ToneInstrument();
  QString name = QStringLiteral("Lead");
  WhenShown([](TInstrumentEditorForm& form) {
    form.VolumeKnob()->SetPosition(12);
    form.NameBox()->setText(QStringLiteral("  Soft lead  "));
    form.AttackBox()->setValue(70);
    form.OkButton()->click();
  });
  // OK copies the edited record out with its Id kept, and stores the name with surrounding spaces
  // trimmed.
  EXPECT_TRUE(EditInstrumentDialog(nullptr, spec, name));
  EXPECT_EQ(spec.Volume, 12);
  EXPECT_EQ(spec.AttackMs, 70);
  EXPECT_EQ(spec.Id, 5);
  EXPECT_EQ(name, QStringLiteral("Soft lead"));
}

TEST(InstrumentKnob, KeepsItsValueTextInsideASquareKnob) {
  // Counts the rows from y = 60 down, within columns 20 to 49, that hold at least one pixel in the
  // tick colour, set here to 232, 232, 232.
  auto textRows = [](bool inside) {
    QWidget parent;
    TPotentiometer knob(&parent);
    knob.resize(70, 70);
    knob.SetTickCount(2);
    knob.SetTickColor(QColor(232, 232, 232));
    knob.SetRange(0, 255);
    knob.SetPosition(255);
    knob.SetKeepValueInside(inside);
    const QImage image = knob.RenderedImage();
    int rows = 0;
    for (int y = 60; y < image.height(); ++y) {
      for (int x = 20; x < 50; ++x) {
        if (image.pixelColor(x, y) == QColor(232, 232, 232)) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  };
  // With inside false nothing in that colour falls in the measured band. With inside true several
  // rows do.
  EXPECT_EQ(textRows(false), 0);
  EXPECT_GT(textRows(true), 2);
}

// With ZORV_SCREENSHOT_DIR set (scripts/screenshots/music_dialogs.sh): the
// dialog on a tone preset and on a drum.
TEST(InstrumentDialog, Screenshot) {
  // The test runs only when the variable names a folder to write to.
  const QString folder = qEnvironmentVariable("ZORV_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "no ZORV_SCREENSHOT_DIR";
  // The style and palette are put back when the test ends, even if an ASSERT leaves early.
  ScopedDarkTheme theme;
  struct Picture {
    QString family, program, file;
  };
  const Picture pictures[] = {
      {QStringLiteral("Synth Lead"), QStringLiteral("Lead 2 (sawtooth)"), QStringLiteral("instrument_dialog_tone.png")},
      {QStringLiteral("Percussion (Drums)"), QStringLiteral("MIDI Snare"), QStringLiteral("instrument_dialog_drum.png")}};
  for (const Picture& picture : pictures) {
    // Because the name "Instrument 5" matches Id 5, each picture shows the preset's own name.
    TInstrumentEditorForm form(nullptr, ToneInstrument(), QStringLiteral("Instrument 5"), {}, {});
    ChoosePreset(form, picture.family, picture.program);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(SaveWidgetPicture(&form, QDir(folder).filePath(picture.file)));
  }
}

}  // namespace
