# The asset editors' documents and files without a window: core only.
target_link_libraries(test_${area} PRIVATE zorv_editors_core Qt6::Test)
