/*
 * Deletes an instrument row as its plan directs: with no selection the plan's text becomes the
 * status, the last instrument is refused in a message box, and an instrument in use needs the
 * user's confirmation first.
 */
#include "ide/music/editor_core/instrument_panel.h"

#include <QString>

#include "ide/shell/core/prompter.h"

TInstrumentCommandResult DeleteInstrumentAsking(TTrackerTab& tab, std::optional<int> gridRow) {
  const TInstrumentDeletePlan plan = PlanInstrumentDelete(tab.Model, gridRow);
  const QString caption = QString::fromStdString(plan.Caption);
  const QString text = QString::fromStdString(plan.Text);
  switch (plan.Step) {
    case TInstrumentDeleteStep::NoSelection:
      return {plan.Text, std::nullopt, false};
    case TInstrumentDeleteStep::LastOne:
      GetPrompter().message(MessageKind::Information, caption, text);
      return {};
    case TInstrumentDeleteStep::Confirm:
      // Answering No leaves the instrument and returns an empty status.
      if (!GetPrompter().confirm(caption, text)) return {};
      break;
    case TInstrumentDeleteStep::Delete:
      break;
  }
  return DeleteInstrumentRow(tab, *gridRow);
}
