target_link_libraries(test_${area} PRIVATE zorv_shell_core Qt6::Test)
# The real-program tests compile and run with the build's ZorvCompiler and ZorvVM.
add_dependencies(test_${area} ZorvCompiler ZorvVM)
