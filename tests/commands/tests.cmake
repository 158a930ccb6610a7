# Where the commands' tests find their fixtures, the sample logbook and the
# UDDF schema. The schema is the standard's own file and stays outside the
# project's tree, in a shared/uddf/ beside it (or beside the folder that
# holds it); the tests that need it skip when it is not there.
find_file(TAVRO_UDDF_SCHEMA uddf_3.2.2.xsd
          PATHS ${PROJECT_SOURCE_DIR}/../shared/uddf ${PROJECT_SOURCE_DIR}/../../shared/uddf
          DOC "The UDDF 3.2.2 schema that the export tests validate against" NO_DEFAULT_PATH)
target_compile_definitions(commands_tests PRIVATE
  TAVRO_COMMANDS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
  TAVRO_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data"
  TAVRO_UDDF_SCHEMA="${TAVRO_UDDF_SCHEMA}")
