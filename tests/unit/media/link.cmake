target_link_libraries(test_${area} PRIVATE zorv_media_engine zorv_runtime)
