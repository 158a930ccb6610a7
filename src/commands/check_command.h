// tavro check: the table set named in tavro.cfg, read with the program's
// readers and checked with the rules of tables/table_check.h, the table
// editor's.
//
// Each finding is one line "FILE:LINE: error: TEXT" or "FILE:LINE: note:
// TEXT", the errors first and then the notes, each in file order, LINE being
// the line of the number in question, as the readers noted it
// (table_read_record). An error is a value that makes a lookup give a wrong
// or an impossible result; a note one that is allowed but worth a second
// look.
//
//   The set's groups: A up to the highest group with a time in Table 1.
//   Table 1: the depths in use positive and strictly increasing (trailing
//            depths of 0 with cells of 0 are a table of fewer depths); no
//            time negative; in a depth column the times never fall as the
//            group rises (an equal one is a note), and no 0 stands between
//            two times (a hole); a deeper column never allows a group more.
//   Table 2: each starting group of the set read from its own column
//            towards A, its intervals valid h:mm, not 0 and not falling (an
//            equal one is a note); a higher starting group never needs a
//            shorter interval for the same group. A set of fewer than 26
//            groups has nothing in the rows of the others but row Z, whose
//            column Z holds at least the set's longest interval, for the
//            dive after a dive off the tables.
//   Table 3: the depths as in Table 1; no time negative; in a depth row the
//            times never fall from A up; a deeper row never gives a group
//            more; no time for a group the set lacks.
//   Any table: a number beyond the 16-bit range, as the file has it; a row
//            with too few or too many numbers, a token that is no number, a
//            file that ends before the table does, each at its own line,
//            also where it makes the reader stop at a letter of Table 1 or
//            2. Table 3 has no letters between its rows: where its rows
//            stand one to a line, each line that holds more or fewer numbers
//            than a row is reported. The entries after such a fault are not
//            what the file meant, so that table's other rules are left out.
//            A letter out of place for any other reason ends the check as it
//            ends the program's start.
//   tavro.cfg: a name whose bytes are UTF-8 beyond ASCII (a note).
#pragma once

#include "access/reading.h"

// Reads tavro.cfg and the tables and reports. ExitStatus::DONE when there is
// no error, ExitStatus::NOT_ALL_DONE when there is one; a file that cannot be read ends
// the check with the program's status for it and the reader's message.
ExitStatus check_table_set(CommandOutput& output);
