# The engines alone: no runtime, no VM.
target_link_libraries(test_${area} PRIVATE zorv_media_engine)
