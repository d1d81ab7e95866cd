target_link_libraries(test_${area} PRIVATE zorv_shell_views Qt6::Test)
add_dependencies(test_${area} ZorvCompiler ZorvVM)
