target_link_libraries(test_${area} PRIVATE zorv_ide_widgets Qt6::Test)
