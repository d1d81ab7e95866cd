target_link_libraries(test_${area} PRIVATE zorv_modules zorv_runtime ${CMAKE_DL_LIBS})
# The media library binds the runtime's symbols to the test program's own.
set_target_properties(test_${area} PROPERTIES ENABLE_EXPORTS ON)
