target_link_libraries(test_${area} PRIVATE zorv_code_editor Qt6::Test)
