// What the 80x25 cells show, read for assertions: printed text, and pictures
// of screen areas as glyphs and as attribute letters.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"

// Every cell of the screen, row after row, without line breaks: a message
// that wrapped past column 80 reads on as one text.
std::string all_cells();
// Whether a line of that text was printed, starting at the left edge.
bool printed_line(const std::string& text);
// Whether the screen shows the text anywhere (rows joined).
bool printed_anywhere(const std::string& text);

// The glyphs of a rectangle, one UTF-8 string per row, cut at column 80: of
// the screen as drawn so far, or of a screen recorded at a key read.
std::vector<std::string> glyph_rows(int x, int y, int width, int height);
std::vector<std::string> glyph_rows(const ScreenModel& screen, int x, int y, int width, int height);

// An attribute as one letter: '.' normal (0x07), 'g' grey frame (0x77), 'r'
// red (0x04), 'h' highlight (0xF0), 'n' number colours (0x70), 'M' marker on
// (0x8F), 'm' marker off (0x00), '?' any other.
char attribute_letter(uint8_t attribute);
// The attributes of a rectangle, one letter per cell and one string per row.
std::vector<std::string> attribute_rows(int x, int y, int width, int height);
std::vector<std::string> attribute_rows(const ScreenModel& screen, int x, int y, int width,
                                        int height);

// Every cell of the screen that shows the highlight (blinking black on light
// grey), as (column, row).
std::vector<std::pair<int, int>> highlighted_cells();
