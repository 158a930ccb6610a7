# Where the commands' tests find their fixtures, the sample logbook, the
# UDDF schema and the UDDF files of other programs. The schema is the
# standard's own file and stays outside the project's tree, in a
# shared/uddf/ beside it (or beside the folder that holds it). The tests
# that need it skip, saying so, when it is not there; under CI (CI=true)
# they fail instead (tests/support/skip_or_fail.h).
find_file(TAVRO_UDDF_SCHEMA uddf_3.2.2.xsd
          PATHS ${PROJECT_SOURCE_DIR}/../shared/uddf ${PROJECT_SOURCE_DIR}/../../shared/uddf
          DOC "The UDDF 3.2.2 schema that the export tests validate against" NO_DEFAULT_PATH)
if(NOT TAVRO_UDDF_SCHEMA)
  message(STATUS "The UDDF schema is not in a shared/uddf/ beside the tree: the UDDF export "
                 "tests will skip (and fail under CI)")
endif()
# The UDDF files of other programs that the import tests read, beside the
# schema; like it, they stay outside the tree.
find_path(TAVRO_UDDF_SAMPLES README.md
          PATHS ${PROJECT_SOURCE_DIR}/../shared/uddf/samples
                ${PROJECT_SOURCE_DIR}/../../shared/uddf/samples
          DOC "The UDDF files of other programs that the import tests read" NO_DEFAULT_PATH)
if(NOT TAVRO_UDDF_SAMPLES)
  message(STATUS "The UDDF sample files are not in a shared/uddf/samples/ beside the tree: the "
                 "tests that import them will skip (and fail under CI)")
endif()
target_compile_definitions(commands_tests PRIVATE
  TAVRO_COMMANDS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
  TAVRO_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data"
  TAVRO_UDDF_SCHEMA="${TAVRO_UDDF_SCHEMA}"
  TAVRO_UDDF_SAMPLES="${TAVRO_UDDF_SAMPLES}")
