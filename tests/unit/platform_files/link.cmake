target_link_libraries(test_${area} PRIVATE zorv_json)
