target_sources(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/language/golden_file.cpp)
target_link_libraries(test_${area} PRIVATE zorv_language)
