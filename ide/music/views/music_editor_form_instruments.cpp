// The instruments panel of a music tab: the grid, Add / Dup / Del / Edit, the
// keyboard's instrument list and the Test column.
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/editor_core/instrument_panel.h"
#include "ide/music/views/instrument_grid_view.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/tracker_models.h"

namespace {

// The Edit button's tooltip: the first while an instrument dialog is set, the second while none
// is; both the panel builder and SetInstrumentDialog choose between them.
const char* const kEditHint = "Edit the selected instrument visually";
const char* const kEditMissingHint = "The instrument editor is not in this build";

}  // namespace

// Builds one tab's panel and stores its model and grid in the tab; the handlers below keep the
// tab's address, which stays put because tabs_ holds each tab through a unique_ptr.
QWidget* TFormMusicEditor::buildInstrumentsPanel(TMusicEditorTabData& tab, QWidget* parent) {
  // Under the side panel's "INSTRUMENTS" title: the four buttons, then the
  // grid, as high as its rows (the panel scrolls).
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("InstrumentsPanel"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(4);
  auto* bar = new QHBoxLayout();
  bar->setSpacing(4);
  // One row of the button table: object name, caption, tooltip and the member to run; the table's
  // order is the bar's order, Del first and Edit last.
  struct PanelButton {
    const char* name;
    const char* caption;
    const char* hint;
    void (TFormMusicEditor::*handler)();
  };
  const PanelButton buttons[] = {
      {"btnDeleteInstrument", "Del", "Delete selected instrument", &TFormMusicEditor::DeleteInstrument},
      {"btnDuplicateInstrument", "Dup", "Duplicate selected instrument", &TFormMusicEditor::DuplicateInstrument},
      {"btnAddInstrument", "Add", "Add a new instrument", &TFormMusicEditor::AddInstrument},
      {"btnEditInstrument", "Edit", kEditHint, &TFormMusicEditor::EditInstrument},
  };
  for (const PanelButton& spec : buttons) {
    auto* button = new QPushButton(QLatin1String(spec.caption), panel);
    button->setObjectName(QLatin1String(spec.name));
    button->setToolTip(QLatin1String(spec.hint));
    button->setFixedWidth(52);
    auto handler = spec.handler;
    // Each click runs through RunGuarded, so a handler's exception ends in guardReport_ instead of
    // leaving the slot.
    connect(button, &QPushButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }, guardReport_); });
    bar->addWidget(button);
  }
  bar->addStretch(1);
  layout->addLayout(bar);
  // Model and view both work on the tab's tracker state; FitHeightToRows makes the grid as high as
  // its rows, so the side panel scrolls, not the grid.
  tab.InstrumentModel = new TInstrumentGridModel(tab.Tab, panel);
  tab.InstrumentGrid = new TInstrumentGridView(tab.Tab, *tab.InstrumentModel, panel);
  tab.InstrumentGrid->setObjectName(QStringLiteral("InstrumentGrid"));
  tab.InstrumentGrid->FitHeightToRows();
  layout->addWidget(tab.InstrumentGrid);

  TMusicEditorTabData* raw = &tab;
  tab.InstrumentGrid->OnTestClick = [this, raw](int gridRow) {
    RunGuarded([this, raw, gridRow] {
      // Only the active tab's Test column plays; note -1 asks for the instrument's default note,
      // and false leaves the preview unbound to the tab.
      if (raw == ActiveTabData()) PreviewInstrument(raw, InstrumentIdAtRow(raw->Tab.Model, gridRow), -1, false);
    }, guardReport_);
  };
  // Edits made in the grid itself report here, and the caption, Save button and keyboard list
  // follow them as afterInstrumentCommand does for the buttons.
  connect(tab.InstrumentModel, &TInstrumentGridModel::instrumentsChanged, this, [this, raw] {
    RunGuarded([this, raw] {
      updateTabCaption(*raw);
      UpdateSaveButton();
      RefreshKeyboardInstruments(*raw);
      raw->InstrumentGrid->viewport()->update();
    }, guardReport_);
  });
  // Found by the object name from the table; SetInstrumentDialog covers panels built before it,
  // this covers panels built after.
  QPushButton* edit = panel->findChild<QPushButton*>(QStringLiteral("btnEditInstrument"));
  edit->setEnabled(static_cast<bool>(instrumentDialog_));
  edit->setToolTip(QLatin1String(instrumentDialog_ ? kEditHint : kEditMissingHint));
  return panel;
}

void TFormMusicEditor::SetInstrumentDialog(InstrumentDialog dialog) {
  instrumentDialog_ = std::move(dialog);
  for (QPushButton* edit : findChildren<QPushButton*>(QStringLiteral("btnEditInstrument"))) {
    edit->setEnabled(static_cast<bool>(instrumentDialog_));
    edit->setToolTip(QLatin1String(instrumentDialog_ ? kEditHint : kEditMissingHint));
  }
}

std::optional<int> TFormMusicEditor::selectedInstrumentRow(const TMusicEditorTabData& tab) const {
  const int row = tab.InstrumentGrid->CurrentGridRow();
  // A cursor on a header row counts as no selection, and the commands get nullopt.
  if (row < kInstrumentHeaderRows) return std::nullopt;
  return row;
}

void TFormMusicEditor::afterInstrumentCommand(TMusicEditorTabData& tab, const TInstrumentCommandResult& result) {
  // The grid reloads and repaints only after a change, but a status text shows either way, so a
  // refused command still reports.
  if (result.Changed) {
    tab.InstrumentModel->reload();
    if (result.CursorRow) tab.InstrumentGrid->SetCurrentGridRow(*result.CursorRow, icName);
    tab.InstrumentGrid->viewport()->update();
    updateTabCaption(tab);
    UpdateSaveButton();
    RefreshKeyboardInstruments(tab);
  }
  if (!result.Status.empty()) SetStatusText(QString::fromStdString(result.Status));
}

void TFormMusicEditor::AddInstrument() {
  // The :: picks the free tracker command of the same name, not this member.
  if (TMusicEditorTabData* tab = ActiveTabData()) afterInstrumentCommand(*tab, ::AddInstrument(tab->Tab));
}

void TFormMusicEditor::DuplicateInstrument() {
  if (TMusicEditorTabData* tab = ActiveTabData()) {
    afterInstrumentCommand(*tab, ::DuplicateInstrument(tab->Tab, selectedInstrumentRow(*tab)));
  }
}

void TFormMusicEditor::DeleteInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const TInstrumentCommandResult result = DeleteInstrumentAsking(tab->Tab, selectedInstrumentRow(*tab));
  afterInstrumentCommand(*tab, result);
  // Of the three buttons only Delete revalidates after a change, so the cell errors follow the
  // removal.
  if (result.Changed) ValidateAll(*tab);
}

void TFormMusicEditor::EditInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const std::optional<int> row = selectedInstrumentRow(*tab);
  std::optional<TInstrumentEdit> edit = BeginInstrumentEdit(tab->Tab.Model, row);
  if (!edit) {
    SetStatusText(QLatin1String(kSelectInstrumentToEdit));
    return;
  }
  if (!instrumentDialog_) return;
  QString name = QString::fromStdString(edit->Name);
  // The node id, not the pointer, is kept for the lookup after the dialog returns.
  const int32_t nodeId = tab->NodeId;
  const bool accepted = instrumentDialog_(
      this, edit->Record, name, [this](const TSongInstrumentSpec& edited, int note) { RunGuarded([&] { DialogPreviewNote(edited, note); }, guardReport_); },
      [this] { RunGuarded([this] { DialogStopPreview(); }, guardReport_); });
  // Called whatever the dialog's result and before the tab is looked up, so the transport hears of
  // the close even on Cancel or when the tab has gone.
  transport_.DialogClosed();
  // The tab may have gone while the dialog was open.
  tab = TabOfNode(nodeId);
  if (!accepted || tab == nullptr) return;
  // The edited name goes back into the edit record before FinishInstrumentEdit writes it at the
  // row chosen before the dialog.
  edit->Name = name.toStdString();
  afterInstrumentCommand(*tab, FinishInstrumentEdit(tab->Tab, *row, *edit));
}

TSongInstrumentSpec TFormMusicEditor::ReadInstrumentRow(const TMusicEditorTabData& tab, int gridRow) const {
  return ::ReadInstrumentRow(tab.Tab.Model, gridRow);
}

void TFormMusicEditor::WriteInstrumentRow(TMusicEditorTabData& tab, int gridRow, const TSongInstrumentSpec& record,
                                          const QString& name) {
  ::WriteInstrumentRow(tab.Tab.Model, gridRow, record, name.toStdString());
  // Only the view reloads; no modified flag, caption or undo step is touched here.
  tab.InstrumentModel->reload();
}

void TFormMusicEditor::RefreshKeyboardInstruments(TMusicEditorTabData& tab) {
  // Refresh gets the id chosen before the rebuild and returns the index to select in the new list.
  const int chosen = tab.KeyboardInstruments.Refresh(tab.Tab.Model, KeyboardInstrumentId(tab));
  QComboBox* combo = tab.KeyboardInstrumentCombo;
  // The combo fires none of its change signals while it is cleared, refilled and given its index.
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (const TKeyboardInstrument& item : tab.KeyboardInstruments.Items) combo->addItem(QString::fromStdString(item.Label));
  combo->setEnabled(combo->count() > 0);
  combo->setCurrentIndex(chosen);
}

std::optional<int32_t> TFormMusicEditor::KeyboardInstrumentId(const TMusicEditorTabData& tab) const {
  // IdAt maps the combo's current index, -1 when the combo is empty, to an optional id.
  return tab.KeyboardInstruments.IdAt(tab.KeyboardInstrumentCombo->currentIndex());
}
