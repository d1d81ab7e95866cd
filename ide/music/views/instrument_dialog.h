// "Edit instrument": one song instrument edited in a modal dialog with drawn
// previews, a General MIDI preset picker and a keyboard that plays it. The
// dialog edits a copy; the caller's record and name change only on OK. It
// plays nothing itself: the note callbacks go back to the music editor.
//
// While the dialog loads its controls the filling flag is set and every
// change handler returns at once, so no handler writes a half-loaded state
// back into the record.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "ide/music/core/song_reader.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAdsrView;
class TMiniKeyboard;
class TPotentiometer;
class TVibratoView;
class TWaveformView;

// The edited record and a MIDI note; -1 asks the caller for its default note.
using TInstrumentNoteStart = std::function<void(const TSongInstrumentSpec& instrument, int note)>;
using TInstrumentNoteStop = std::function<void()>;

// True on OK, with the edited record and the trimmed name written back;
// false on Cancel, Esc or closing, with nothing written.
bool EditInstrumentDialog(QWidget* owner, TSongInstrumentSpec& instrument, QString& name,
                          TInstrumentNoteStart noteStart = {}, TInstrumentNoteStop noteStop = {});

class TInstrumentEditorForm : public QDialog {
  Q_OBJECT

 public:
  TInstrumentEditorForm(QWidget* owner, const TSongInstrumentSpec& instrument, const QString& name,
                        TInstrumentNoteStart noteStart, TInstrumentNoteStop noteStop);

  const TSongInstrumentSpec& Instrument() const { return spec_; }
  // The Name box, trimmed.
  QString InstrumentName() const;

  // Controls, for the tests.
  QComboBox* FamilyList() const { return family_; }
  QComboBox* ProgramList() const { return program_; }
  QLineEdit* NameBox() const { return name_; }
  QComboBox* TypeList() const { return type_; }
  QComboBox* WaveList() const { return wave_; }
  QComboBox* NoiseModeList() const { return noiseMode_; }
  TWaveformView* WaveformView() const { return waveform_; }
  TPotentiometer* VolumeKnob() const { return volume_; }
  TPotentiometer* DutyKnob() const { return duty_; }
  TAdsrView* AdsrView() const { return adsr_; }
  QLabel* SummaryLabel() const { return summary_; }
  QSpinBox* AttackBox() const { return attack_; }
  QSpinBox* DecayBox() const { return decay_; }
  QSpinBox* SustainBox() const { return sustain_; }
  QSpinBox* ReleaseBox() const { return release_; }
  TVibratoView* VibratoView() const { return vibrato_; }
  QSpinBox* VibratoDepthBox() const { return vibratoDepth_; }
  QSpinBox* VibratoRateBox() const { return vibratoRate_; }
  QSpinBox* VibratoDelayBox() const { return vibratoDelay_; }
  QSpinBox* SlideTargetBox() const { return slideTarget_; }
  QSpinBox* SlideTicksBox() const { return slideTicks_; }
  QSpinBox* PwmDepthBox() const { return pwmDepth_; }
  QSpinBox* TremoloDepthBox() const { return tremoloDepth_; }
  TMiniKeyboard* Keyboard() const { return keyboard_; }
  QPushButton* TestButton() const { return test_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  QLabel* AddLabel(const QString& text, int x, int y, int width);
  QLabel* AddHeader(const QString& text, int x, int y, int width);
  QSpinBox* AddBox(int x, int y, int width, int maximum, int32_t TSongInstrumentSpec::* field);
  TPotentiometer* AddKnob(int x, int y, double minimum, double maximum, int32_t TSongInstrumentSpec::* field);

  void FillPrograms(int family);
  void ApplyPreset();
  void LoadControls();
  void UpdateVisibility();
  void UpdateViews();
  void UpdateSummary();
  void EnvelopeBoxesChanged();
  void EnvelopeDragged();
  void VibratoDragged();

  struct BoundBox {
    QSpinBox* box;
    int32_t TSongInstrumentSpec::* field;
  };

  TSongInstrumentSpec spec_;
  std::vector<BoundBox> boxes_;
  TInstrumentNoteStart noteStart_;
  TInstrumentNoteStop noteStop_;
  bool filling_ = false;

  QComboBox* family_ = nullptr;
  QComboBox* program_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* type_ = nullptr;
  QLabel* waveLabel_ = nullptr;
  QComboBox* wave_ = nullptr;
  QComboBox* noiseMode_ = nullptr;
  TWaveformView* waveform_ = nullptr;
  TPotentiometer* volume_ = nullptr;
  TPotentiometer* duty_ = nullptr;
  QLabel* dutyLabel_ = nullptr;
  TAdsrView* adsr_ = nullptr;
  QLabel* summary_ = nullptr;
  QSpinBox* attack_ = nullptr;
  QSpinBox* decay_ = nullptr;
  QSpinBox* sustain_ = nullptr;
  QSpinBox* release_ = nullptr;
  QList<QWidget*> toneOnly_;
  QList<QWidget*> noiseOnly_;
  TVibratoView* vibrato_ = nullptr;
  QSpinBox* vibratoDepth_ = nullptr;
  QSpinBox* vibratoRate_ = nullptr;
  QSpinBox* vibratoDelay_ = nullptr;
  QSpinBox* slideTarget_ = nullptr;
  QSpinBox* slideTicks_ = nullptr;
  QSpinBox* pwmDepth_ = nullptr;
  QSpinBox* tremoloDepth_ = nullptr;
  TMiniKeyboard* keyboard_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
