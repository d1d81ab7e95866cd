target_link_libraries(test_${area} PRIVATE zorv_shell_views Qt6::Test)
# New files of every kind are made with the real sprite and tile map editors
# behind the explorer, then exported (music compiled) and the program compiled.
target_link_libraries(test_${area} PRIVATE zorv_editors_views zorv_music)
add_dependencies(test_${area} ZorvCompiler)
