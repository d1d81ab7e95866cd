# Every area's readers of outside files, each in a file of its own here.
target_link_libraries(test_${area} PRIVATE zorv_shell_core zorv_editors_core zorv_esp32_core zorv_esp32_drivers
                      zorv_sim_core zorv_music zorv_music_synth Qt6::Test)
