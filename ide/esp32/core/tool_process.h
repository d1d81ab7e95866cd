// One run of an external program of the ESP32 tools (esptool through the
// Python interpreter, the partition generator, the LittleFS image builder).
//
// Start rules: an argument vector, no shell; the child leads its own process
// group and starts in ToolRunFolder(), an empty folder of the IDE's own, so
// that nothing in the folder the IDE was started from (an esptool.py, say)
// is run in place of the tool. esptool gets exactly PYTHONUNBUFFERED=1 as its
// environment; other programs get the IDE's.
//
// Both pipes are read as they fill. A run ends when the child has ended, when
// it reaches its time limit or when it is cancelled; whatever is left of its
// process group is then killed. The child runs below zorv-tool-reaper
// (tool_reaper.h), which also ends what left the group (setsid, a double
// fork), so nothing the tool started outlives its run.
//
// Files of the project reach a tool through the folders the caller checked
// and holds open for the whole run (project_folders.h): the command names
// them through the holder's own descriptor, /proc/<pid>/fd/<n>/<name> with
// the holder's pid. Every process of the run can open that path (the tool,
// and what it starts in turn, also after closing the descriptors it was
// given, as a wrapper that runs the real program does), as long as it runs
// as the same user and the holder holds the folder. Whatever takes the
// folder's path meanwhile (a link put there by someone else), the tool reads
// and writes the folder that was checked. The tools inherit none of those
// descriptors. The log keeps the real paths.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

// Time limits per kind of run.
inline constexpr int kEsptoolWriteTimeLimitMs = 15 * 60 * 1000;
inline constexpr int kChipReadTimeLimitMs = 60 * 1000;
inline constexpr int kImageToolTimeLimitMs = 2 * 60 * 1000;

struct ToolCommand {
  QString name;     // what messages call the tool: "esptool", a program's file name
  QString program;  // the executable
  QStringList arguments;
  bool pythonEnvironment = false;  // exactly PYTHONUNBUFFERED=1, else the IDE's environment
  bool ownerOnlyFiles = false;     // umask 077: what it writes is built from secrets
  int timeLimitMs = kImageToolTimeLimitMs;
};

// A folder this process holds by descriptor, as every process of a tool's
// run names it: /proc/<pid>/fd/<n>, the pid this process has in /proc.
QString HeldFolderPath(int descriptor);
// A file in that folder: /proc/<pid>/fd/<n>/<name>.
QString HeldFilePath(int descriptor, const QString& name);

// python -u -m esptool <arguments>.
ToolCommand EsptoolCommand(const QString& python, const QStringList& arguments, int timeLimitMs);
// program <arguments>, named by the program's file name.
ToolCommand ProgramCommand(const QString& program, const QStringList& arguments, int timeLimitMs);

// <IDE data folder>/run: where every tool starts.
QString ToolRunFolder();

struct ToolRunResult {
  enum class Status { Exited, NotStarted, Cancelled, TimedOut };
  Status status = Status::NotStarted;
  int exitCode = -1;  // Exited: the exit code, -1 when the child died of a signal
  QString error;      // NotStarted: why

  bool Succeeded() const { return status == Status::Exited && exitCode == 0; }
};

// "Error: " + name + " did not finish within N s."
QString ToolTimeLimitMessage(const ToolCommand& command);

class ToolProcess : public QObject {
  Q_OBJECT

 public:
  enum class Channel { Output, Error };
  using OutputHandler = std::function<void(Channel channel, const QByteArray& bytes)>;

  explicit ToolProcess(QObject* parent = nullptr);
  ~ToolProcess() override;

  // Receives the bytes as they arrive, standard output before standard error
  // when both have some. Called from Run's event loop.
  void SetOutputHandler(OutputHandler handler) { handler_ = std::move(handler); }

  // Starts the command and returns when the run has ended; the caller's
  // event loop keeps running meanwhile (a local loop). A second call while a
  // run is going on returns NotStarted at once.
  ToolRunResult Run(const ToolCommand& command);
  // Ends the running tool's process group; Run then returns Cancelled.
  void Cancel();
  bool IsRunning() const { return running_; }
  // The running child's process group (0 when none).
  qint64 ProcessGroup() const { return group_; }

 signals:
  void Ended();

 private:
  void Drain();
  void Stop(ToolRunResult::Status status);
  void Finish();

  QProcess* process_ = nullptr;
  QTimer* limit_;
  OutputHandler handler_;
  ToolRunResult result_;
  qint64 group_ = 0;
  bool running_ = false;
  bool draining_ = false;
  bool exited_ = false;
  bool ended_ = false;
};
