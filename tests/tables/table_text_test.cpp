// The table files as the editor writes them: read back by the readers to the
// same values, whatever the values, and laid out one row a line in columns.
#include "tables/table_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/logbook.h"
#include "tests/support/logbook_fixture.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string text_of(const DiveTables& tables, int k) {
  static char text[TABLE_TEXT_SIZE];
  const int length = table_file_text(tables, k, text, sizeof text);
  EXPECT_GT(length, 0);
  return std::string(text, static_cast<std::size_t>(length < 0 ? 0 : length));
}

// Writes the three tables as files of table name "w" and reads them back.
DiveTables written_and_read(const DiveTables& tables) {
  for (int k = 1; k <= 3; ++k) {
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name("w", k, name);
    write_file(name, text_of(tables, k));
  }
  reset_program_state();
  std::strcpy(logbook.table_name, "w");
  EXPECT_EQ(read_table1(), TableRead::READ);
  EXPECT_EQ(read_table2(), TableRead::READ);
  EXPECT_EQ(read_table3(), TableRead::READ);
  return dive_tables;
}

TEST(TableText, TheReadersReadBackTheSameValues) {
  TempDir dir;
  fixture::load_tables();
  DiveTables cases[3] = {DiveTables{}, dive_tables, {}};
  // Any 16-bit values, the extremes and negative ones included.
  std::mt19937 random(20);
  std::uniform_int_distribution<int> any(-32768, 32767);
  int16_t* cells = &cases[2].table1_depths[0];
  for (std::size_t i = 0; i < sizeof(DiveTables) / sizeof(int16_t); ++i)
    cells[i] = static_cast<int16_t>(i == 0 ? -32768 : i == 1 ? 32767 : any(random));
  for (const DiveTables& tables : cases) {
    const DiveTables read = written_and_read(tables);
    EXPECT_EQ(std::memcmp(&read, &tables, sizeof read), 0);
  }
}

TEST(TableText, OneRowALineInColumns) {
  fixture::load_tables();
  const std::string t1 = text_of(dive_tables, 1);
  EXPECT_EQ(t1.substr(0, t1.find('\n', t1.find('\n') + 1) + 1),
            "   10  12  14  16  18  20  22  24  26  28  30  32\n"
            "A  12  11  10   9   8   7   6   5   4   3   2   1\n");
  const std::string t2 = text_of(dive_tables, 2);
  EXPECT_EQ(t2.substr(0, 26 * 5 + 2),
            "     Z    Y    X    W    V    U    T    S    R    Q    P    O    N    M    L    "
            "K    J    I    H    G    F    E    D    C    B    A\n");
  const std::string t3 = text_of(dive_tables, 3);
  EXPECT_EQ(t3.substr(t3.find('\n') + 1, 12), "10  26  25  ");
  // Lines: the depths and 26 rows; the letters and 26 rows; the letters and 12 rows.
  for (const auto& [text, lines] : {std::pair{t1, 27}, std::pair{t2, 27}, std::pair{t3, 13}}) {
    int n = 0;
    std::size_t width = std::string::npos;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1, ++n) {
      end = text.find('\n', at);
      if (width == std::string::npos) width = end - at;
      EXPECT_EQ(end - at, width) << "line " << n + 1 << " is not as wide as the first";
    }
    EXPECT_EQ(n, lines);
  }
}

TEST(TableText, TooSmallARoomIsRefused) {
  char text[100];
  EXPECT_EQ(table_file_text(DiveTables{}, 2, text, sizeof text), -1);
}

}  // namespace
