# The main window with every window of the IDE, registered as ZorvIDE does.
target_sources(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/ide/app/forms.cpp)
target_link_libraries(test_${area} PRIVATE zorv_esp32_views zorv_esp32_driver_views zorv_sim_views zorv_editors_views
  zorv_code_editor zorv_language_views zorv_music_views zorv_esp32_core zorv_shell_views zorv_shell_core zorv_icons
  Qt6::Test)
# The same tests again on a smaller screen (the main above reads the size).
gtest_discover_tests(test_${area} TEST_PREFIX "screen_1366x768." DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS unit ENVIRONMENT "ZORV_TEST_SCREEN=1366x768")
