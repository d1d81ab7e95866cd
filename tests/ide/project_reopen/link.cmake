# The IDE with every window registered as ZorvIDE does; a terminal beside it
# changes the project with the build's zorv-esp32.
target_sources(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/ide/app/forms.cpp)
target_link_libraries(test_${area} PRIVATE zorv_esp32_views zorv_esp32_driver_views zorv_sim_views zorv_editors_views
  zorv_code_editor zorv_language_views zorv_music_views zorv_esp32_core zorv_shell_views zorv_shell_core zorv_icons
  Qt6::Test)
add_dependencies(test_${area} zorv-esp32 zorv-tool-reaper)
