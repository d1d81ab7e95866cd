target_link_libraries(test_${area} PRIVATE zorv_code_editor_core Qt6::Test)
