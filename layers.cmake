# The layers of TAVRO: every library, its folder, and the libraries it may use.
# This table is the only place where the layering is written down: the
# libraries link exactly what it lists (tavro_library in CMakeLists.txt), and
# the include check (tests/layers/check_includes.cmake, run with the tests)
# refuses any #include of a header from a library that is not listed here.
#
# Bottom to top; a library uses only libraries listed before it. A library's
# folder is src/<name>; includes are written from src/ ("core/logbook.h"),
# and its tests lie in tests/<name>.
set(TAVRO_INCLUDE_ROOT src)
set(TAVRO_LAYERS core console files tables screens program terminal commands)

set(TAVRO_core_FOLDER src/core)
set(TAVRO_core_USES "")

set(TAVRO_console_FOLDER src/console)
set(TAVRO_console_USES "")

set(TAVRO_files_FOLDER src/files)
set(TAVRO_files_USES core)

set(TAVRO_tables_FOLDER src/tables)
set(TAVRO_tables_USES core)

set(TAVRO_screens_FOLDER src/screens)
set(TAVRO_screens_USES core tables console)

set(TAVRO_program_FOLDER src/program)
set(TAVRO_program_USES core console files tables screens)

set(TAVRO_terminal_FOLDER src/terminal)
set(TAVRO_terminal_USES console)

# The commands take the readers' messages through a report sink of their
# own; of the console they use only code page 437, to write the texts of the
# logbook as UTF-8.
set(TAVRO_commands_FOLDER src/commands)
set(TAVRO_commands_USES core console files tables)

# The executable's own file, main.cpp, sits above all of them.
set(TAVRO_MAIN_SOURCE src/program/main.cpp)
set(TAVRO_MAIN_USES program terminal commands)

# The test support library (tests/support): the test terminal is a console
# backend, the fixtures build logbooks, tables and files, and a fresh program
# state has the readers report on the screen as the program's do.
set(TAVRO_support_FOLDER tests/support)
set(TAVRO_support_USES core console files tables screens)

# System headers that only one layer may include.
set(TAVRO_curses_HEADERS_LAYER terminal)
