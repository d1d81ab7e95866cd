/*
 * Runs the Hardware Profiles group. files_ holds file paths parallel to the combo box's entries,
 * and both are filled from ScanHWProfiles. The label shows the summary of the selected profile.
 * Apply, Import and Export act on the shared Esp32Settings. Every signal handler runs inside
 * Guarded, so an exception becomes an error box with a read or write prefix. Applying logs the
 * warnings and then calls the window's hooks. When the code itself changes the selection, it does
 * so under a QSignalBlocker and then calls HWProfileSelectionChange directly, so the label is
 * refreshed once.
 */
#include "ide/esp32/views/hw_profile_group.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "ide/esp32/core/hw_profile.h"
#include "ide/shell/core/guarded_call.h"
#include "ide/shell/core/ide_utils.h"
#include "ide/shell/core/prompter.h"
#include "ide/esp32/views/page_layout.h"

namespace {

// Prefixes for error boxes; only Export writes, so only it uses kWriteError.
constexpr const char* kReadError = "Error reading the profile: ";
constexpr const char* kWriteError = "Error writing the profile: ";
// kAppliedReason is the reason passed to the profileApplied hook; kAppliedLog is the line the user
// sees in the log.
constexpr const char* kAppliedReason = "Hardware profile applied.";
constexpr const char* kAppliedLog = "Hardware profile applied. Use Save Profile to persist it.";

QString Caption() { return QLatin1String(kEsp32ToolsCaption); }

}  // namespace

Esp32HWProfileGroup::Esp32HWProfileGroup(const HWProfileGroupControls& controls, Esp32Settings& settings,
                                         QString folder, HWProfileGroupHooks hooks, Esp32Log log, QObject* parent)
    : QObject(parent),
      controls_(controls),
      settings_(settings),
      folder_(std::move(folder)),
      hooks_(std::move(hooks)),
      log_(std::move(log)) {
  // This also fires when the user picks an entry. ReloadHWProfileList and SelectHWProfileByPath
  // block it and update the label themselves.
  connect(controls_.CbHWProfiles, &QComboBox::currentIndexChanged, this,
          [this] { Guarded(QLatin1String(kReadError), [this] { HWProfileSelectionChange(); }); });
  connect(controls_.btApplyHWProfile, &QPushButton::clicked, this,
          [this] { Guarded(QLatin1String(kReadError), [this] { ApplySelectedHWProfileClick(); }); });
  connect(controls_.btImportProfile, &QPushButton::clicked, this,
          [this] { Guarded(QLatin1String(kReadError), [this] { btImportProfileClick(); }); });
  connect(controls_.btExportProfile, &QPushButton::clicked, this,
          [this] { Guarded(QLatin1String(kWriteError), [this] { btExportProfileClick(); }); });
}

void Esp32HWProfileGroup::EnsureFolder() const {
  // An empty folder makes nothing. The result of mkpath is ignored, so a folder that cannot be
  // made shows up later as an empty scan or as a failed dialog.
  if (!folder_.isEmpty()) QDir().mkpath(folder_);
}

void Esp32HWProfileGroup::ReloadHWProfileList() {
  QComboBox* list = controls_.CbHWProfiles;
  // Read before the list is cleared, so the selection can survive the rescan.
  const QString remembered = list->currentText();
  EnsureFolder();
  files_.clear();
  {
    // Without the blocker, clear, every addItem and setCurrentIndex would each fire
    // currentIndexChanged and reread a summary; the label is refreshed once after the block.
    const QSignalBlocker blocker(list);
    list->clear();
    for (const HWProfileEntry& entry : ScanHWProfiles(folder_)) {
      list->addItem(entry.name);
      // Appended in the same order as the entries, so entry i's file is files_[i].
      files_.append(entry.path);
    }
    const int kept = list->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Example: the remembered name is "B" and the new entries are A, B, C, so index 1 is selected.
    // If B is gone, index 0 is selected; with no entries, -1.
    list->setCurrentIndex(kept >= 0 ? kept : (list->count() > 0 ? 0 : -1));
  }
  const bool any = list->count() > 0;
  list->setEnabled(any);
  controls_.btApplyHWProfile->setEnabled(any);
  HWProfileSelectionChange();
}

QString Esp32HWProfileGroup::SelectedHWProfilePath() const {
  const int index = controls_.CbHWProfiles->currentIndex();
  // The bounds check covers the -1 of an empty list and any index past files_.
  return index >= 0 && index < files_.size() ? files_[index] : QString();
}

void Esp32HWProfileGroup::HWProfileSelectionChange() {
  QLabel* label = controls_.lblHWProfileDetails;
  // The group still works when no detail label was supplied.
  if (label == nullptr) return;
  const QString path = SelectedHWProfilePath();
  if (path.isEmpty()) {
    label->setText(QStringLiteral("No hardware profiles found in HWProfiles."));
    return;
  }
  const QString summary = HWProfileSummary(path);
  // An empty summary is treated as a file that could not be read.
  label->setText(summary.isEmpty() ? QStringLiteral("Unable to read profile summary.") : summary);
}

bool Esp32HWProfileGroup::ApplyHWProfileFile(const QString& path) {
  const Esp32ApplyResult result = ::ApplyHWProfileFile(settings_, path);
  // A missing file shows only the box: no warnings are logged, no hook runs, and the settings are
  // left as they were.
  if (result.fileMissing) {
    GetPrompter().message(MessageKind::Error, Caption(), result.error);
    return false;
  }
  for (const QString& warning : result.warnings) log_(warning, Esp32Colors::Warning, true);
  // The hook runs even when reading stopped on an error, and before the error box, so the window
  // shows whatever part of the profile was already read.
  if (hooks_.profileApplied) hooks_.profileApplied(result, QLatin1String(kAppliedReason));
  if (!result.ok()) {
    ShowError(QLatin1String(kReadError) + result.error);
    return false;
  }
  log_(QLatin1String(kAppliedLog), Esp32Colors::Success, true);
  return true;
}

void Esp32HWProfileGroup::SelectHWProfileByPath(const QString& path) {
  for (int i = 0; i < files_.size(); ++i) {
    // Paths are compared with SameFilePath, not as plain strings. With no match the selection and
    // the label stay as they were.
    if (!SameFilePath(files_[i], path)) continue;
    {
      const QSignalBlocker blocker(controls_.CbHWProfiles);
      controls_.CbHWProfiles->setCurrentIndex(i);
    }
    // Needed because the blocked setCurrentIndex did not trigger it.
    HWProfileSelectionChange();
    return;
  }
}

void Esp32HWProfileGroup::ApplySelectedHWProfileClick() {
  const QString path = SelectedHWProfilePath();
  if (path.isEmpty()) {
    GetPrompter().message(MessageKind::Warning, Caption(), QStringLiteral("Select a hardware profile first."));
    return;
  }
  if (!ApplyHWProfileFile(path)) return;
  // The name reported is the list entry's text, not the file name.
  if (hooks_.nameChosen) hooks_.nameChosen(controls_.CbHWProfiles->currentText());
  log_(QStringLiteral("Selected hardware profile applied: ") + QFileInfo(path).fileName(), Esp32Colors::Success,
       true);
}

void Esp32HWProfileGroup::btImportProfileClick() {
  EnsureFolder();
  // An empty path means the dialog was cancelled.
  const QString path = GetPrompter().openFile(QStringLiteral("Import HW profile"), folder_,
                                              QStringLiteral("Zorv Hardware Profile (*.zhp);;All Files (*)"));
  if (path.isEmpty()) return;
  if (!ApplyHWProfileFile(path)) return;
  // The name is the file name up to its last dot, e.g. "board.v2.zhp" gives "board.v2". The list
  // is not rescanned, so a file outside the folder matches no entry and the selection stays.
  if (hooks_.nameChosen) hooks_.nameChosen(QFileInfo(path).completeBaseName());
  SelectHWProfileByPath(path);
}

void Esp32HWProfileGroup::btExportProfileClick() {
  EnsureFolder();
  QString path = GetPrompter().saveFile(QStringLiteral("Save HW Profile"), folder_,
                                        QStringLiteral("Zorv Hardware Profile (*.zhp)"));
  if (path.isEmpty()) return;
  // "mine" becomes "mine.zhp"; "MINE.ZHP" is kept as it is, because the check ignores case.
  if (!path.endsWith(QLatin1String(".zhp"), Qt::CaseInsensitive)) path += QLatin1String(".zhp");
  const QString error = WriteHWProfileFile(settings_, path);
  // This hook runs before the error check, so it runs whether or not the write succeeded.
  if (hooks_.settingsCommitted) hooks_.settingsCommitted();
  if (!error.isEmpty()) {
    ShowError(QLatin1String(kWriteError) + error);
    return;
  }
  log_(QStringLiteral("Hardware profile exported to: ") + QFileInfo(path).fileName(), Esp32Colors::Success, true);
  // Rescan first so the new file has an entry, then select it.
  ReloadHWProfileList();
  SelectHWProfileByPath(path);
}

void Esp32HWProfileGroup::Guarded(const QString& prefix, const std::function<void()>& body) {
  // RunGuarded runs the body, with ErrorBoxReport using the window caption and this prefix.
  RunGuarded(body, ErrorBoxReport(Caption(), prefix));
}

void Esp32HWProfileGroup::ShowError(const QString& text) const {
  GetPrompter().message(MessageKind::Error, Caption(), text);
}
