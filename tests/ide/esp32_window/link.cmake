target_link_libraries(test_${area} PRIVATE zorv_esp32_views zorv_shell_views Qt6::Test)
# The tools and the I2C agent run below the build's zorv-tool-reaper.
add_dependencies(test_${area} zorv-tool-reaper)
# The store tests change a project with the build's zorv-esp32 while the window is open.
add_dependencies(test_${area} zorv-esp32)
