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
set(TAVRO_LAYERS core console files tables exchange print access screens program table_editor
    terminal commands)

# The logbook model, the scanner, the report sink, code page 437.
set(TAVRO_core_FOLDER src/core)
set(TAVRO_core_USES "")

# The screen model holds code page 437 cells.
set(TAVRO_console_FOLDER src/console)
set(TAVRO_console_USES core)

# The files read into and written from the logbook model.
set(TAVRO_files_FOLDER src/files)
set(TAVRO_files_USES core)

# The table files and the recalculation of the logbook's chains.
set(TAVRO_tables_FOLDER src/tables)
set(TAVRO_tables_USES core)

# UDDF and CSV: the logbook's dives written out and read in; tables, for the
# off-table figures they show and for the walk after an import.
set(TAVRO_exchange_FOLDER src/exchange)
set(TAVRO_exchange_USES core tables)

# tavro print: the logbook as PDF pages (cairo, pango). Its dives' figures and
# texts as the exports show them (exchange), the logbook model and code page
# 437 (core), the table set's names and the off-table group codes (tables).
# Only tavro-commands links it: the logbook program loads no cairo or pango.
set(TAVRO_print_FOLDER src/print)
set(TAVRO_print_USES core tables exchange)

# The logbook's files read for a tool without a terminal, the readers'
# messages collected as lines: the configuration and data files (files) and
# the tables (tables). And the logbook opened for a tool that changes it:
# the locks (files), the table files' names for theirs (tables), the old log
# kept and every file written through replace_file (files).
set(TAVRO_access_FOLDER src/access)
set(TAVRO_access_USES core files tables)

# The screens draw the logbook (core) and its figures (tables) on the console.
set(TAVRO_screens_FOLDER src/screens)
set(TAVRO_screens_USES core tables console)

# The logbook program: start-up loads the files and the tables, the key loop
# runs the screens on the console.
set(TAVRO_program_FOLDER src/program)
set(TAVRO_program_USES core console files tables screens)

# tavro tables: the table editor's screen (console, screens for the prompts)
# on the tables (tables), read and saved for a tool (access, files).
set(TAVRO_table_editor_FOLDER src/table_editor)
set(TAVRO_table_editor_USES core console files tables screens access)

# The ncursesw backend of the console: it shows the console's cells and
# turns their code page 437 bytes (core) into Unicode glyphs.
set(TAVRO_terminal_FOLDER src/terminal)
set(TAVRO_terminal_USES core console)

# The batch commands: they read the logbook for a tool (access), check the
# tables (tables), change data files (files) and write and read the exchange
# formats (exchange), and print the logbook as PDF (print). No console, no
# screens: they never take the terminal.
set(TAVRO_commands_FOLDER src/commands)
set(TAVRO_commands_USES core files tables exchange print access)

# The executables' own files. tavro, the logbook program, links the program
# and the terminal and nothing of the commands'; it starts tavro-commands for
# any arguments. tavro-commands has the commands and the table editor, which
# takes the terminal over.
set(TAVRO_MAIN_SOURCE src/program/main.cpp)
set(TAVRO_MAIN_USES core program terminal)
set(TAVRO_COMMANDS_MAIN_SOURCE src/commands/main.cpp)
set(TAVRO_COMMANDS_MAIN_USES core commands table_editor terminal)
set(TAVRO_MAINS MAIN COMMANDS_MAIN)

# The test support library (tests/support): the test terminal is a console
# backend, the fixtures build logbooks, tables and files, and a fresh program
# state has the readers report on the screen as the program's do.
set(TAVRO_support_FOLDER tests/support)
set(TAVRO_support_USES core console files tables screens)

# The tests beyond the libraries' own suites (tests/<library>), each with its
# folder and what it may include: libraries and the support library.
set(TAVRO_SUITES e2e fuzz sample golden bench)
# The real binaries in a terminal: the logbook's files to set up and read back.
set(TAVRO_e2e_SUITE_FOLDER tests/e2e)
set(TAVRO_e2e_SUITE_USES core files program support)
# The readers under random input: the files, the tables, the imports.
set(TAVRO_fuzz_SUITE_FOLDER tests/fuzz)
set(TAVRO_fuzz_SUITE_USES core files tables exchange screens support)
# The bundled sample logbook, read as the program reads it.
set(TAVRO_sample_SUITE_FOLDER tests/sample)
set(TAVRO_sample_SUITE_USES core files tables support)
# The golden record: the program's screens and every command's output.
set(TAVRO_golden_SUITE_FOLDER tests/golden)
set(TAVRO_golden_SUITE_USES core console program table_editor access commands support)
# The benchmarks.
set(TAVRO_bench_SUITE_FOLDER bench)
set(TAVRO_bench_SUITE_USES core tables support)

# System headers that only one layer may include.
set(TAVRO_curses_HEADERS_LAYER terminal)
