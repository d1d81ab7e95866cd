// The IDE's debugging runs: it starts the VM through the debugger link, keeps
// the breakpoints and sends them when the VM is ready, sends continue and step
// commands, builds the watch window's variable and page requests, and hands
// every event of the VM to its owner on the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "ide/shell/core/debug/debugger_comm.h"

class TSymbolNode;

struct TBreakpoint {
  QString FileName;  // as the code editor gives it; compared exactly
  int32_t Line = 0;
  bool Enabled = true;
};

class TDebugManager : public QObject {
  Q_OBJECT

 public:
  explicit TDebugManager(QObject* parent = nullptr);
  ~TDebugManager() override;

  // Receives every event after the manager's own handling (main thread).
  std::function<void(int code, const QString& data)> OnEvent;
  // Turns a breakpoint's file name into the path the VM matches (the
  // project-relative path); unset: sent as it is.
  std::function<QString(const QString& fileName)> BreakpointPath;

  // Starts a debugging run of programPath; done(true) once the VM connected
  // (Active is then set). Refused (done(false) at once) while a run is active
  // or starting.
  void StartDebugging(const QString& vmPath, const QString& programPath, std::function<void(bool)> done);
  bool StopDebugging();
  bool Continue();
  bool StepOver();
  bool StepInto();

  bool AddBreakpoint(const QString& fileName, int32_t line);
  bool RemoveBreakpoint(const QString& fileName, int32_t line);
  bool HasBreakpoint(const QString& fileName, int32_t line) const;
  void SyncBreakpoints();

  // Variable (command 7) and page (command 8) requests. A request id of -1
  // sends none. The path variants take a path built by the caller.
  bool RequestVariable(const QString& expression, const TSymbolNode* tree, int requestId);
  bool RequestVariableWithPath(const QString& expression, nlohmann::ordered_json path, int requestId);
  bool RequestPage(const QString& expression, const TSymbolNode* tree, int page, int pageSize, int requestId);
  bool RequestPageWithPath(const QString& expression, nlohmann::ordered_json path, int page, int pageSize, int requestId);

  // The manager's own handling of an event, then OnEvent.
  void HandleEvent(int code, const QString& data);

  // The pause between the ended event and leaving the active state.
  void setEndedPauseMs(int milliseconds) { endedPauseMs_ = milliseconds; }

  bool Active = false;
  QString CurrentFile;
  int32_t CurrentLine = 0;
  std::vector<TBreakpoint> Breakpoints;
  TDebuggerComm Comm;

 private:
  bool sendBreakpoint(uint8_t code, const TBreakpoint& breakpoint);
  bool sendRequest(uint8_t code, const nlohmann::ordered_json& request);

  QTimer endedTimer_;
  int endedPauseMs_ = 500;
  bool ended_ = false;
};
