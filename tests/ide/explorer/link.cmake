target_link_libraries(test_${area} PRIVATE zorv_shell_views Qt6::Test)
# New files of every kind are made with the real sprite and tile map editors
# behind the explorer, then exported (music compiled) and the program compiled.
target_link_libraries(test_${area} PRIVATE zorv_editors_views zorv_music)
add_dependencies(test_${area} ZorvCompiler)
# The files the IDE writes on its own, from every area that writes one.
target_link_libraries(test_${area} PRIVATE zorv_code_editor_core zorv_sim_core)
