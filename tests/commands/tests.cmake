# Where the commands' tests find their fixtures, the sample logbook and the
# UDDF schema. The schema is the standard's own file and stays outside the
# project's tree, beside it in shared/uddf/; the tests that need it skip
# when it is not there.
set(TAVRO_UDDF_SCHEMA "${PROJECT_SOURCE_DIR}/../shared/uddf/uddf_3.2.2.xsd"
    CACHE FILEPATH "The UDDF 3.2.2 schema that the export tests validate against")
target_compile_definitions(commands_tests PRIVATE
  TAVRO_COMMANDS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
  TAVRO_SAMPLE_DIR="${PROJECT_SOURCE_DIR}/data"
  TAVRO_UDDF_SCHEMA="${TAVRO_UDDF_SCHEMA}")
