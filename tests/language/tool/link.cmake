# The usage test runs the build's zorv-lang.
add_dependencies(test_${area} zorv-lang)
