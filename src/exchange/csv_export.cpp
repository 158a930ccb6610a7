#include "exchange/csv_export.h"

#include <vector>

#include "core/cp437.h"
#include "exchange/dive_values.h"

const char CSV_COLUMNS[] =
    "diver,dive,complete,date,date_iso,time,location,surface_interval,surface_interval_min,"
    "depth_m,bottom_time_min,group_start,residual_nitrogen_time_min,group_end,off_table,buddy,"
    "weight_kg,tank_l,pressure_start_bar,pressure_end_bar,suit,air_c,water_c,visibility_m,"
    "comment";

namespace {

constexpr const char ROW_END[] = "\r\n";

std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += between;
    text += w;
  }
  return text;
}

std::string row(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    text += csv_field(fields[i]);
  }
  return text + ROW_END;
}

}  // namespace

// By hand, not with libcsv's writer: that quotes every field, this only those that need it.
std::string csv_field(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csv_of_logbook(const Logbook& book, DateOrder order) {
  std::string csv = std::string(CSV_COLUMNS) + ROW_END;
  for (int diver = 0; diver < DIVER_CAPACITY; ++diver) {
    const DiverLog& log = book.divers[diver];
    const std::string name = utf8_of_cp437(log.diver_name, NAME_SIZE);
    for (const DiveValues& v : logged_dives(log, order)) {
      csv += row({
          name,
          std::to_string(v.number),
          v.complete ? "yes" : "no",
          v.date,
          v.date_read ? iso_date(*v.date_read) : "",
          v.time,
          v.location,
          minutes_as_hours(surface_interval_minutes(v.surface_interval)),
          std::to_string(surface_interval_minutes(v.surface_interval)),
          std::to_string(v.depth),
          std::to_string(v.bottom_time),
          v.group_start.shown,
          v.residual_nitrogen_time,
          v.group_end.shown,
          joined(v.off_table, "; "),
          v.buddy,
          std::to_string(v.weight),
          std::to_string(v.tank_volume),
          std::to_string(v.start_pressure),
          std::to_string(v.end_pressure),
          v.suit,
          std::to_string(v.air_temperature),
          std::to_string(v.water_temperature),
          std::to_string(v.visibility),
          v.comment,
      });
    }
  }
  return csv;
}
