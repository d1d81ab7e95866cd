target_link_libraries(test_${area} PRIVATE zorv_esp32_drivers Qt6::Test)
# The tool tests run the build's zorv-esp32.
add_dependencies(test_${area} zorv-esp32)
