target_link_libraries(test_${area} PRIVATE zorv_sim_views zorv_shell_views Qt6::Test)
# The board program test runs the build's compiler and VM.
add_dependencies(test_${area} ZorvCompiler ZorvVM)
