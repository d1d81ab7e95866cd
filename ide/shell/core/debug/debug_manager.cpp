/*
 * Runs one debugging session over TDebuggerComm. Each link event passes through HandleEvent, which
 * tracks the stop position, sends the breakpoints on the ready event, starts the ended pause and
 * then forwards the event to OnEvent. The start callback sets Active; StopDebugging or the ended
 * timer clears it. Breakpoints are kept in a vector and sent only while Active. Commands and watch
 * requests go out as compact JSON payloads.
 */
#include "ide/shell/core/debug/debug_manager.h"

using nlohmann::ordered_json;

TDebugManager::TDebugManager(QObject* parent) : QObject(parent) {
  // Every decoded frame and every ended event the link makes up itself go through HandleEvent
  // before the owner sees them.
  Comm.OnEvent = [this](int code, const QString& data) { HandleEvent(code, data); };
  endedTimer_.setSingleShot(true);
  // Active stays set during the pause after the ended event and is cleared only when this
  // single-shot timer fires.
  connect(&endedTimer_, &QTimer::timeout, this, [this] { Active = false; });
}

TDebugManager::~TDebugManager() {
  // Active also covers the pause after the ended event, so destroying the manager then still stops
  // the link.
  if (Active) StopDebugging();
}

void TDebugManager::StartDebugging(const QString& vmPath, const QString& programPath, std::function<void(bool)> done) {
  // Comm.Starting covers the time between the start request and the VM's connection, when Active
  // is not yet set.
  if (Active || Comm.Starting()) {
    done(false);
    return;
  }
  Comm.StartAndConnect(vmPath, programPath, [this, done = std::move(done)](bool connected) {
    if (connected) {
      Active = true;
      // Clearing ended_ lets this run's events through again, and the last run's stop position is
      // cleared.
      ended_ = false;
      CurrentFile.clear();
      CurrentLine = 0;
    }
    done(connected);
  });
}

bool TDebugManager::StopDebugging() {
  if (!Active) return false;
  Active = false;
  // A pending ended pause is cancelled so it cannot fire later and clear Active for a new run.
  endedTimer_.stop();
  Comm.Stop();
  return true;
}

bool TDebugManager::Continue() { return Active && Comm.SendCommand(CMD_CONTINUE); }

bool TDebugManager::StepOver() { return Active && Comm.SendCommand(CMD_STEP_OVER); }

bool TDebugManager::StepInto() { return Active && Comm.SendCommand(CMD_STEP_INTO); }

bool TDebugManager::sendBreakpoint(uint8_t code, const TBreakpoint& breakpoint) {
  QString file = BreakpointPath ? BreakpointPath(breakpoint.FileName) : breakpoint.FileName;
  ordered_json request = {{"file", file.toStdString()}, {"line", breakpoint.Line}};
  return Comm.SendCommand(code, QByteArray::fromStdString(request.dump()));
}

bool TDebugManager::HasBreakpoint(const QString& fileName, int32_t line) const {
  // The file string and the line must both match exactly, so one file written two ways gives two
  // breakpoints.
  for (const TBreakpoint& breakpoint : Breakpoints) {
    if (breakpoint.FileName == fileName && breakpoint.Line == line) return true;
  }
  return false;
}

bool TDebugManager::AddBreakpoint(const QString& fileName, int32_t line) {
  if (HasBreakpoint(fileName, line)) return false;
  Breakpoints.push_back(TBreakpoint{fileName, line, true});
  // While inactive, the breakpoint is only stored and is sent later by SyncBreakpoints on the
  // ready event.
  if (Active) sendBreakpoint(CMD_SET_BREAKPOINT, Breakpoints.back());
  return true;
}

bool TDebugManager::RemoveBreakpoint(const QString& fileName, int32_t line) {
  for (auto entry = Breakpoints.rbegin(); entry != Breakpoints.rend(); ++entry) {
    if (entry->FileName == fileName && entry->Line == line) {
      // Copied before the erase, which invalidates the entry. std::next(entry).base() is the
      // forward iterator to the same element.
      TBreakpoint removed = *entry;
      Breakpoints.erase(std::next(entry).base());
      if (Active) sendBreakpoint(CMD_REMOVE_BREAKPOINT, removed);
      return true;
    }
  }
  return false;
}

void TDebugManager::SyncBreakpoints() {
  if (!Active) return;
  for (const TBreakpoint& breakpoint : Breakpoints) {
    // Disabled breakpoints are skipped, and only set commands are sent.
    if (breakpoint.Enabled) sendBreakpoint(CMD_SET_BREAKPOINT, breakpoint);
  }
}

bool TDebugManager::sendRequest(uint8_t code, const ordered_json& request) {
  return Comm.SendCommand(code, QByteArray::fromStdString(request.dump()));
}

bool TDebugManager::RequestVariableWithPath(const QString& expression, ordered_json path, int requestId) {
  // Active alone is not enough: the link must still be connected, and the path must be a non-empty
  // JSON array.
  if (!Active || !Comm.Connected() || !path.is_array() || path.empty()) return false;
  ordered_json request = {{"expression", expression.toStdString()}, {"path", std::move(path)}};
  // For example, requestId 5 adds "request_id":5 after expression and path, while -1 leaves the
  // key out.
  if (requestId != -1) request["request_id"] = requestId;
  return sendRequest(CMD_GET_VARIABLE, request);
}

bool TDebugManager::RequestPageWithPath(const QString& expression, ordered_json path, int page, int pageSize,
                                        int requestId) {
  if (!Active || !Comm.Connected() || !path.is_array() || path.empty()) return false;
  ordered_json request = {
      {"expression", expression.toStdString()}, {"path", std::move(path)}, {"page", page}, {"size", pageSize}};
  if (requestId != -1) request["request_id"] = requestId;
  return sendRequest(CMD_GET_VARIABLE_PAGE, request);
}

void TDebugManager::HandleEvent(int code, const QString& data) {
  // After the ended event the run is over: the link's own farewell (its
  // synthesised ended event) is not a second end.
  if (ended_) return;
  switch (code) {
    case EVT_STOPPED:
    case EVT_BREAKPOINT_HIT:
    case EVT_STEP_COMPLETE:
    case EVT_POSITION: {
      // Empty data keeps the previous position, but the event is still forwarded.
      if (data.isEmpty()) break;
      const ordered_json stop = DebugPayloadJson(data);
      // Data that is not an object fails the event: nobody hears of it.
      if (!stop.is_object()) return;
      auto file = stop.find("file");
      CurrentFile = file != stop.end() && file->is_string() ? QString::fromStdString(file->get<std::string>()) : QString();
      auto line = stop.find("line");
      CurrentLine = line != stop.end() && line->is_number_integer() ? static_cast<int32_t>(line->get<int64_t>()) : 0;
      break;
    }
    case EVT_TERMINATED:
      ended_ = true;
      // The event is forwarded now; Active is cleared only after the pause.
      endedTimer_.start(endedPauseMs_);
      break;
    case EVT_READY:
      // The breakpoints are sent before the continue command, so they are set before the program
      // moves on.
      SyncBreakpoints();
      Comm.SendCommand(CMD_CONTINUE);
      break;
    case EVT_VARIABLE_VALUE: {
      // A variable value that is not JSON is dropped unforwarded; any JSON passes, objects or not.
      if (DebugPayloadJson(data).is_null()) return;
      break;
    }
    default:
      break;
  }
  // Only codes 0 to 8 reach the owner. A code such as 9 still gets the handling above but is not
  // forwarded.
  if (code < 0 || code > 8) return;
  if (OnEvent) OnEvent(code, data);
}
