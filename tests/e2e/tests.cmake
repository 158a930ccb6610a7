# End-to-end tests: the real tavro binary in an 80x25 tmux pane. Every
# tests/e2e/<name>_test.sh becomes the CTest test e2e_<name>; it gets the
# binary as its argument and uses the harness tests/e2e/lib.sh.
file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.sh)
foreach(script ${e2e_scripts})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "_test$" "" name ${name})
  add_test(NAME e2e_${name} COMMAND bash ${script} $<TARGET_FILE:tavro>)
  set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 60 LABELS e2e)
endforeach()

# The real binary in a pseudo-terminal driven by the test itself: random
# bursts of bytes through the program's key decoder, keys typed ahead of
# questions, pastes, split sequences, a stop by SIGSTOP, a terminal that
# takes no output, one that never answers a status report.
add_executable(e2e_pty_tests ${CMAKE_CURRENT_LIST_DIR}/pty_terminal_test.cpp)
add_dependencies(e2e_pty_tests tavro)
target_compile_definitions(e2e_pty_tests PRIVATE TAVRO_BINARY="$<TARGET_FILE:tavro>")
target_link_libraries(e2e_pty_tests PRIVATE tavro_support tavro_files tavro_terminal_emulator
                                            GTest::gtest_main)
tavro_discover_tests(e2e_pty_tests LABELS e2e)
