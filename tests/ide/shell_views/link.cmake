target_link_libraries(test_${area} PRIVATE zorv_shell_views Qt6::Test)
# The program-level tests start ZorvIDE, ZorvCompiler and ZorvVM.
add_dependencies(test_${area} ZorvCompiler ZorvVM)
if(TARGET ZorvIDE)
  add_dependencies(test_${area} ZorvIDE)
endif()
