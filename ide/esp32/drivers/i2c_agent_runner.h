// Running the I2C agent: a Python script started in a child process of its
// own process group, spoken to over its standard input and output
// (i2c_agent_protocol.h).
//
// The agent is taken only from the PathI2CAgent setting (a relative path is
// relative to the IDE's folder) or, when that is empty, from the installation
// (<ide>/Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py), never from the
// current folder; it runs with the configured interpreter (PathPython). Its
// working folder is the script's folder, its standard error goes into its
// standard output, and its environment is the IDE's plus PYTHONUNBUFFERED=1
// and LOCALAPPDATA = the folder that holds the IDE's configuration folder, so
// that it finds <LOCALAPPDATA>/ZorvIDE/Agents/zorv-agents.json.
//
// RunI2CAgent blocks its caller: the new-driver dialog calls it on a worker
// thread (a QThread) and forwards progress to the GUI thread; the progress
// callback runs on the calling thread. It ends the agent's whole process group
// in every case, and the agent runs below zorv-tool-reaper (tool_reaper.h),
// which ends what left the group too; it reads at most kI2CAgentOutputLimit
// bytes, and waits until a deadline on a steady clock.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

#include "ide/esp32/drivers/i2c_agent_protocol.h"

class TProjectManager;

struct TZorvI2CAgentLaunch {
  QString Executable;
  QStringList Parameters;
  QString WorkingFolder;
  QString CommandLine;  // shown to the user
};

// Where the agent and its interpreter are taken from.
struct TI2CAgentSettings {
  QString IdeFolder;     // the folder of the IDE's executable
  QString AgentScript;   // PathI2CAgent; empty: the installed agent
  QString Python;        // PathPython (GetEmbeddedPythonPath)
  QString ConfigFolder;  // the IDE's configuration folder
};

// The settings the project model holds now (read them on the GUI thread).
TI2CAgentSettings I2CAgentSettingsOf(const TProjectManager& model);
// <ideFolder>/Agents/zorv-i2c-agent/src/zorv_i2c_agent_main.py: the agent
// taken when PathI2CAgent is empty.
QString InstalledI2CAgentPath(const QString& ideFolder);

inline constexpr int kI2CAgentTimeoutMs = 600000;
inline constexpr int64_t kI2CAgentOutputLimit = 8 * 1024 * 1024;

using TI2CAgentProgress = std::function<void(const QString& text)>;

// False with the agent_not_found message when the script does not exist.
bool ResolveI2CAgentLaunch(const TI2CAgentSettings& settings, TZorvI2CAgentLaunch& launch, QString& error);

// Runs the agent on the request: true when a reply was read and its ok is
// true. Otherwise the response's ErrorCode and ErrorMessage tell why (the
// agent's own, or agent_not_found, agent_timeout (the agent still ran at the
// deadline without a reply, or its reply was not read by then; the message
// ends with the last progress line, when there was one), agent_exited (the
// agent ended with no output: its exit code), agent_output_error (it ended
// with output but no reply), agent_process_error). Setting *cancel (from any thread) ends the agent
// within a tenth of a second: agent_process_error "Cancelled.".
bool RunI2CAgent(const TI2CAgentSettings& settings, const TZorvI2CAgentRequest& request,
                 TZorvI2CAgentResponse& response, int timeoutMs, const TI2CAgentProgress& progress,
                 const std::atomic<bool>* cancel = nullptr);
