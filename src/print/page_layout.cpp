#include "print/page_layout.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>

namespace {

constexpr double POINTS_PER_MM = 72 / 25.4;
constexpr double MARGIN = 15 * POINTS_PER_MM;
constexpr double FOOT_HEIGHT = 20;  // two lines where one does not hold the foot
constexpr double FOOT_GAP = 8;
constexpr double BLOCK_GAP = 18;  // between the two blocks of a page
constexpr double HEAD_HEIGHT = 40;
constexpr double SIGNATURE_HEIGHT = 78;
constexpr double MIDDLE_GAP = 10;

}  // namespace

PaperSize paper_size(Paper paper) {
  switch (paper) {
    case Paper::A5:
      return {148 * POINTS_PER_MM, 210 * POINTS_PER_MM};
    case Paper::LETTER:
      return {612, 792};
    case Paper::A4:
      break;
  }
  return {210 * POINTS_PER_MM, 297 * POINTS_PER_MM};
}

Paper paper_of_millimetres(int width, int height) {
  if (width == 216 && height == 279) return Paper::LETTER;
  if (width == 148 && height == 210) return Paper::A5;
  return Paper::A4;
}

Paper paper_from_locale() {
  if (std::setlocale(LC_PAPER, "") == nullptr) return Paper::A4;
  // glibc gives the two numbers in the place of the pointers.
  const auto width =
      static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
  const auto height =
      static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
  return paper_of_millimetres(width, height);
}

PageFrame page_frame(Paper paper) {
  PageFrame frame{};
  frame.paper = paper_size(paper);
  const double width = frame.paper.width - 2 * MARGIN;
  frame.foot = {MARGIN, frame.paper.height - MARGIN - FOOT_HEIGHT, width, FOOT_HEIGHT};
  frame.body = {MARGIN, MARGIN, width, frame.foot.y - FOOT_GAP - MARGIN};
  frame.dives_per_page = dives_per_page(paper);
  return frame;
}

int dives_per_page(Paper paper) {
  return paper == Paper::A5 ? 1 : 2;
}

Box dive_block(const PageFrame& frame, int index) {
  const int blocks = frame.dives_per_page;
  const double height = (frame.body.height - (blocks - 1) * BLOCK_GAP) / blocks;
  return {frame.body.x, frame.body.y + index * (height + BLOCK_GAP), frame.body.width, height};
}

Box block_head(const Box& block) {
  return {block.x, block.y, block.width, HEAD_HEIGHT};
}

Box block_signature_row(const Box& block) {
  return {block.x, block.y + block.height - SIGNATURE_HEIGHT, block.width, SIGNATURE_HEIGHT};
}

// The profile takes the left part of the middle, as wide as the dive card's
// 15 columns of cells half as wide as they are high allow in its height.
Box block_profile(const Box& block) {
  const double top = block.y + HEAD_HEIGHT;
  const double height = block_signature_row(block).y - MIDDLE_GAP - top;
  const double width = block.width * 0.42;
  return {block.x, top, width, height};
}

Box block_details(const Box& block) {
  const Box profile = block_profile(block);
  const double x = profile.x + profile.width + 2 * MIDDLE_GAP;
  return {x, profile.y, block.x + block.width - x, profile.height};
}
