// "Import MIDI": what a MIDI file holds per channel, the conversion options,
// a target voice per channel, and a preview of the conversion before it is
// accepted. Every way out (Import, Cancel, Esc, closing) stops the preview;
// Import first copies the controls into the options record.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

#include "ide/music/core/midi_file.h"
#include "ide/music/core/midi_import.h"
#include "ide/music/views/midi_import_preview.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TMidiImportDialog : public QDialog {
  Q_OBJECT

 public:
  TMidiImportDialog(QWidget* owner, const QString& fileName, const QString& title,
                    const TMidiFileOverview& overview, TMidiImportOptions& options, TMidiPreviewHooks hooks);
  ~TMidiImportDialog() override;

  // Shows the dialog modally: true on Import, with the options as the dialog left them.
  static bool Execute(QWidget* owner, const QString& fileName, const QString& title,
                      const TMidiFileOverview& overview, TMidiImportOptions& options, TMidiPreviewHooks hooks);

  // "MIDI type %d, %d track(s), PPQ %d, %d note(s), %d tempo event(s), %d sustain event(s)"
  static QString AnalysisText(const TMidiFileOverview& overview);

  const TMidiImportControls& Controls() const { return controls_; }
  QLabel* AnalysisLabel() const { return analysis_; }
  QTableWidget* ChannelGrid() const { return grid_; }
  QPushButton* ImportButton() const { return import_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* PreviewButton() const { return preview_; }
  QPushButton* StopPreviewButton() const { return stopPreview_; }

  void done(int result) override;

 private:
  void BuildOptions(const TMidiImportOptions& options);
  void BuildGrid(const TMidiFileOverview& overview, const TMidiImportOptions& options);

  TMidiImportControls controls_;
  QLabel* analysis_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* stopPreview_ = nullptr;
  std::unique_ptr<TMidiImportPreviewController> controller_;
};
