target_link_libraries(test_${area} PRIVATE zorv_shell_core)
# The exported files are read back by a program run in the VM.
add_dependencies(test_${area} ZorvVM ZorvCompiler)
