target_link_libraries(test_${area} PRIVATE zorv_code_editor zorv_editors_views zorv_music_views zorv_shell_views Qt6::Test)
