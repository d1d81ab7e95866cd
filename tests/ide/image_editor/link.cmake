# The image document, its history and the pixel tools: core only (the canvas
# is tested with the window).
target_link_libraries(test_${area} PRIVATE zorv_editors_core Qt6::Test)
