// One open song of the music editor: its document (TSongDocument: the node,
// the file and the widget-free state, TTrackerTab, where every editing rule
// works) and the controls of its page that show it. The window owns one per
// page; the controls belong to the page, the document to the window's set.
#pragma once

#include <cstdint>
#include <vector>

#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/editor_core/song_documents.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;
class TInstrumentGridModel;
class TInstrumentGridView;
class TTrackerGridModel;
class TTrackerGridView;
class TVirtualKeyboardCtrl;

struct TMusicEditorTabData {
  explicit TMusicEditorTabData(TSongDocument& document)
      : NodeId(document.NodeId()), Document(document), Tab(document.Tab) {}
  TMusicEditorTabData(const TMusicEditorTabData&) = delete;
  TMusicEditorTabData& operator=(const TMusicEditorTabData&) = delete;

  const int32_t NodeId;
  // The node's name (the tab's caption), the .zms file and the song.
  TSongDocument& Document;
  TTrackerTab& Tab;  // Document.Tab
  // Written since it was opened; with no edit since, its state reads saved.
  bool Saved = false;

  QWidget* Sheet = nullptr;
  // The song settings and instruments beside the grid; the grid and the
  // keyboard panel under it.
  QWidget* SidePanel = nullptr;
  QWidget* TrackArea = nullptr;
  QWidget* KeyboardPanel = nullptr;
  TTrackerGridView* TrackerGrid = nullptr;
  TTrackerGridModel* TrackerModel = nullptr;
  TInstrumentGridView* InstrumentGrid = nullptr;
  TInstrumentGridModel* InstrumentModel = nullptr;
  QSpinBox* TempoEdit = nullptr;
  QSpinBox* VolumeEdit = nullptr;
  QSpinBox* RowTicksEdit = nullptr;
  QCheckBox* LoopCheck = nullptr;
  QSpinBox* LoopRowEdit = nullptr;
  QComboBox* KeyboardInstrumentCombo = nullptr;
  // The combo's items (their ids); the chosen index is the combo's.
  TKeyboardInstrumentList KeyboardInstruments;
  TVirtualKeyboardCtrl* Keyboard = nullptr;
};
