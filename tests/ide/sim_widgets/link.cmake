target_link_libraries(test_${area} PRIVATE zorv_sim_widgets Qt6::Test)
