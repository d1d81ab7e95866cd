// The instruments panel of a music tab: the grid, Add / Dup / Del / Edit, the
// keyboard's instrument list and the Test column.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ide/music/core/music_text.h"
#include "ide/music/core/tracker/instrument_commands.h"
#include "ide/music/core/tracker/playback_texts.h"
#include "ide/music/core/tracker/tracker_cells.h"
#include "ide/music/core/tracker/tracker_history.h"
#include "ide/music/views/instrument_grid_view.h"
#include "ide/music/views/music_editor_form.h"
#include "ide/music/views/tracker_grid_view.h"
#include "ide/music/views/tracker_models.h"
#include "ide/shell/core/prompter.h"

namespace {

const char* const kEditHint = "Edit the selected instrument visually";
const char* const kEditMissingHint = "The instrument editor is not in this build";

}  // namespace

QWidget* TFormMusicEditor::buildInstrumentsPanel(TMusicEditorTabData& tab) {
  auto* panel = new QWidget(tab.Sheet);
  panel->setObjectName(QStringLiteral("InstrumentsPanel"));
  panel->setFixedHeight(200);
  panel->setStyleSheet(QStringLiteral("QWidget#InstrumentsPanel { background: #1F2A38; }"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(6, 0, 6, 6);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("INSTRUMENTS"), panel);
  title->setFixedHeight(30);
  title->setStyleSheet(QStringLiteral("color: #FFCC66; font-family: 'DejaVu Sans'; font-size: 9pt; font-weight: bold;"));
  bar->addWidget(title);
  bar->addStretch(1);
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
    connect(button, &QPushButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }, guardReport_); });
    bar->addWidget(button);
  }
  layout->addLayout(bar);
  tab.InstrumentModel = new TInstrumentGridModel(tab.Tab, panel);
  tab.InstrumentGrid = new TInstrumentGridView(tab.Tab, *tab.InstrumentModel, panel);
  tab.InstrumentGrid->setObjectName(QStringLiteral("InstrumentGrid"));
  layout->addWidget(tab.InstrumentGrid, 1);

  TMusicEditorTabData* raw = &tab;
  tab.InstrumentGrid->OnTestClick = [this, raw](int gridRow) {
    RunGuarded([this, raw, gridRow] {
      if (raw != ActiveTabData()) return;
      const auto& rows = raw->Tab.Model.Instruments;
      const size_t index = static_cast<size_t>(gridRow - kInstrumentHeaderRows);
      const int32_t id = index < rows.size() ? InstrumentRowId(rows[index]).value_or(-1) : -1;
      PreviewInstrument(raw, id, -1, false);
    }, guardReport_);
  };
  connect(tab.InstrumentModel, &TInstrumentGridModel::instrumentsChanged, this, [this, raw] {
    RunGuarded([this, raw] {
      updateTabCaption(*raw);
      UpdateSaveButton();
      RefreshKeyboardInstruments(*raw);
      raw->InstrumentGrid->viewport()->update();
    }, guardReport_);
  });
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
  if (row < kInstrumentHeaderRows) return std::nullopt;
  return row;
}

void TFormMusicEditor::afterInstrumentCommand(TMusicEditorTabData& tab, std::optional<int> cursorRow) {
  tab.InstrumentModel->reload();
  if (cursorRow) tab.InstrumentGrid->SetCurrentGridRow(*cursorRow, icName);
  tab.InstrumentGrid->viewport()->update();
  updateTabCaption(tab);
  UpdateSaveButton();
  RefreshKeyboardInstruments(tab);
}

void TFormMusicEditor::AddInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const TInstrumentCommandResult result = ::AddInstrument(tab->Tab);
  afterInstrumentCommand(*tab, result.CursorRow);
  SetStatusText(QString::fromStdString(result.Status));
}

void TFormMusicEditor::DuplicateInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const TInstrumentCommandResult result = ::DuplicateInstrument(tab->Tab, selectedInstrumentRow(*tab));
  if (result.Changed) afterInstrumentCommand(*tab, result.CursorRow);
  SetStatusText(QString::fromStdString(result.Status));
}

void TFormMusicEditor::DeleteInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const std::optional<int> row = selectedInstrumentRow(*tab);
  const TInstrumentDeletePlan plan = PlanInstrumentDelete(tab->Tab.Model, row);
  switch (plan.Step) {
    case TInstrumentDeleteStep::NoSelection:
      SetStatusText(QString::fromStdString(plan.Text));
      return;
    case TInstrumentDeleteStep::LastOne:
      GetPrompter().message(MessageKind::Information, QString::fromStdString(plan.Caption), QString::fromStdString(plan.Text));
      return;
    case TInstrumentDeleteStep::Confirm:
      if (!GetPrompter().confirm(QString::fromStdString(plan.Caption), QString::fromStdString(plan.Text))) return;
      break;
    case TInstrumentDeleteStep::Delete:
      break;
  }
  const TInstrumentCommandResult result = DeleteInstrumentRow(tab->Tab, *row);
  afterInstrumentCommand(*tab, result.CursorRow);
  ValidateAll(*tab);
  SetStatusText(QString::fromStdString(result.Status));
}

void TFormMusicEditor::EditInstrument() {
  TMusicEditorTabData* tab = ActiveTabData();
  if (tab == nullptr) return;
  const std::optional<int> row = selectedInstrumentRow(*tab);
  if (!row || *row - kInstrumentHeaderRows >= static_cast<int>(tab->Tab.Model.Instruments.size())) {
    SetStatusText(QStringLiteral("Select an instrument to edit"));
    return;
  }
  if (!instrumentDialog_) return;
  const TInstrumentRowTexts& texts = tab->Tab.Model.Instruments[static_cast<size_t>(*row - kInstrumentHeaderRows)];
  const QString idText = QString::fromStdString(std::string(TrimText(texts[icId])));
  TSongInstrumentSpec record = ReadInstrumentRow(*tab, *row);
  QString name = QString::fromStdString(std::string(TrimText(texts[icName])));
  if (name.isEmpty()) name = QStringLiteral("Instrument ") + idText;
  const int32_t nodeId = tab->NodeId;
  const bool accepted = instrumentDialog_(
      this, record, name, [this](const TSongInstrumentSpec& edited, int note) { RunGuarded([&] { DialogPreviewNote(edited, note); }, guardReport_); },
      [this] { RunGuarded([this] { DialogStopPreview(); }, guardReport_); });
  transport_.DialogClosed();
  // The tab may have gone while the dialog was open.
  tab = TabOfNode(nodeId);
  if (!accepted || tab == nullptr) return;
  WriteInstrumentRow(*tab, *row, record, name);
  tab->InstrumentGrid->viewport()->update();
  MarkModified(*tab);
  afterInstrumentCommand(*tab, std::nullopt);
  SetStatusText(QStringLiteral("Edited instrument ") + idText);
}

TSongInstrumentSpec TFormMusicEditor::ReadInstrumentRow(const TMusicEditorTabData& tab, int gridRow) const {
  return ::ReadInstrumentRow(tab.Tab.Model, gridRow);
}

void TFormMusicEditor::WriteInstrumentRow(TMusicEditorTabData& tab, int gridRow, const TSongInstrumentSpec& record,
                                          const QString& name) {
  ::WriteInstrumentRow(tab.Tab.Model, gridRow, record, name.toStdString());
  tab.InstrumentModel->reload();
}

void TFormMusicEditor::RefreshKeyboardInstruments(TMusicEditorTabData& tab) {
  const std::optional<int32_t> remembered = KeyboardInstrumentId(tab);
  QComboBox* combo = tab.KeyboardInstrumentCombo;
  const QSignalBlocker blocker(combo);
  combo->clear();
  tab.KeyboardInstrumentIds.clear();
  int selected = -1;
  for (const TKeyboardInstrument& item : KeyboardInstruments(tab.Tab.Model)) {
    if (remembered && item.Id == *remembered && selected < 0) selected = combo->count();
    combo->addItem(QString::fromStdString(item.Label));
    tab.KeyboardInstrumentIds.push_back(item.Id);
  }
  combo->setEnabled(combo->count() > 0);
  combo->setCurrentIndex(selected >= 0 ? selected : combo->count() > 0 ? 0 : -1);
}

void TFormMusicEditor::RefreshKeyboardInstruments() {
  if (TMusicEditorTabData* tab = ActiveTabData()) RefreshKeyboardInstruments(*tab);
}

std::optional<int32_t> TFormMusicEditor::KeyboardInstrumentId(const TMusicEditorTabData& tab) const {
  const int index = tab.KeyboardInstrumentCombo->currentIndex();
  if (index < 0 || index >= static_cast<int>(tab.KeyboardInstrumentIds.size())) return std::nullopt;
  const int32_t id = tab.KeyboardInstrumentIds[static_cast<size_t>(index)];
  if (id < 0) return std::nullopt;
  return id;
}
