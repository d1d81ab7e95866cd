target_link_libraries(test_${area} PRIVATE zorv_code_editor zorv_shell_views Qt6::Test)
