// One diver's log as UDDF 3.2.2 (Universal Dive Data Format), written with
// libxml2's text writer.
//
// The exported diver is the owner; the other diver and every distinct buddy
// text are buddies, every distinct location a site, and each dive links its
// site and buddy. A dive whose start group is '-' (or that has no group)
// begins a repetition group; the dives after it join that group. Numbers are
// in SI units (depths in metres, times in seconds, temperatures in kelvin,
// pressures in pascal, volumes in cubic metres, lead in kilograms); a
// number field that holds 0, the editor's empty value, is left out where
// UDDF lets it be. A dive whose date cannot be read cannot be placed in time
// and is left out.
#pragma once

#include <string>
#include <vector>

#include "core/logbook.h"
#include "exchange/dive_values.h"

extern const char UDDF_NAMESPACE[];

struct UddfExport {
  std::string xml;
  // One line for each dive left out because its date cannot be read.
  std::vector<std::string> left_out;
  bool written;  // false when the writer failed
};

UddfExport uddf_of_diver(const Logbook& book, int diver, DateOrder order);
