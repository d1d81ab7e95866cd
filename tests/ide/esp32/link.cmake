target_link_libraries(test_${area} PRIVATE zorv_esp32_core Qt6::Test)
# The tool tests run the build's zorv-esp32; the boot.cfg test runs a program
# in the build's ZorvVM.
add_dependencies(test_${area} zorv-esp32 ZorvCompiler ZorvVM)
