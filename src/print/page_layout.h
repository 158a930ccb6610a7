// Where things stand on a printed page, in points from the page's top left
// corner: the body between the margins, the foot, the dive blocks of the
// pages layout and the profile within a block.
#pragma once

#include "print/print_logbook.h"

struct Box {
  double x, y, width, height;
};

struct PageFrame {
  PaperSize paper;
  Box body;  // what a layout fills
  Box foot;  // the foot line under it
  int dives_per_page;
};
PageFrame page_frame(Paper paper);

// Two dive blocks a page, one on A5.
int dives_per_page(Paper paper);
// Block index (0 at the top) of a page of the pages layout.
Box dive_block(const PageFrame& frame, int index);
// Inside a block: its head line, the profile picture, the details beside it
// and the three boxes to fill in along its bottom.
Box block_head(const Box& block);
Box block_profile(const Box& block);
Box block_details(const Box& block);
Box block_signature_row(const Box& block);
