// The table editor: the three dive tables on the 80x25 screen, one at a
// time, typed into cell by cell, with the table check run after every change.
#pragma once

#include "tables/dive_tables.h"

// How a table file stood when the editor opened it.
enum class TableFileState {
  READ,        // read whole
  MISSING,     // no file yet: the table opens empty
  UNREADABLE,  // the reader stopped: the table holds what it read up to there
};

constexpr int TABLE_NOTE_SIZE = 160;
constexpr int TABLE_FILE_NAME_PLACE = 48;

struct TableSource {
  char file_name[TABLE_FILE_NAME_PLACE];  // code page 437
  TableFileState state;
  char note[TABLE_NOTE_SIZE];  // UNREADABLE: where the reader stopped and why
  // The reader's record of the file, for the numbers beyond 16 bits that it
  // held (each one an error until its cell is typed over); null where the
  // table was not read from its file, and once the table is saved.
  const TableReadRecord* record;
};

struct TableEditorSetup {
  DiveTables* tables;
  // The tables as their files hold them, where the editor opens on others
  // (edits of an earlier run loaded); null: the tables themselves.
  const DiveTables* as_saved;
  TableSource sources[3];
  char note[TABLE_NOTE_SIZE];  // shown under the table at the start; "" for none
  // Writes the tables marked in write[] (Table 1, 2, 3), and leaves marked
  // those that are in their files now. Returns whether all were written; the
  // outcome in words in message (code page 437).
  bool (*save)(const DiveTables& tables, bool write[3], char* message, int size);
};

enum class TableEditorEnd {
  LEFT,         // the user left (after saving, or declining to)
  INPUT_ENDED,  // the terminal hung up or a termination signal came: nothing more was saved
};

// Runs the editor until the user leaves. When the input ends, what was
// being typed into a cell is taken first: nothing typed is lost.
TableEditorEnd run_table_editor(TableEditorSetup& setup);

// Whether Table 1, 2 or 3 of the editor's setup differs from what its file
// holds (as read, or as last saved): while the editor runs and after it.
bool table_edits_unsaved(int table);

// ---- For the tests ----------------------------------------------------------

// The editor's screen rows.
constexpr int TABLE_HEAD_ROW = 2;
constexpr int TABLE_BODY_TOP = 3;
constexpr int TABLE_BODY_ROWS = 18;
constexpr int TABLE_NOTE_ROW = 21;
constexpr int TABLE_MEANING_ROW = 22;
constexpr int TABLE_FINDING_ROW = 23;  // and the row below it
constexpr int TABLE_KEYS_ROW = 25;

// The attribute of a cell with an error: yellow on red; with a note (and
// no error): black on cyan.
constexpr uint8_t TABLE_FINDING_ATTRIBUTE = 0x4E;
constexpr uint8_t TABLE_NOTE_ATTRIBUTE = 0x30;
// The attribute of a cell the lookups never read: dark grey.
constexpr uint8_t TABLE_UNREAD_ATTRIBUTE = 0x08;
