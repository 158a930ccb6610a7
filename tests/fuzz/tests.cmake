# Fuzz targets for the three file readers, the imports and UTF-8 (see tests/fuzz/run.sh).
#
# Every build replays the committed corpus of each target through the same
# checks (tests fuzz_replay_<target>). With TAVRO_FUZZ=ON and clang, the
# libFuzzer executables <target>_fuzz are built as well; the libraries then
# need the coverage instrumentation too, which run.sh passes in
# CMAKE_CXX_FLAGS (-fsanitize=fuzzer-no-link,address,undefined).
option(TAVRO_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(tavro_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(tavro_fuzz_support OBJECT ${tavro_fuzz_dir}/fuzz_support.cpp)
target_link_libraries(tavro_fuzz_support PUBLIC tavro_support tavro_files tavro_tables tavro_screens
                                                tavro_console tavro_core)
if(TAVRO_FUZZ)
  set_source_files_properties(${tavro_fuzz_dir}/fuzz_support.cpp
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
endif()

# tavro_fuzz_target(<name> <source> [definitions...])
function(tavro_fuzz_target name source)
  set(definitions ${ARGN})
  add_executable(${name}_replay ${tavro_fuzz_dir}/${source} ${tavro_fuzz_dir}/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE tavro_fuzz_support tavro_support)
  target_compile_definitions(${name}_replay PRIVATE ${definitions})
  add_test(NAME fuzz_replay_${name}
           COMMAND ${name}_replay ${tavro_fuzz_dir}/corpus/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300)
  if(TAVRO_FUZZ)
    add_executable(${name}_fuzz ${tavro_fuzz_dir}/${source})
    target_link_libraries(${name}_fuzz PRIVATE tavro_fuzz_support tavro_support)
    target_compile_definitions(${name}_fuzz PRIVATE ${definitions})
    # The checks of a target are no code under test: left without coverage
    # feedback, they neither steer the fuzzer nor slow it down.
    target_compile_options(${name}_fuzz PRIVATE -fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

if(TAVRO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVRO_FUZZ needs clang (libFuzzer)")
endif()

tavro_fuzz_target(config_file config_file_fuzz.cpp)
tavro_fuzz_target(dive_data_file dive_data_file_fuzz.cpp)
tavro_fuzz_target(table1 table_file_fuzz.cpp TAVRO_FUZZ_TABLE=1)
tavro_fuzz_target(table2 table_file_fuzz.cpp TAVRO_FUZZ_TABLE=2)
tavro_fuzz_target(table3 table_file_fuzz.cpp TAVRO_FUZZ_TABLE=3)
# The UTF-8 decoder and the texts between UTF-8 and code page 437.
tavro_fuzz_target(utf8 utf8_fuzz.cpp)
# The imports' readers and merge, from the commands library.
if(TARGET tavro_commands)
  tavro_fuzz_target(import_uddf import_fuzz.cpp)
  tavro_fuzz_target(import_csv import_fuzz.cpp TAVRO_FUZZ_IMPORT_CSV)
  foreach(name import_uddf import_csv)
    target_link_libraries(${name}_replay PRIVATE tavro_commands)
    if(TAVRO_FUZZ)
      target_link_libraries(${name}_fuzz PRIVATE tavro_commands)
    endif()
  endforeach()
endif()

# Remakes the seed corpora from the test fixtures and the sample logbook.
add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL ${tavro_fuzz_dir}/make_seeds.cpp)
target_link_libraries(fuzz_make_seeds PRIVATE tavro_fuzz_support tavro_support)
add_custom_target(fuzz_seeds
                  COMMAND fuzz_make_seeds ${PROJECT_SOURCE_DIR}/data ${tavro_fuzz_dir}/corpus
                  DEPENDS fuzz_make_seeds)
