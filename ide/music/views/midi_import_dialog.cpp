/*
 * Builds the Import MIDI dialog with fixed pixel positions and no layout. The option lists and
 * boxes sit on the left and the file analysis at the top right. Below them is a per-channel table,
 * with a target list beside each row, and four buttons run along the bottom. Every option widget's
 * pointer is gathered into controls_, which the preview controller copies when it is created and
 * reads when Preview runs or when done accepts. Execute runs the dialog modally on the stack. The
 * caller's options record is written only through the controller, so it holds the controls' state
 * after Import and also after any preview.
 */
#include "ide/music/views/midi_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <exception>

#include "ide/music/core/note_names.h"

namespace {

// The target lists are placed by hand to line up with the table rows. Row c's list starts at
// kGridTop + kHeaderHeight + kRowHeight * c; channel 3, for example, is at 214 + 22 + 60 = 296.
// BuildGrid fixes the header and row heights to these same values, so the lists stay aligned.
constexpr int kGridTop = 214;
constexpr int kHeaderHeight = 22;
constexpr int kRowHeight = 20;

// A selection outside the item range falls back to the first item. For example, a stored value of
// 5 or -1 on a three-item list selects index 0.
QComboBox* AddList(QWidget* parent, QRect geometry, const QStringList& items, int selection) {
  auto* list = new QComboBox(parent);
  list->setGeometry(geometry);
  list->addItems(items);
  list->setCurrentIndex(selection >= 0 && selection < items.size() ? selection : 0);
  return list;
}

// Every check box gets the same 230 by 24 size at the given corner.
QCheckBox* AddCheck(QWidget* parent, const QString& text, QPoint at, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(at.x(), at.y(), 230, 24);
  box->setChecked(checked);
  return box;
}

// Item i is the text for value i, so a list index equals the enum value it stands for.
// ReadControls relies on this when it casts the index back. The count must therefore match how
// many enum values the text function handles.
QStringList Names(int count, std::string (*text)(int)) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QString::fromStdString(text(i));
  return names;
}

// These adapters turn an index into the enum value and its display text, so they fit the plain
// function pointer that Names takes.
std::string Quantization(int i) { return QuantizationText(static_cast<TMidiQuantization>(i)); }
std::string Strategy(int i) { return VoiceStrategyText(static_cast<TMidiVoiceStrategy>(i)); }
std::string Target(int i) { return ChannelTargetText(static_cast<TMidiChannelTarget>(i)); }

// Only the enabled flag is set, so the cell can be neither selected nor edited and the table stays
// display-only.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

}  // namespace

// The fields fill the format string in the order format, tracks, division, notes, tempo events,
// sustain events.
QString TMidiImportDialog::AnalysisText(const TMidiFileOverview& overview) {
  return QString::asprintf("MIDI type %d, %d track(s), PPQ %d, %d note(s), %d tempo event(s), %d sustain event(s)",
                           overview.format, overview.declaredTracks, overview.division, overview.noteCount,
                           overview.tempoEvents, overview.sustainEvents);
}

TMidiImportDialog::TMidiImportDialog(QWidget* owner, const QString& fileName, const QString& title,
                                     const TMidiFileOverview& overview, TMidiImportOptions& options,
                                     TMidiPreviewHooks hooks)
    : QDialog(owner) {
  setObjectName(QStringLiteral("MidiImportDialog"));
  setWindowTitle(QStringLiteral("Import MIDI"));
  // The size is fixed because every child below uses absolute geometry within 690 by 620.
  setFixedSize(690, 620);

  // Both builders must run before the controller is made at the end, because the controller copies
  // controls_ and would otherwise keep null pointers.
  BuildOptions(options);
  analysis_ = new QLabel(AnalysisText(overview), this);
  analysis_->setGeometry(380, 12, 290, 60);
  analysis_->setWordWrap(true);
  analysis_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  BuildGrid(overview, options);

  preview_ = new QPushButton(QStringLiteral("Preview"), this);
  preview_->setGeometry(16, 584, 100, 28);
  stopPreview_ = new QPushButton(QStringLiteral("Stop preview"), this);
  stopPreview_->setGeometry(124, 584, 110, 28);
  import_ = new QPushButton(QStringLiteral("Import"), this);
  import_->setGeometry(484, 584, 90, 28);
  // Enter presses Import.
  import_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setGeometry(582, 584, 90, 28);

  // The controller gets the caller's options record by reference and its own copy of the control
  // pointers.
  controller_ = std::make_unique<TMidiImportPreviewController>(std::move(hooks), fileName, title, options, controls_);
  connect(import_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The lambdas capture this; controller_ is owned by the dialog, so it lives as long as the
  // buttons that call it.
  connect(preview_, &QPushButton::clicked, this, [this] { controller_->Preview(); });
  connect(stopPreview_, &QPushButton::clicked, this, [this] { controller_->StopPreview(); });
}

TMidiImportDialog::~TMidiImportDialog() = default;

void TMidiImportDialog::BuildOptions(const TMidiImportOptions& options) {
  auto label = [this](const QString& text, int y) {
    auto* l = new QLabel(text, this);
    l->setGeometry(16, y, 130, 26);
  };
  label(QStringLiteral("Quantization"), 12);
  controls_.quantization =
      AddList(this, QRect(150, 12, 200, 26), Names(3, Quantization), static_cast<int>(options.quantization));
  label(QStringLiteral("Voice strategy"), 44);
  controls_.voiceStrategy =
      AddList(this, QRect(150, 44, 200, 26), Names(3, Strategy), static_cast<int>(options.voiceStrategy));
  label(QStringLiteral("Master volume"), 76);
  controls_.masterVolume = new QSpinBox(this);
  controls_.masterVolume->setGeometry(150, 76, 80, 26);
  // The spin box limits the master volume to 0 to 255, so a stored value outside that range is
  // clamped on display.
  controls_.masterVolume->setRange(0, 255);
  controls_.masterVolume->setValue(options.masterVolume);
  controls_.importDrums = AddCheck(this, QStringLiteral("Import MIDI drums"), {16, 112}, options.importDrums);
  controls_.loop = AddCheck(this, QStringLiteral("Loop imported song"), {16, 140}, options.loop);
  controls_.applySustain = AddCheck(this, QStringLiteral("Apply sustain pedal"), {16, 168}, options.applySustain);
  controls_.pitchBendAsSlides =
      AddCheck(this, QStringLiteral("Import pitch bend as slides"), {380, 112}, options.pitchBendAsSlides);
  controls_.modulationAsVibrato =
      AddCheck(this, QStringLiteral("Import modulation as vibrato"), {380, 140}, options.modulationAsVibrato);
}

void TMidiImportDialog::BuildGrid(const TMidiFileOverview& overview, const TMidiImportOptions& options) {
  // The table has one row per MIDI channel and five read-only columns.
  grid_ = new QTableWidget(kMidiChannels, 5, this);
  grid_->setGeometry(16, kGridTop, 500, 360);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalHeaderLabels({QStringLiteral("MIDI Ch"), QStringLiteral("Notes"), QStringLiteral("Range"),
                                    QStringLiteral("Program"), QStringLiteral("Suggested")});
  grid_->verticalHeader()->hide();
  // The minimum section size is lowered together with the default size so rows really are
  // kRowHeight high, as the target list positions assume.
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->horizontalHeader()->setFixedHeight(kHeaderHeight);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  const int widths[] = {62, 62, 78, 70, 132};
  for (int column = 0; column < 5; ++column) grid_->setColumnWidth(column, widths[column]);

  auto* target = new QLabel(QStringLiteral("Target"), this);
  target->setGeometry(530, kGridTop, 140, kHeaderHeight);
  for (int c = 0; c < kMidiChannels; ++c) {
    const TMidiChannelInfo& info = overview.channels[c];
    // A channel with no notes shows "-"; otherwise the range shows the lowest and highest keys as
    // note names, such as "C3-G5".
    const QString range = info.noteCount < 1 ? QStringLiteral("-")
                                             : QString::fromStdString(NoteName(info.lowestKey) + "-" +
                                                                      NoteName(info.highestKey));
    grid_->setItem(c, 0, Cell(QString::number(c + 1)));
    grid_->setItem(c, 1, Cell(QString::number(info.noteCount)));
    grid_->setItem(c, 2, Cell(range));
    // A negative program shows "-", meaning no program was found for the channel.
    grid_->setItem(c, 3, Cell(info.program < 0 ? QStringLiteral("-") : QString::number(info.program)));
    // The Suggested column is text only: the drum channel reads "Noise Drums" and every other
    // channel reads "Auto". The choice that counts is the target list.
    grid_->setItem(c, 4, Cell(c == kMidiDrumChannel ? QStringLiteral("Noise Drums") : QStringLiteral("Auto")));
    // The seven target texts make up the list, placed on the row's line to the right of the table.
    controls_.targets[c] = AddList(this, QRect(530, kGridTop + kHeaderHeight + kRowHeight * c, 140, kRowHeight),
                                   Names(7, Target), static_cast<int>(options.channelTargets[c]));
  }
}

// Import, Cancel, Esc and closing the window all end here. Only an accepted result copies the
// controls into the options. The preview is stopped in every case, before the base class closes
// the dialog.
void TMidiImportDialog::done(int result) {
  if (result == QDialog::Accepted) controller_->ReadControls();
  controller_->StopPreview();
  QDialog::done(result);
}

bool TMidiImportDialog::Execute(QWidget* owner, const QString& fileName, const QString& title,
                                const TMidiFileOverview& overview, TMidiImportOptions& options,
                                TMidiPreviewHooks hooks) {
  TMidiImportDialog dialog(owner, fileName, title, overview, options, std::move(hooks));
  // True only when the dialog closed as accepted.
  return dialog.exec() == QDialog::Accepted;
}
