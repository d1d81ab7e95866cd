// Starting the ESP32 tools' external programs (esptool, the partition
// generator, the image builder, the I2C agent) so that nothing they start
// outlives their run.
//
// Each program runs below zorv-tool-reaper (ide/esp32/tool/reaper), a child
// subreaper that keeps the program's whole tree below it, also the processes
// that call setsid() or fork twice, and ends that tree when the program ends
// or when the reaper is told to end (SIGTERM to the run's process group, as
// KillProcessGroup sends). The reaper leads the run's process group, as the
// program did before. What it cannot end: a process started outside the tree
// at the program's request, a set-user-ID process, and the tree of a reaper
// killed with SIGKILL before it could end it.
//
// When zorv-tool-reaper is not beside the running program, the program is
// started directly in its own process group, and only that group is ended.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// <folder of the running program>/zorv-tool-reaper; empty when it is not there.
QString ToolReaperPath();

// The absolute path of program: as it is when it holds a '/', else found on
// the IDE's search path. False with the reason ("No such file or directory",
// "Permission denied") when it is not an executable file.
bool ResolveToolProgram(const QString& program, QString& path, QString& error);

// Starts program with its arguments (no shell) as the leader of a new
// process group that gets SIGTERM when the IDE dies first, as
// StartInOwnProcessGroup does, below the reaper when there is one. The
// caller has set the working folder, environment and channels. False with
// the reason when the program cannot be run (nothing is started then).
// With ownerOnlyFiles the program's files are its owner's alone from their
// creation (umask 077). The checked folders are not passed on as
// descriptors: the program reaches them by their held paths
// (tool_process.h: HeldFilePath).
bool StartToolProcess(QProcess& process, const QString& program, const QStringList& arguments, QString& error,
                      bool ownerOnlyFiles = false);
