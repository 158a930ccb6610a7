/*
 * Reads the screen back in two ways. The searches for printed text run over all_cells, one string
 * of the whole screen, while glyph_rows and attribute_rows cut rectangles out of a ScreenModel,
 * the current one unless a recorded one is passed. Positions count from 1 as on the console, the
 * cells array from 0, hence the - 1 in each access.
 */
#include "tests/support/screen_pictures.h"

#include "tests/support/test_terminal.h"

std::string all_cells() {
  std::string s;
  for (int y = 1; y <= SCREEN_ROWS; ++y) s += screen_text(1, y, SCREEN_COLUMNS);
  return s;
}

bool printed_line(const std::string& text) {
  const std::string cells = all_cells();
  // Offsets divisible by the width are left edges: 160 is the start of row 3 at 80 columns. The
  // search resumes one character on, since a match inside a row does not rule out a later one at
  // an edge.
  for (size_t at = cells.find(text); at != std::string::npos; at = cells.find(text, at + 1))
    if (at % SCREEN_COLUMNS == 0) return true;
  return false;
}

bool printed_anywhere(const std::string& text) {
  return all_cells().find(text) != std::string::npos;
}

std::vector<std::string> glyph_rows(const ScreenModel& screen, int x, int y, int width,
                                    int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string cells;
    // Only the right edge is cut: x = 78 with width 10 gives 3 cells. The caller keeps the rows on
    // the screen.
    for (int c = 0; c < width && x + c <= SCREEN_COLUMNS; ++c)
      cells += static_cast<char>(screen.cells[y + r - 1][x + c - 1].ch);
    rows.push_back(to_utf8(cells));
  }
  return rows;
}

std::vector<std::string> glyph_rows(int x, int y, int width, int height) {
  return glyph_rows(screen_model(), x, y, width, height);
}

char attribute_letter(uint8_t attribute) {
  switch (attribute) {
    case 0x07:
      return '.';
    case 0x77:
      return 'g';
    case 0x04:
      return 'r';
    case 0xF0:
      return 'h';
    case 0x70:
      return 'n';
    case 0x8F:
      return 'M';
    case 0x00:
      return 'm';
    default:
      return '?';
  }
}

std::vector<std::string> attribute_rows(const ScreenModel& screen, int x, int y, int width,
                                        int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    // Nothing is cut here, unlike in glyph_rows: the whole rectangle has to lie on the screen.
    for (int c = 0; c < width; ++c)
      row += attribute_letter(screen.cells[y + r - 1][x + c - 1].attr);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> attribute_rows(int x, int y, int width, int height) {
  return attribute_rows(screen_model(), x, y, width, height);
}

std::vector<std::pair<int, int>> highlighted_cells() {
  std::vector<std::pair<int, int>> cells;
  // Going row by row fixes the order of the result, so tests can compare it with a literal list.
  for (int y = 1; y <= SCREEN_ROWS; ++y)
    for (int x = 1; x <= SCREEN_COLUMNS; ++x)
      if (attr_at(x, y) == 0xF0) cells.emplace_back(x, y);
  return cells;
}
