# The bundled sample logbook (data/): it loads, its tables are shaped the way
# the lookups need, and its stored figures are what the program works out.
add_executable(sample_tests ${CMAKE_CURRENT_LIST_DIR}/sample_logbook_test.cpp)
target_link_libraries(sample_tests PRIVATE tavro_support tavro_files tavro_tables
                                           GTest::gtest_main)
target_compile_definitions(sample_tests PRIVATE TAVRO_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data")
tavro_discover_tests(sample_tests)
