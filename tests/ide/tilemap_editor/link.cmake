target_link_libraries(test_${area} PRIVATE zorv_editors_views zorv_shell_views Qt6::Test)
# The round trip runs the exported map through the compiler and the VM.
add_dependencies(test_${area} ZorvVM ZorvCompiler)
