// Programs started by the IDE run in a process group of their own; stopping
// one kills everything it started.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <signal.h>

#include "ide/shell/core/process_group.h"

namespace {

// Reads /proc/<pid>/stat and returns false when it cannot be opened, which happens once the
// process is gone. The command name sits in parentheses and may itself hold ')' or spaces, so the
// last ')' is used and the state letter is taken two characters after it. For example, in "1234
// (sleep) S 1 …" the ')' is at index 11 and index 13 holds 'S', so the process counts as alive. A
// 'Z' (zombie: exited but not yet reaped) counts as dead.
bool alive(qint64 pid) {
  QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!statFile.open(QIODevice::ReadOnly)) return false;
  QByteArray line = statFile.readAll();
  int close = line.lastIndexOf(')');
  return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

TEST(ProcessGroup, KillEndsTheParentAndItsChildren) {
  QProcess parent;
  // A shell that starts a long child and waits for it; it prints the child's id.
  StartInOwnProcessGroup(parent, QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("sleep 300 & first=$!; sleep 300 & echo $first; wait")});
  ASSERT_TRUE(parent.waitForStarted(30000));
  ASSERT_TRUE(parent.waitForReadyRead(30000));
  qint64 child = parent.readLine().trimmed().toLongLong();
  ASSERT_GT(child, 0);
  // A group id equals the pid of the process that leads it, so the background sleep must be in the
  // shell's group.
  EXPECT_EQ(getpgid(static_cast<pid_t>(child)), parent.processId());
  // Three members are expected: the shell and its two sleeps.
  EXPECT_EQ(LiveProcessGroupMembers(parent.processId()), 3);

  EXPECT_TRUE(KillProcessGroup(parent.processId(), 500));
  EXPECT_TRUE(parent.waitForFinished(30000));
  EXPECT_FALSE(alive(child));
  // The group keeps the shell's pid as its id, so it can still be queried after the shell has
  // ended.
  EXPECT_EQ(LiveProcessGroupMembers(parent.processId()), 0);
}

TEST(ProcessGroup, AChildIgnoringTermIsKilledAfterTheGrace) {
  QProcess parent;
  StartInOwnProcessGroup(parent, QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; while :; do sleep 1; done")});
  ASSERT_TRUE(parent.waitForStarted(30000));
  ASSERT_TRUE(parent.waitForReadyRead(30000));
  EXPECT_TRUE(KillProcessGroup(parent.processId(), 200));
  EXPECT_TRUE(parent.waitForFinished(30000));
  // CrashExit shows the shell was ended by a signal rather than by exiting on its own.
  EXPECT_EQ(parent.exitStatus(), QProcess::CrashExit);
}

TEST(ProcessGroup, KillingAnEndedGroupSucceeds) {
  QProcess quick;
  StartInOwnProcessGroup(quick, QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
  ASSERT_TRUE(quick.waitForStarted(30000));
  // The id is saved while the process runs, because QProcess::processId() returns 0 once the
  // process has finished.
  qint64 group = quick.processId();
  // Closing stdin gives "read" end-of-file, so the shell exits by itself.
  quick.closeWriteChannel();
  ASSERT_TRUE(quick.waitForFinished(30000));
  EXPECT_TRUE(KillProcessGroup(group, 100));
  EXPECT_TRUE(KillProcessGroup(0));
}

}  // namespace
