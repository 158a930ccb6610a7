// tavro check: the table set named in tavro.cfg, read with the program's
// readers and checked for what holds for any table set of this kind.
//
// Each inconsistency is one line "FILE:LINE: message" on the output, in file
// order, LINE being the line of the number in question, as the readers noted
// it (table_read_record).
//
//   Table 1: depths positive and strictly increasing; no time negative; in
//            each depth column the non-zero times never decrease from A
//            upwards and no zero stands below a non-zero time (a hole); for
//            each group a deeper column never allows more time.
//   Table 2: every interval that the lookups read a valid h:mm; in each
//            starting group's row the intervals strictly increase from the
//            starting group down to A; for each end group a higher starting
//            group never needs a shorter interval.
//   Table 3: depths positive and strictly increasing; no time negative; in
//            each depth row the non-zero times never decrease from A to Z; for each group a
//            deeper row never gives more time; where a depth is also one of
//            Table 1, no time exceeds its group's time there in Table 1.
//   Any table: a row with too few or too many numbers, a token that is no
//            number, a file that ends before the table does, each at its own
//            line, also where it makes the reader stop at a letter of Table
//            1 or 2. Table 3 has no letters between its rows: where its rows
//            stand one to a line, each line that holds more or fewer numbers
//            than a row is reported. The entries after such a fault are not
//            what the file meant, so that table's other checks (and those
//            across tables) are left out. A letter out of place for any
//            other reason ends the check as it ends the program's start.
#pragma once

#include "access/reading.h"

// Reads tavro.cfg and the tables and reports. ExitStatus::DONE when the tables are
// consistent, ExitStatus::NOT_ALL_DONE when not; a file that cannot be read ends
// the check with the program's status for it and the reader's message.
ExitStatus check_table_set(CommandOutput& output);
