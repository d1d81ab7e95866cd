target_link_libraries(test_${area} PRIVATE zorv_music_views zorv_shell_core)
# The exported music is played by a program run in the VM.
add_dependencies(test_${area} ZorvVM ZorvCompiler)
