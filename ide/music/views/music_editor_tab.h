// One open song of the music editor: its widget-free state (TTrackerTab,
// where every editing rule works) and the controls of its page that show it.
// The window owns one per page; the controls belong to the page.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "ide/music/core/tracker/tracker_tab.h"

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
  int32_t NodeId = -1;
  QString NodeName;      // the tab's caption
  QString FileName;      // full path of the .zms file
  QString RelativePath;  // as the project keeps it

  TTrackerTab Tab;

  QWidget* Sheet = nullptr;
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
  std::vector<int32_t> KeyboardInstrumentIds;
  TVirtualKeyboardCtrl* Keyboard = nullptr;
};
