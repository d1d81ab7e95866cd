// Commits in tests need an identity, and the machine's git configuration
// must not change what git does: both set through the environment.
#pragma once

#include <QtGlobal>

inline void UseTestGitIdentity() {
  qputenv("GIT_AUTHOR_NAME", "Ada Tester");
  qputenv("GIT_AUTHOR_EMAIL", "ada@example.invalid");
  qputenv("GIT_COMMITTER_NAME", "Ada Tester");
  qputenv("GIT_COMMITTER_EMAIL", "ada@example.invalid");
  qputenv("GIT_CONFIG_NOSYSTEM", "1");
  qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
}
