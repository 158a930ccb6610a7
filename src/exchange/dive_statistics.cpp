/*
 * Boils a list of dives down to one set of figures in a single pass, then words those figures as
 * label and value lines. The record dives are kept as whole copies, so the second step can name a
 * record's number, date and place without the list. It reads nothing but the struct it is given,
 * and a record or date that was never set comes out as "-".
 */
#include "exchange/dive_statistics.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "45 m, dive 3, 04.06.24, Nordwand": the figure and where the dive stands.
std::string dive_line(const std::string& figure, const DiveValues& v) {
  std::string text = figure + ", dive " + std::to_string(v.number);
  if (!v.date.empty()) text += ", " + v.date;
  if (!v.location.empty()) text += ", " + v.location;
  return text;
}

std::string record_line(const std::optional<DiveValues>& dive, int figure, const char* unit) {
  if (!dive) return "-";
  return dive_line(std::to_string(figure) + " " + unit, *dive);
}

}  // namespace

DiveStatistics dive_statistics(const std::vector<DiveValues>& dives) {
  DiveStatistics s;
  std::vector<std::pair<std::string, int>> locations;  // in the order the log first names them
  std::set<std::string> buddies;
  for (const DiveValues& v : dives) {
    ++s.dives;
    if (v.complete) ++s.complete;
    if (!v.off_table.empty()) ++s.off_tables;
    s.bottom_time += v.bottom_time;
    // An empty record takes the first dive even at depth 0. After that only a strictly greater
    // figure replaces it: of depths 30, 45, 45 the second dive stays.
    if (!s.deepest || v.depth > s.deepest->depth) s.deepest = v;
    if (!s.longest || v.bottom_time > s.longest->bottom_time) s.longest = v;
    // Without this test an untyped 0 would beat a real 4 as the coldest. Values below zero do
    // count.
    if (v.water_temperature != 0) {
      if (!s.coldest_water || v.water_temperature < s.coldest_water->water_temperature)
        s.coldest_water = v;
      if (!s.warmest_water || v.water_temperature > s.warmest_water->water_temperature)
        s.warmest_water = v;
    }
    if (v.date_read) {
      if (!s.first_date || earlier_date(*v.date_read, *s.first_date)) s.first_date = v.date_read;
      if (!s.last_date || earlier_date(*s.last_date, *v.date_read)) s.last_date = v.date_read;
    }
    const std::string location = trimmed(v.location);
    if (!location.empty()) {
      // A linear search in a vector, since a map would lose the order of first naming that settles
      // ties below.
      auto known = std::find_if(locations.begin(), locations.end(),
                                [&](const auto& l) { return l.first == location; });
      if (known == locations.end()) {
        locations.emplace_back(location, 1);
      } else {
        ++known->second;
      }
    }
    const std::string buddy = trimmed(v.buddy);
    if (!buddy.empty()) buddies.insert(buddy);
  }
  s.buddies = static_cast<int>(buddies.size());
  // The count starts at 0 and must be exceeded, so of two locations with 2 dives each the one
  // named first stays.
  for (const auto& [location, count] : locations)
    if (count > s.most_dived_count) {
      s.most_dived_location = location;
      s.most_dived_count = count;
    }
  return s;
}

std::vector<StatisticsLine> statistics_lines(const DiveStatistics& s) {
  // The figure is worked out before record_line can test for an empty record, so each one is
  // guarded here; the 0 is never printed.
  return {
      {"Dives logged:", std::to_string(s.dives) + " (" + std::to_string(s.complete) +
                            " complete, " + std::to_string(s.dives - s.complete) + " incomplete)"},
      {"Total bottom time:", minutes_as_hours(s.bottom_time)},
      {"Deepest dive:", record_line(s.deepest, s.deepest ? s.deepest->depth : 0, "m")},
      {"Longest dive:", record_line(s.longest, s.longest ? s.longest->bottom_time : 0, "min")},
      {"First date:", s.first_date ? iso_date(*s.first_date) : "-"},
      {"Last date:", s.last_date ? iso_date(*s.last_date) : "-"},
      {"Off the tables:", plural(s.off_tables, "dive", "dives")},
      {"Coldest water:",
       record_line(s.coldest_water, s.coldest_water ? s.coldest_water->water_temperature : 0,
                   "°C")},
      {"Warmest water:",
       record_line(s.warmest_water, s.warmest_water ? s.warmest_water->water_temperature : 0,
                   "°C")},
      {"Most dived location:",
       s.most_dived_location.empty()
           ? "-"
           : s.most_dived_location + ", " + plural(s.most_dived_count, "dive", "dives")},
      {"Buddies:", std::to_string(s.buddies)},
  };
}
