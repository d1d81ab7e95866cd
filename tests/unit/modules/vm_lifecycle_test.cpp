// InitVM and FreeVM any number of times in one process: every run starts from
// the same state, and FreeVM leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vm/events.h"
#include "vm/launch.h"
#include "vm/modules/module_openers.h"
#include "vm/storage_paths.h"
#include "vm/string.h"
#include "vm/vm.h"

// environ is the process environment; it is passed to posix_spawn so the compiler runs with the
// test's own variables.
extern char** environ;

namespace {

// Looks the name up among the interned strings first, because globals are keyed by the string
// object; a name that was never interned cannot be a global, so nil comes back without touching
// the globals table.
Value Global(const char* name) {
  Value value = NIL_VAL;
  ObjString* key = TableFindString(&vm.strings, name, (int32_t)std::strlen(name), HashString(name, (int32_t)std::strlen(name)));
  if (key != nullptr) TableGet(&vm.globals, ObjValue(key), &value);
  return value;
}

// Anything but a string becomes a marker text, so a wrong type fails the comparison with a
// readable message instead of reading characters from a non-string.
std::string Text(Value value) { return IsString(value) ? AsCString(value) : "<not a string>"; }

// Compiles programs/<name>.zrv with ZorvCompiler into a scratch folder.
std::string CompileProgram(const std::string& name, const std::string& folder) {
  // The source is read from the source tree and the output goes to the scratch folder, so the run
  // writes nothing into the checkout.
  std::string source = std::string(ZORV_TEST_SOURCE_DIR) + "/tests/unit/modules/programs/" + name + ".zrv";
  std::string program = folder + "/" + name + ".zxr";
  std::string compiler = std::string(ZORV_TEST_BIN_DIR) + "/ZorvCompiler";
  const char* argv[] = {compiler.c_str(), "-i", source.c_str(), "-o", program.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The compiler's standard output goes to /dev/null to keep the test log quiet; standard error
  // still shows.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int status = -1;
  // status stays -1 when the spawn itself fails, so a failed start and a non-zero exit both give
  // an empty path.
  if (posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
    waitpid(child, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? program : "";
}

TEST(VmLifecycle, ThreeRunsInOneProcessStartAlikeAndLeaveNothing) {
  // Skips rather than fails when the compiler binary is absent or not executable.
  if (access((std::string(ZORV_TEST_BIN_DIR) + "/ZorvCompiler").c_str(), X_OK) != 0) {
    GTEST_SKIP() << "ZorvCompiler is not built";
  }
  // mkdtemp fills in the XXXXXX in place, so folderTemplate holds the created folder's path
  // afterwards.
  char folderTemplate[] = "/tmp/zorv-lifecycle-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  const std::string program = CompileProgram("every_part", folder);
  ASSERT_FALSE(program.empty());
  // The program folder is set once, outside InitVM and FreeVM, and all three runs use it.
  ASSERT_TRUE(SetProgramFolder(program.c_str()));

  for (int run = 0; run < 3; run++) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    // InitVM gets the full opener table each time; the two checks right after show that no root
    // markers and no storage-unit choice carried over from the previous run.
    InitVM(kModuleOpeners.data());
    EXPECT_EQ(vm.rootMarkerCount, 0);
    EXPECT_EQ(vm.storageUnit, STORAGE_FLASH);
    // The program must run to completion with result 0, or the global checks below would read a
    // half-run VM.
    ASSERT_EQ(LaunchVM(program.c_str()), 0);
    // Module state made by this run, as the first run made it.
    EXPECT_EQ(Global("timerId"), IntValue(1));
    // These values must match on every run, so module state that survived FreeVM, such as a timer
    // counter, would show up on the second or third run.
    EXPECT_EQ(Global("fired"), IntValue(5));
    // unitBefore is flash: on each run even though the previous run ended on sd:, matching the
    // STORAGE_FLASH check made before launch.
    EXPECT_EQ(Text(Global("unitBefore")), "flash:");
    EXPECT_EQ(Text(Global("unitAfter")), "sd:");
    EXPECT_EQ(Global("mapped"), TRUE_VAL);
    EXPECT_EQ(Global("pressed"), FALSE_VAL);
    EXPECT_EQ(Global("sum"), IntValue(6));
    EXPECT_EQ(Global("cell"), IntValue(7));
    EXPECT_EQ(Text(Global("text")), "{\"k\": [1, 2]}");
    EXPECT_EQ(Global("root"), DoubleValue(4.0));
    // Both counters are back at zero after the program, so nothing was left mid-print or
    // mid-array.
    EXPECT_EQ(vm.printDepth, 0);
    EXPECT_EQ(vm.pendingArrayCount, 0);
    // These three modules hold per-VM state while the VM lives; the check after FreeVM requires
    // every slot to be null again.
    for (int index : {NativeModuleIndexOf_Timer, NativeModuleIndexOf_Input, NativeModuleIndexOf_Power}) {
      EXPECT_NE(vm.moduleStates[index], nullptr) << kNativeModuleNames[index];
    }

    // After FreeVM every object list, table, module state, the event ring, the pool and the frame
    // stack must be released and reset, so the next InitVM starts empty.
    FreeVM();
    EXPECT_EQ(vm.objects, nullptr);
    EXPECT_EQ(vm.permanentObjects, nullptr);
    EXPECT_EQ(vm.bytesAllocated, 0u);
    EXPECT_EQ(vm.strings.entries, nullptr);
    EXPECT_EQ(vm.globals.entries, nullptr);
    // Each of the kMethodTableCount method tables is checked, with its index in the failure
    // message.
    for (int i = 0; i < kMethodTableCount; i++) EXPECT_EQ(MethodTable(i)->entries, nullptr) << i;
    for (ModuleState* state : vm.moduleStates) EXPECT_EQ(state, nullptr);
    EXPECT_FALSE(EventRingReady());
    EXPECT_EQ(vm.pool.base, 0u);
    EXPECT_EQ(vm.frames, nullptr);
  }
  // The compiled program, its .zxd companion and boot.cfg are removed before the folder, since
  // rmdir only removes an empty folder.
  std::remove(program.c_str());
  std::remove((folder + "/every_part.zxd").c_str());
  std::remove((folder + "/boot.cfg").c_str());
  rmdir(folder.c_str());
}

}  // namespace
