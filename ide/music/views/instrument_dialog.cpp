/*
 * Builds and runs a fixed-layout modal dialog that edits a copy of one song instrument. Every
 * control writes straight into spec_ from its signal handler unless filling_ is set; LoadControls,
 * FillPrograms and the drag handlers set it while they push values into controls, so those writes
 * do not loop back. Picking a preset replaces spec_ from a GM or drum preset and reloads every
 * control, and the tone-only and noise-only widget lists are shown or hidden by the instrument's
 * kind. The keyboard and the Test and Stop buttons call the caller's note callbacks with the
 * current spec_, and EditInstrumentDialog copies spec_ and the name back only on OK.
 */
#include "ide/music/views/instrument_dialog.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include <algorithm>
#include <exception>
#include <string>

#include "ide/music/core/gm_sound_set.h"
#include "ide/music/views/instrument_views.h"
#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/potentiometer.h"

namespace {

// Index of the drum entry in kFamilies; families 0..15 each list eight GM programs.
constexpr int kDrumFamily = 16;
// Upper bound of every millisecond box.
constexpr int kMaxMs = 65535;

// The position sets the programs: family f lists GM programs 8f..8f+7, so Organ at index 2 gives
// 16..23.
const char* const kFamilies[] = {
    "Piano",        "Chromatic Percussion", "Organ",        "Guitar",       "Bass",        "Strings",
    "Ensemble",     "Brass",                "Reed",         "Pipe",         "Synth Lead",  "Synth Pad",
    "Synth Effects", "Ethnic",              "Percussive",   "Sound Effects", "Percussion (Drums)"};

// Uses the view's explicit length, so the text need not end in a zero byte.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct Frame {
  int x, y, width, height;
};
// Rounded outlines painted behind the groups, top to bottom: preset, name row, oscillator (left),
// envelope (right), modulation and preview.
constexpr Frame kFrames[] = {{8, 8, 604, 44},     {8, 60, 604, 50},    {8, 118, 300, 224},
                             {316, 118, 296, 224}, {8, 350, 604, 158}, {8, 518, 604, 110}};

const char* const kStyle =
    "QDialog { background: rgb(32,42,52); }"
    "QPushButton { background: rgb(69,83,95); color: rgb(232,232,232); border: 1px solid rgb(115,115,115);"
    " border-radius: 5px; padding: 2px 8px; }"
    "QPushButton:hover { background: rgb(84,100,114); }"
    "QPushButton:pressed { background: rgb(52,64,74); }"
    "QComboBox, QLineEdit, QSpinBox { background: rgb(20,26,34); color: rgb(232,232,232);"
    " border: 1px solid rgb(64,80,96); border-radius: 3px; padding: 1px 4px; }"
    "QComboBox QAbstractItemView { background: rgb(20,26,34); color: rgb(232,232,232);"
    " selection-background-color: rgb(69,83,95); }";

}  // namespace

bool EditInstrumentDialog(QWidget* owner, TSongInstrumentSpec& instrument, QString& name,
                          TInstrumentNoteStart noteStart, TInstrumentNoteStop noteStop) {
  TInstrumentEditorForm form(owner, instrument, name, std::move(noteStart), std::move(noteStop));
  // The caller's instrument and name change only on Accept; Cancel or Esc leaves both as they
  // were.
  if (form.exec() != QDialog::Accepted) return false;
  instrument = form.Instrument();
  name = form.InstrumentName();
  return true;
}

TInstrumentEditorForm::TInstrumentEditorForm(QWidget* owner, const TSongInstrumentSpec& instrument,
                                             const QString& name, TInstrumentNoteStart noteStart,
                                             TInstrumentNoteStop noteStop)
    : QDialog(owner), spec_(instrument), noteStart_(std::move(noteStart)), noteStop_(std::move(noteStop)) {
  setObjectName(QStringLiteral("InstrumentEditorForm"));
  setWindowTitle(QStringLiteral("Edit instrument"));
  setFixedSize(620, 684);
  setStyleSheet(QString::fromLatin1(kStyle));
  BuildControls();
  name_->setText(name);

  // Esc anywhere in the dialog cancels, also from inside a box that would keep the key.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &QDialog::reject);

  // Choosing family 0 under filling_ keeps its handler from filling the programs; FillPrograms(0)
  // then runs once directly and leaves no program selected, so no preset overwrites the instrument
  // before LoadControls shows it.
  filling_ = true;
  family_->setCurrentIndex(0);
  filling_ = false;
  FillPrograms(0);
  LoadControls();
}

QString TInstrumentEditorForm::InstrumentName() const { return name_->text().trimmed(); }

QLabel* TInstrumentEditorForm::AddLabel(const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, this);
  label->setGeometry(x, y, width, 26);
  label->setStyleSheet(QStringLiteral("color: rgb(159,176,190);"));
  return label;
}

QLabel* TInstrumentEditorForm::AddHeader(const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, this);
  label->setGeometry(x, y, width, 18);
  label->setStyleSheet(QStringLiteral("color: rgb(140,180,210); font-weight: bold;"));
  return label;
}

QSpinBox* TInstrumentEditorForm::AddBox(int x, int y, int width, int maximum, int32_t TSongInstrumentSpec::* field) {
  auto* box = new QSpinBox(this);
  box->setGeometry(x, y, width, 26);
  box->setRange(0, maximum);
  // boxes_ keeps each box with its field so LoadControls can refresh them all in one loop.
  boxes_.push_back({box, field});
  connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
    if (filling_) return;
    // The member pointer bound at creation picks which spec_ field this box writes.
    spec_.*field = value;
  });
  return box;
}

TPotentiometer* TInstrumentEditorForm::AddKnob(int x, int y, double minimum, double maximum,
                                               int32_t TSongInstrumentSpec::* field) {
  auto* knob = new TPotentiometer(this);
  knob->setGeometry(x, y, 70, 70);
  knob->SetRange(minimum, maximum);
  knob->SetTickCount(2);
  knob->SetShowTicks(true);
  knob->SetShowValue(true);
  knob->SetKeepValueInside(true);
  knob->SetKnobColor(QColor(60, 74, 88));
  knob->SetTickColor(QColor(232, 232, 232));
  QFont small = knob->font();
  small.setPointSize(7);
  knob->setFont(small);
  connect(knob, &TPotentiometer::OnChange, this, [this, field](double position) {
    if (filling_) return;
    // Knob positions are doubles, so they are rounded before they are stored; UpdateViews then
    // redraws the waveform, for instance with a new duty.
    spec_.*field = RoundEven(position);
    UpdateViews();
  });
  return knob;
}

void TInstrumentEditorForm::BuildControls() {
  // Preset
  AddLabel(QStringLiteral("Preset"), 16, 17, 50);
  family_ = new QComboBox(this);
  family_->setGeometry(70, 17, 200, 26);
  for (const char* family : kFamilies) family_->addItem(QString::fromLatin1(family));
  program_ = new QComboBox(this);
  program_->setGeometry(280, 17, 322, 26);
  connect(family_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // index -1 comes when the list is emptied, and is skipped.
    if (!filling_ && index >= 0) FillPrograms(index);
  });
  connect(program_, &QComboBox::currentIndexChanged, this, [this](int) {
    // A program choice applies its preset, except while FillPrograms is rebuilding the list.
    if (!filling_) ApplyPreset();
  });

  // Name, type, wave
  AddLabel(QStringLiteral("Name"), 16, 72, 40);
  name_ = new QLineEdit(this);
  name_->setGeometry(60, 72, 220, 26);
  AddLabel(QStringLiteral("Type"), 292, 72, 36);
  type_ = new QComboBox(this);
  type_->setGeometry(330, 72, 100, 26);
  type_->addItems({QStringLiteral("tone"), QStringLiteral("noise")});
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_) return;
    // Index 1 is "noise"; any other index means tone.
    spec_.Kind = index == 1 ? skNoise : skTone;
    UpdateVisibility();
    UpdateViews();
  });
  waveLabel_ = AddLabel(QStringLiteral("Wave"), 442, 72, 40);
  wave_ = new QComboBox(this);
  wave_->setGeometry(484, 72, 118, 26);
  for (const std::string& wave : kWaveNames) wave_->addItem(QString::fromStdString(wave));
  connect(wave_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_) return;
    // Kept in 0..4, the same range LoadControls uses when it selects the wave.
    spec_.Wave = std::clamp(index, 0, 4);
    UpdateViews();
  });
  noiseMode_ = new QComboBox(this);
  // Sits exactly over wave_; UpdateVisibility shows only one of the two, and waveLabel_ switches
  // between "Wave" and "Noise".
  noiseMode_->setGeometry(484, 72, 118, 26);
  for (const std::string& mode : kNoiseModeNames) noiseMode_->addItem(QString::fromStdString(mode));
  connect(noiseMode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!filling_) spec_.NoiseMode = std::clamp(index, 0, 3);
  });
  toneOnly_ << wave_;
  noiseOnly_ << noiseMode_;

  // Oscillator
  AddHeader(QStringLiteral("OSCILLATOR"), 16, 124, 200);
  waveform_ = new TWaveformView(this);
  waveform_->setGeometry(22, 146, 272, 82);
  volume_ = AddKnob(52, 240, 0, 255, &TSongInstrumentSpec::Volume);
  auto* volumeLabel = AddLabel(QStringLiteral("Volume"), 52, 312, 70);
  duty_ = AddKnob(184, 240, 1, 99, &TSongInstrumentSpec::Duty);
  dutyLabel_ = AddLabel(QStringLiteral("Duty"), 184, 312, 70);
  for (QLabel* label : {volumeLabel, dutyLabel_}) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(120,134,150);"));
  }
  toneOnly_ << duty_ << dutyLabel_;

  // Envelope
  AddHeader(QStringLiteral("ENVELOPE"), 324, 124, 200);
  adsr_ = new TAdsrView(this);
  adsr_->setGeometry(330, 146, 268, 78);
  adsr_->onChange = [this] { EnvelopeDragged(); };
  summary_ = AddLabel(QString(), 330, 226, 268);
  summary_->setFixedHeight(20);
  AddLabel(QStringLiteral("Atk ms"), 326, 252, 62);
  attack_ = AddBox(388, 252, 76, kMaxMs, &TSongInstrumentSpec::AttackMs);
  AddLabel(QStringLiteral("Dec ms"), 472, 252, 58);
  decay_ = AddBox(530, 252, 74, kMaxMs, &TSongInstrumentSpec::DecayMs);
  AddLabel(QStringLiteral("Sus 0-255"), 326, 290, 62);
  sustain_ = AddBox(388, 290, 76, 255, &TSongInstrumentSpec::Sustain);
  AddLabel(QStringLiteral("Rel ms"), 472, 290, 58);
  release_ = AddBox(530, 290, 74, kMaxMs, &TSongInstrumentSpec::ReleaseMs);
  for (QSpinBox* box : {attack_, decay_, sustain_, release_}) {
    // This second handler runs after the AddBox one connected earlier, since Qt calls slots in
    // connection order, so spec_ already holds the new value when the envelope view is redrawn.
    connect(box, &QSpinBox::valueChanged, this, [this] {
      if (!filling_) EnvelopeBoxesChanged();
    });
  }

  // Modulation: vibrato (tone) or the noise slide (noise) in the same place
  auto* vibratoHeader =
      AddHeader(QStringLiteral("VIBRATO LFO   (drag: up/down = depth, left/right = rate)"), 16, 356, 580);
  vibrato_ = new TVibratoView(this);
  vibrato_->setGeometry(18, 376, 584, 40);
  vibrato_->onChange = [this] { VibratoDragged(); };
  auto* depthLabel = AddLabel(QStringLiteral("Depth"), 16, 420, 44);
  vibratoDepth_ = AddBox(60, 420, 70, 255, &TSongInstrumentSpec::VibratoDepth);
  auto* rateLabel = AddLabel(QStringLiteral("Rate"), 146, 420, 36);
  vibratoRate_ = AddBox(184, 420, 70, 255, &TSongInstrumentSpec::VibratoRate);
  auto* delayLabel = AddLabel(QStringLiteral("Delay"), 270, 420, 40);
  vibratoDelay_ = AddBox(312, 420, 80, kMaxMs, &TSongInstrumentSpec::VibratoDelay);
  for (QSpinBox* box : {vibratoDepth_, vibratoRate_, vibratoDelay_}) {
    connect(box, &QSpinBox::valueChanged, this, [this] {
      if (!filling_) UpdateViews();
    });
  }
  toneOnly_ << vibratoHeader << vibrato_ << depthLabel << vibratoDepth_ << rateLabel << vibratoRate_ << delayLabel
            << vibratoDelay_;

  // Occupies the place of the vibrato controls; only one set is visible, chosen by the
  // instrument's kind.
  auto* slideHeader = AddHeader(QStringLiteral("NOISE SLIDE   (target period / ticks)"), 16, 356, 580);
  auto* targetLabel = AddLabel(QStringLiteral("Target"), 16, 420, 44);
  slideTarget_ = AddBox(60, 420, 70, 255, &TSongInstrumentSpec::SlideTargetPeriod);
  auto* ticksLabel = AddLabel(QStringLiteral("Ticks"), 146, 420, 36);
  slideTicks_ = AddBox(184, 420, 70, 255, &TSongInstrumentSpec::SlideTicks);
  noiseOnly_ << slideHeader << targetLabel << slideTarget_ << ticksLabel << slideTicks_;

  struct LfoRow {
    const char* label;
    int y;
    int32_t TSongInstrumentSpec::*depth, TSongInstrumentSpec::*rate, TSongInstrumentSpec::*delay;
  };
  // Both LFO rows share one layout; the PWM row is tone-only, while the tremolo row stays visible
  // for both kinds.
  const LfoRow rows[] = {
      {"PWM LFO  (duty, pulse)", 450, &TSongInstrumentSpec::PwmDepth, &TSongInstrumentSpec::PwmRate,
       &TSongInstrumentSpec::PwmDelay},
      {"TREMOLO LFO  (amplitude)", 478, &TSongInstrumentSpec::TremoloDepth, &TSongInstrumentSpec::TremoloRate,
       &TSongInstrumentSpec::TremoloDelay}};
  for (const LfoRow& row : rows) {
    QList<QWidget*> widgets;
    widgets << AddLabel(QString::fromLatin1(row.label), 16, row.y, 170);
    widgets << AddLabel(QStringLiteral("Dep"), 190, row.y, 30);
    QSpinBox* depth = AddBox(222, row.y, 70, 255, row.depth);
    widgets << depth << AddLabel(QStringLiteral("Rate"), 304, row.y, 34);
    widgets << AddBox(340, row.y, 70, 255, row.rate);
    widgets << AddLabel(QStringLiteral("Dly"), 422, row.y, 28);
    widgets << AddBox(452, row.y, 80, kMaxMs, row.delay);
    // The PWM row is told apart by its depth member pointer.
    if (row.depth == &TSongInstrumentSpec::PwmDepth) {
      pwmDepth_ = depth;
      toneOnly_ << widgets;
    } else {
      tremoloDepth_ = depth;
    }
  }

  // Preview
  AddHeader(QStringLiteral("PREVIEW   (click and drag the keys)"), 16, 524, 580);
  keyboard_ = new TMiniKeyboard(this);
  keyboard_->setGeometry(22, 546, 576, 70);
  keyboard_->onNoteDown = [this](int note) {
    if (noteStart_) noteStart_(spec_, note);
  };
  keyboard_->onNoteUp = [this] {
    if (noteStop_) noteStop_();
  };

  test_ = new QPushButton(QStringLiteral("Test"), this);
  test_->setGeometry(16, 642, 84, 30);
  connect(test_, &QPushButton::clicked, this, [this] {
    // Test passes note -1 and leaves the pitch to the callback.
    if (noteStart_) noteStart_(spec_, -1);
  });
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setGeometry(108, 642, 84, 30);
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (noteStop_) noteStop_();
  });
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setGeometry(426, 642, 84, 30);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setGeometry(518, 642, 84, 30);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TInstrumentEditorForm::FillPrograms(int family) {
  filling_ = true;
  program_->clear();
  // Family 16 lists drum presets; any other family lists GM programs 8*family+i, so Bass (4) gives
  // 32..39.
  if (family == kDrumFamily) {
    for (int i = 0; i < DrumPresetCount(); ++i) program_->addItem(Text(DrumPresetName(i)));
  } else {
    for (int i = 0; i < 8; ++i) program_->addItem(Text(GmProgramName(8 * family + i)));
  }
  // No program stays selected, so choosing even the first item emits currentIndexChanged and
  // applies it.
  program_->setCurrentIndex(-1);
  filling_ = false;
}

void TInstrumentEditorForm::ApplyPreset() {
  const int family = family_->currentIndex();
  const int item = program_->currentIndex();
  if (family < 0 || item < 0) return;
  try {
    const MusicJson preset =
        family < kDrumFamily ? TonePresetJson(8 * family + item, spec_.Id) : DrumPresetJson(item, spec_.Id);
    TSongInstrumentSpec read;
    std::string error;
    // A preset that does not read as an instrument leaves spec_ as it was.
    if (!ReadSongInstrument(preset, 0, read, error)) return;
    // The instrument keeps its own id; a preset replaces the sound, not the identity.
    read.Id = spec_.Id;
    spec_ = read;
    const QString typed = name_->text().trimmed();
    // The name is replaced only when it is empty or still the default for this id: with Id 3,
    // "Instrument 3" becomes the program's name, while a typed name is kept.
    if (typed.isEmpty() || typed == QStringLiteral("Instrument %1").arg(spec_.Id)) name_->setText(program_->currentText());
  } catch (const std::exception&) {
    return;  // an unreadable preset changes nothing
  }
  // Reached only after a successful read, so the controls show the new spec_.
  LoadControls();
}

void TInstrumentEditorForm::LoadControls() {
  filling_ = true;
  type_->setCurrentIndex(spec_.Kind == skNoise ? 1 : 0);
  wave_->setCurrentIndex(std::clamp(spec_.Wave, 0, 4));
  noiseMode_->setCurrentIndex(std::clamp(spec_.NoiseMode, 0, 3));
  volume_->SetPosition(std::clamp(spec_.Volume, 0, 255));
  duty_->SetPosition(std::clamp(spec_.Duty, 1, 99));
  // A box clamps a value outside its range on display, but spec_ keeps the old value until the box
  // is edited.
  for (const BoundBox& bound : boxes_) bound.box->setValue(spec_.*bound.field);  // clamped by the box
  // The envelope view gets the boxes' clamped values rather than spec_ directly.
  adsr_->SetValues(attack_->value(), decay_->value(), sustain_->value(), release_->value());
  filling_ = false;
  // Called after filling_ is cleared; these only redraw and write nothing back.
  UpdateVisibility();
  UpdateViews();
  UpdateSummary();
}

void TInstrumentEditorForm::UpdateVisibility() {
  const bool noise = spec_.Kind == skNoise;
  for (QWidget* widget : toneOnly_) widget->setVisible(!noise);
  for (QWidget* widget : noiseOnly_) widget->setVisible(noise);
  waveLabel_->setText(noise ? QStringLiteral("Noise") : QStringLiteral("Wave"));
}

void TInstrumentEditorForm::UpdateViews() {
  waveform_->SetNoise(spec_.Kind == skNoise);
  waveform_->SetWave(spec_.Wave);
  waveform_->SetDuty(spec_.Duty);
  vibrato_->SetValues(spec_.VibratoDepth, spec_.VibratoRate, spec_.VibratoDelay);
}

void TInstrumentEditorForm::UpdateSummary() {
  // Sustain is shown as a percentage: 128 gives 128 / 255 * 100 = 50.2, shown as 50.
  summary_->setText(QString::asprintf("A %d   D %d   S %d%%   R %d    (ms)", spec_.AttackMs, spec_.DecayMs,
                                      RoundEven(spec_.Sustain / 255.0 * 100), spec_.ReleaseMs));
}

void TInstrumentEditorForm::EnvelopeBoxesChanged() {
  adsr_->SetValues(spec_.AttackMs, spec_.DecayMs, spec_.Sustain, spec_.ReleaseMs);
  UpdateSummary();
}

void TInstrumentEditorForm::EnvelopeDragged() {
  // The dragged view is the source: spec_ is set first, then the boxes are updated under filling_
  // so their handlers do not store again or push the values back into the view being dragged.
  spec_.AttackMs = adsr_->Attack();
  spec_.DecayMs = adsr_->Decay();
  spec_.Sustain = adsr_->Sustain();
  spec_.ReleaseMs = adsr_->Release();
  filling_ = true;
  attack_->setValue(spec_.AttackMs);
  decay_->setValue(spec_.DecayMs);
  sustain_->setValue(spec_.Sustain);
  release_->setValue(spec_.ReleaseMs);
  filling_ = false;
  UpdateSummary();
}

void TInstrumentEditorForm::VibratoDragged() {
  // The drag sets depth and rate only; the delay keeps its box value.
  spec_.VibratoDepth = vibrato_->Depth();
  spec_.VibratoRate = vibrato_->Rate();
  filling_ = true;
  vibratoDepth_->setValue(spec_.VibratoDepth);
  vibratoRate_->setValue(spec_.VibratoRate);
  filling_ = false;
}

void TInstrumentEditorForm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(64, 80, 96), 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel offset puts the one-pixel lines on pixel centres, and width - 1 keeps the
  // stroke inside the frame.
  for (const Frame& f : kFrames) painter.drawRoundedRect(QRectF(f.x + 0.5, f.y + 0.5, f.width - 1, f.height - 1), 6, 6);
}
