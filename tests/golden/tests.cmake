# The golden record of every screen and every command's output on the sample
# logbook (tests/golden/expected/).
add_executable(golden_tests ${CMAKE_CURRENT_LIST_DIR}/golden_test.cpp)
target_link_libraries(golden_tests PRIVATE tavro_support tavro_program tavro_table_editor tavro_commands
                                           GTest::gtest_main)
target_compile_definitions(golden_tests PRIVATE TAVRO_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data"
                                                TAVRO_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}")
tavro_discover_tests(golden_tests)
