target_link_libraries(test_${area} PRIVATE zorv_editors_views Qt6::Test)
