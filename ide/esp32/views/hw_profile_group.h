// The "Hardware Profiles" group of the ESP32 window's Hardware page: the list
// of the .zhp files in the HWProfiles folder with a one-line summary of the
// selected one, "Apply" (the selected profile into the settings), "Import"
// (any profile file, applied where it lies) and "Export" (the settings as a
// new profile file in the folder). Every dialog goes through the Prompter;
// failures are shown there and change nothing on disk.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "ide/esp32/core/board_config.h"
#include "ide/esp32/core/esp32_log.h"
#include "ide/esp32/core/esp32_settings.h"

class QComboBox;
class QLabel;
class QPushButton;

// The group's controls (built by the Hardware page).
struct HWProfileGroupControls {
  QComboBox* CbHWProfiles = nullptr;
  QPushButton* btApplyHWProfile = nullptr;
  QLabel* lblHWProfileDetails = nullptr;
  QPushButton* btImportProfile = nullptr;
  QPushButton* btExportProfile = nullptr;
};

// What the window does around the group.
struct HWProfileGroupHooks {
  // A profile was read into the settings, completely (result.ok()) or up to
  // an error (what was read stays read): the window shows the settings,
  // follows a changed chip and, when complete, records the change reason and
  // runs the configuration check.
  std::function<void(const Esp32ApplyResult& result, const QString& reason)> profileApplied;
  // Export committed the pending DSI edits: the display page shows them.
  std::function<void()> settingsCommitted;
  // Apply and Import name the hardware profile the settings came from
  // (SelectedHWProfileName).
  std::function<void(const QString& name)> nameChosen;
};

class Esp32HWProfileGroup : public QObject {
 public:
  // folder: the HWProfiles folder (GetHWProfilesFolder in the IDE), made when
  // missing each time the group needs it. Connects the controls; the list is
  // filled by ReloadHWProfileList.
  Esp32HWProfileGroup(const HWProfileGroupControls& controls, Esp32Settings& settings, QString folder,
                      HWProfileGroupHooks hooks, Esp32Log log, QObject* parent = nullptr);

  // Rescans the folder and refills the list, keeping the selected name when
  // it is still there (else the first entry); the list and "Apply" are enabled
  // only with entries.
  void ReloadHWProfileList();
  // The selected entry's file; empty when none.
  QString SelectedHWProfilePath() const;
  // The detail label from the selection.
  void HWProfileSelectionChange();
  // A file into the settings; false (shown in a box) when it is missing or
  // could not be read.
  bool ApplyHWProfileFile(const QString& path);
  // Selects the entry of that file (paths compared canonically, exactly);
  // nothing when the list has none.
  void SelectHWProfileByPath(const QString& path);

  void ApplySelectedHWProfileClick();
  void btImportProfileClick();
  void btExportProfileClick();

  const QStringList& HWProfileFiles() const { return files_; }
  const QString& Folder() const { return folder_; }

 private:
  void EnsureFolder() const;
  // Runs a click's body; an exception it raises is shown as prefix + why.
  void Guarded(const QString& prefix, const std::function<void()>& body);
  void ShowError(const QString& text) const;

  HWProfileGroupControls controls_;
  Esp32Settings& settings_;
  QString folder_;
  HWProfileGroupHooks hooks_;
  Esp32Log log_;
  QStringList files_;  // parallel to the list's entries
};
