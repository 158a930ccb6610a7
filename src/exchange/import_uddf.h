// Reading the dives of a UDDF file (versions 3.0 to 3.3, as logbook programs
// and dive computer software write them) as a stream, with libxml2's text
// reader: elements are matched by their local name in any namespace, unknown
// ones are passed over, and the profile samples are summed up as they go by
// (the deepest depth, the last dive time, the lowest temperature), so that a
// file of any size takes little memory.
#pragma once

#include <string>
#include <vector>

#include "exchange/dive_values.h"
#include "exchange/import_merge.h"

struct UddfDives {
  // False for a file that cannot be opened, is empty, is no well-formed XML
  // or has no uddf root; error says why.
  bool read = false;
  std::string error;
  std::vector<ImportedDive> dives;  // in date and time order
  int left_out = 0;                 // dives without a date and time of day
  ImportReport report;              // a line for each value changed on the way
};

// The dives of the file, their dates written in the given order.
UddfDives read_uddf_dives(const std::string& path, DateOrder order);
