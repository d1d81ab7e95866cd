# The IDE's renames that must not replace: the explorer, the new project from
# an example, the recent-projects list and the device profile store.
target_link_libraries(test_${area} PRIVATE zorv_shell_views zorv_esp32_core Qt6::Test)
