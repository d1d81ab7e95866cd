// Child programs (the compiler, the VM) run as leaders of their own process
// group, so that stopping one ends everything it started.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts program with its argument vector (no shell) as the leader of a new
// process group. The child also gets SIGTERM when the IDE dies first. With
// ownerOnlyFiles it runs with the umask 077, so every file it creates is its
// owner's alone from the first byte.
void StartInOwnProcessGroup(QProcess& process, const QString& program, const QStringList& arguments,
                            bool ownerOnlyFiles = false);

// Number of live (not zombie) processes in the group.
int LiveProcessGroupMembers(qint64 groupId);

// Ends every process of the group: SIGTERM, up to graceMs for them to go,
// then SIGKILL. Returns true when no live member is left.
bool KillProcessGroup(qint64 groupId, int graceMs = 500);
