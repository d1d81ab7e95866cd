target_link_libraries(test_${area} PRIVATE zorv_music_editor_core Qt6::Test)
