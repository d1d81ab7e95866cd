target_link_libraries(test_${area} PRIVATE zorv_editors_views zorv_shell_views Qt6::Test)
# The round trip builds project images and loads them in the VM.
target_link_libraries(test_${area} PRIVATE zorv_shell_core)
add_dependencies(test_${area} ZorvVM ZorvCompiler)
