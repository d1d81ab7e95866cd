# The JSON module registers itself through a static installer: keep its object file.
target_link_libraries(test_${area} PRIVATE -Wl,--whole-archive zorv_modules -Wl,--no-whole-archive zorv_compiler zorv_runtime)
