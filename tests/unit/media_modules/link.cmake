# Every runtime object file: the media library binds to whichever runtime
# symbols it uses, also those this test program itself never calls.
target_link_libraries(test_${area} PRIVATE zorv_modules zorv_debugger -Wl,--whole-archive zorv_runtime -Wl,--no-whole-archive ${CMAKE_DL_LIBS})
# The media library binds the runtime's symbols to the test program's own.
set_target_properties(test_${area} PROPERTIES ENABLE_EXPORTS ON)
# SDL's headers only: the library that draws links SDL itself.
pkg_check_modules(ZORV_MEDIA_TEST_SDL REQUIRED sdl2)
target_include_directories(test_${area} PRIVATE ${ZORV_MEDIA_TEST_SDL_INCLUDE_DIRS})
target_compile_options(test_${area} PRIVATE ${ZORV_MEDIA_TEST_SDL_CFLAGS_OTHER})
