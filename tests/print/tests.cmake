# The print tests read and write their golden pictures (PNG, through cairo)
# in tests/print/golden/.
target_link_libraries(print_tests PRIVATE PkgConfig::TAVRO_PRINTING)
target_compile_definitions(print_tests PRIVATE TAVRO_PRINT_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
