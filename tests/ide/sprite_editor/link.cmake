target_link_libraries(test_${area} PRIVATE zorv_editors_views zorv_shell_views Qt6::Test)
# The round trip builds a sprite and loads it in the VM.
target_link_libraries(test_${area} PRIVATE zorv_shell_core)
add_dependencies(test_${area} ZorvVM ZorvCompiler)
