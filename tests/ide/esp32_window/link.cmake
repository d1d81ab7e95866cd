target_link_libraries(test_${area} PRIVATE zorv_esp32_views zorv_shell_views Qt6::Test)
