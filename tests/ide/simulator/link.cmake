target_link_libraries(test_${area} PRIVATE zorv_sim_core Qt6::Test)
