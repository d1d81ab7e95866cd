target_link_libraries(test_${area} PRIVATE zorv_esp32_core Qt6::Test)
# The tool tests run the build's zorv-esp32; the boot.cfg test runs a program
# in the build's ZorvVM.
add_dependencies(test_${area} zorv-esp32 ZorvCompiler ZorvVM)
# The IDE shell's owner-only writers, one per run, for the test that watches
# every owner-only file being created.
add_executable(owner_only_writer ${area_dir}/drivers/owner_only_writer.cpp)
target_link_libraries(owner_only_writer PRIVATE zorv_shell_core)
add_dependencies(test_${area} owner_only_writer)
