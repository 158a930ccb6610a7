# Checks every #include of the sources against the layers of layers.cmake:
#   - a library uses only libraries listed before it in TAVRO_LAYERS;
#   - a library's file includes headers of its own library and of the
#     libraries it may use, nothing else of the project;
#   - each executable's main source includes only what that executable may use;
#   - a test folder tests/<name> includes its library, what that library may
#     use, the test support library and the headers of its own folder; each
#     further suite (TAVRO_SUITES: e2e, fuzz, ...) what layers.cmake lists
#     for it;
#   - <curses.h> and the other ncurses headers only in the terminal backend.
# Run as: cmake -DROOT=<source tree> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
include(${ROOT}/layers.cmake)

set(failures 0)

# Each library's uses come before it in the table.
set(listed_before "")
foreach(layer ${TAVRO_LAYERS})
  foreach(used ${TAVRO_${layer}_USES})
    if(NOT used IN_LIST listed_before)
      message("layers.cmake: ${layer} uses ${used}, which is not listed before it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  list(APPEND listed_before ${layer})
endforeach()

# The layer whose folder is exactly the folder of an included header, or ""
# for none. Headers are named from the include root (TAVRO_INCLUDE_ROOT) or,
# for the test support library and the tests, from the top of the tree.
function(layer_of_folder folder out)
  set(found "")
  foreach(layer ${TAVRO_LAYERS} support)
    if(folder STREQUAL TAVRO_${layer}_FOLDER OR "${TAVRO_INCLUDE_ROOT}/${folder}" STREQUAL TAVRO_${layer}_FOLDER)
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# check_file(<file relative to ROOT> <own layer or ""> <allowed layers> <own folder>)
function(check_file file own allowed own_folder)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      get_filename_component(header_folder ${header} DIRECTORY)
      layer_of_folder("${header_folder}" header_layer)
      if(header_folder STREQUAL own_folder OR "${TAVRO_INCLUDE_ROOT}/${header_folder}" STREQUAL own_folder)
        continue()
      endif()
      if(header_layer STREQUAL "")
        message("${file}: includes \"${header}\", which belongs to no library")
        math(EXPR failures "${failures} + 1")
      elseif(NOT header_layer STREQUAL own AND NOT header_layer IN_LIST allowed)
        message("${file}: includes \"${header}\" of ${header_layer}, which ${own} may not use "
                "(layers.cmake)")
        math(EXPR failures "${failures} + 1")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(n?curses[^>]*|term\\.h|ncursesw/[^>]*)>")
      if(NOT own STREQUAL TAVRO_curses_HEADERS_LAYER)
        message("${file}: includes <${CMAKE_MATCH_1}>; only the terminal backend talks to curses")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

function(sources_of folder out)
  file(GLOB found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(main_sources "")
foreach(main ${TAVRO_MAINS})
  list(APPEND main_sources ${TAVRO_${main}_SOURCE})
endforeach()

set(checked 0)
foreach(layer ${TAVRO_LAYERS} support)
  set(folder ${TAVRO_${layer}_FOLDER})
  sources_of(${folder} files)
  if(main_sources)
    list(REMOVE_ITEM files ${main_sources})
  endif()
  foreach(f ${files})
    check_file(${f} ${layer} "${TAVRO_${layer}_USES}" ${folder})
    math(EXPR checked "${checked} + 1")
  endforeach()
  # Its tests, in tests/<the folder's name>: the library, what it may use,
  # and the support library.
  if(layer STREQUAL support)
    continue()
  endif()
  get_filename_component(name ${folder} NAME)
  sources_of(tests/${name} test_files)
  foreach(f ${test_files})
    check_file(${f} ${layer} "${TAVRO_${layer}_USES};support" tests/${name})
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()
foreach(suite ${TAVRO_SUITES})
  sources_of(${TAVRO_${suite}_SUITE_FOLDER} suite_files)
  foreach(f ${suite_files})
    check_file(${f} ${suite} "${TAVRO_${suite}_SUITE_USES}" ${TAVRO_${suite}_SUITE_FOLDER})
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()
foreach(main ${TAVRO_MAINS})
  check_file(${TAVRO_${main}_SOURCE} main "${TAVRO_${main}_USES}" "")
  math(EXPR checked "${checked} + 1")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) against the layers, in ${checked} files")
endif()
message("layers kept in ${checked} files")
