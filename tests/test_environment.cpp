// Linked into every unit test program: the environment the tests expect, set
// before main so that it holds however the program is started.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("ZORV_SOURCE_DIR", ZORV_TEST_SOURCE_DIR, 0);
    setenv("ZORV_BIN_DIR", ZORV_TEST_BIN_DIR, 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} g_environment;
}  // namespace
