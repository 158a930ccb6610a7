// One golden picture per layout: the first page of each, rendered small by
// pdftoppm, against a PNG in tests/print/golden/. The comparison allows for
// the way another version of the renderer or the fonts smooths edges, and
// sees anything drawn elsewhere or missing. A changed layout is recorded by
// running the test with TAVRO_UPDATE_GOLDEN=1 and committing the pictures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/print/print_support.h"

namespace {

constexpr int DOTS_PER_INCH = 36;
// A pixel differs when a channel is this far off; a page may have this share
// of its pixels differ.
constexpr int CHANNEL_TOLERANCE = 64;
constexpr double DIFFERING_SHARE = 0.005;

const std::string GOLDEN_DIR = TAVRO_PRINT_GOLDEN_DIR;

unsigned char channel(const unsigned char* row, int x, int shift) {
  const auto pixel = reinterpret_cast<const uint32_t*>(row)[x];
  return static_cast<unsigned char>(pixel >> shift);
}

bool write_png(const Picture& picture, const std::string& path) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

// The share of pixels that differ from the golden picture, or -1 when its
// size is another.
double differing_share(const Picture& picture, const std::string& path) {
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  double share = -1;
  if (cairo_surface_status(golden) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(golden) == picture.width &&
      cairo_image_surface_get_height(golden) == picture.height) {
    const unsigned char* data = cairo_image_surface_get_data(golden);
    const int stride = cairo_image_surface_get_stride(golden);
    long differing = 0;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const unsigned char* p =
            &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        const unsigned char* row = data + y * stride;
        const int shifts[3] = {16, 8, 0};
        for (int c = 0; c < 3; ++c)
          if (std::abs(p[c] - channel(row, x, shifts[c])) > CHANNEL_TOLERANCE) {
            ++differing;
            break;
          }
      }
    share = static_cast<double>(differing) / (static_cast<double>(picture.width) * picture.height);
  }
  cairo_surface_destroy(golden);
  return share;
}

TEST(PrintGoldenPictures, TheFirstPageOfEachLayout) {
  REQUIRE_POPPLER_UTILS();
  set_printed_logbook(6, 0);
  logbook.divers[0].dives[1].edit_state = EDIT_STATE_NEW;
  logbook.divers[0].dives[3].residual_nitrogen_time = 999;
  struct Case {
    const char* name;
    PrintLayout layout;
  };
  for (const Case& c : {Case{"summary", PrintLayout::SUMMARY}, Case{"list", PrintLayout::LIST},
                        Case{"pages", PrintLayout::PAGES}}) {
    PrintRequest request = request_of(c.layout);
    request.divers = {0};
    request.demonstration_tables = true;
    const Picture page = pdf_page_picture(printed_pdf(request), 1, DOTS_PER_INCH);
    ASSERT_GT(page.width, 0) << c.name;
    const std::string path = GOLDEN_DIR + "/" + c.name + ".png";
    if (std::getenv("TAVRO_UPDATE_GOLDEN") != nullptr) {
      std::filesystem::create_directories(GOLDEN_DIR);
      EXPECT_TRUE(write_png(page, path)) << path;
      continue;
    }
    if (!std::filesystem::exists(path)) {
      SKIP_CASE_OR_FAIL_UNDER_CI("no golden picture " + path +
                                 " (run the test with TAVRO_UPDATE_GOLDEN=1)");
      continue;
    }
    const double share = differing_share(page, path);
    EXPECT_GE(share, 0) << path << ": a picture of another size";
    EXPECT_LE(share, DIFFERING_SHARE)
        << c.name << ": " << share * 100 << "% of the pixels differ from " << path;
  }
}

}  // namespace
