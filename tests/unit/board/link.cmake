target_link_libraries(test_${area} PRIVATE -Wl,--whole-archive zorv_modules -Wl,--no-whole-archive zorv_runtime)
