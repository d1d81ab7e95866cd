target_link_libraries(test_${area} PRIVATE zorv_language)
# The tool test runs the build's zorv-lang.
add_dependencies(test_${area} zorv-lang)
