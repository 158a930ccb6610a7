/*
 * Turns a UDDF file into dives for the log in two stages. UddfReader walks the XML once and
 * gathers raw values per dive in FileDive, along with the sites, buddies, suits and tank volumes
 * by their ids. After the walk, read_uddf_dives checks the date of each dive, and dive_of resolves
 * its links and converts its units. The second stage has to wait for the first, since a link may
 * point to an element further down the file. A value that does not fit its field gets a report
 * line and the import goes on.
 */
#include "exchange/import_uddf.h"

#include <fcntl.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "core/cp437.h"
#include "core/dive_fields.h"
#include "exchange/dive_values.h"

namespace {

constexpr double KELVIN_AT_ZERO_CELSIUS = 273.15;
// Rounding up forgives what a decimal number's binary form adds.
constexpr double ROUNDING_SLACK = 1e-9;

// A dive as the file has it, before it is turned into the log's fields.
struct FileDive {
  int number = 0;  // its place among the file's dives, from 1
  std::string datetime;
  std::optional<double> air_temperature, greatest_depth, duration, lowest_temperature, visibility,
      lead, passed_time;
  bool infinity = false;
  // Running results over the waypoints. dive_of falls back on them where the matching summary
  // figure (greatest_depth, duration, lowest_temperature) is missing.
  std::optional<double> deepest_sample, last_sample_time, coldest_sample;
  // The first tankdata, wherever it stands in the dive: its depth in the
  // element stack while it is read, its values and the links in it (to its
  // mix, or to a tank whose volume it leaves to that).
  int tank_depth = -1;
  bool tank_seen = false;
  std::optional<double> tank_volume, pressure_begin, pressure_end;
  std::vector<std::string> tank_links;
  std::vector<std::string> links;
  std::vector<std::string> paragraphs;  // of informationafterdive/notes
  // These lines carry no dive label yet, because the date that belongs in it may still be unread;
  // dive_of puts the label in front.
  std::vector<std::string> report;      // values that are no numbers
};

// Takes the text only if the whole of it, less the blanks at both ends, is one finite number: "
// +18.5 " gives 18.5, while "18,5" and "18 m" stop short of the end and give nothing.
std::optional<double> number_of(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // from_chars takes a minus sign but no plus sign, so a plus is stepped over first.
  if (*begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars also accepts words such as inf and nan, so finiteness needs its own test. A number
  // too large for a double comes back as an error.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

// The reader's walk through the file.
class UddfReader {
 public:
  // The reader is borrowed: the caller creates it, keeps it alive during read_all() and frees it
  // afterwards.
  explicit UddfReader(xmlTextReaderPtr reader) : reader_(reader) {}

  // Reads the whole file; false on an XML error (error_ says which).
  bool read_all() {
    // xmlTextReaderRead gives 1 for a node, 0 at the end of the document and a negative number on
    // an error.
    int result;
    while ((result = xmlTextReaderRead(reader_)) == 1) {
      switch (xmlTextReaderNodeType(reader_)) {
        case XML_READER_TYPE_ELEMENT:
          if (!start_element()) return false;
          break;
        case XML_READER_TYPE_END_ELEMENT:
          end_element();
          break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        case XML_READER_TYPE_WHITESPACE: {
          // One element's text can arrive in several nodes, for instance on both sides of a
          // comment, so the pieces are appended.
          const xmlChar* value = xmlTextReaderConstValue(reader_);
          if (value != nullptr) text_ += reinterpret_cast<const char*>(value);
          break;
        }
        default:
          break;
      }
    }
    // error_ stays empty here, which is how read_uddf_dives tells broken XML from a file with the
    // wrong root.
    if (result < 0) return false;
    if (!root_seen_) error_ = "it holds no XML element";
    return root_seen_;
  }

  std::string error_;
  std::vector<FileDive> dives_;
  std::map<std::string, std::string> sites_, buddies_, suits_;
  std::map<std::string, double> tank_volumes_;  // of the tanks of the equipment, in m³

 private:
  // Counts outwards from the top of the stack: 1 is the innermost open element, 2 the one around
  // it. Beyond the root it gives "", which equals no element name.
  const char* parent(std::size_t up = 1) const {
    return stack_.size() >= up ? stack_[stack_.size() - up].c_str() : "";
  }

  // The XML library allocates the value, so it is copied and then freed here. A missing attribute
  // gives "", the same as an empty one.
  std::string attribute(const char* name) {
    xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }

  // The tests come before the push, so the stack size and parent() describe the surroundings of
  // the new element, just as they do in end_element after the pop.
  bool start_element() {
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader_));
    if (name == nullptr) name = "";
    if (!root_seen_) {
      root_seen_ = true;
      if (!is(name, "uddf")) {
        error_ = std::string("its root element is '") + name + "', not 'uddf'";
        return false;
      }
    }
    const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
    // Text in front of a child element is dropped here. For an element without children, text_
    // holds its whole text when it ends.
    text_.clear();
    // Within a dive only the dive's own data is gathered; a site, suit or tank element found there
    // is not taken as a definition.
    if (in_dive_ >= 0) {
      if (is(name, "tankdata") && !dive_.tank_seen) {
        dive_.tank_seen = true;
        // The number of elements around tankdata. With uddf, profiledata, repetitiongroup and dive
        // open it is 4, and a direct child of tankdata then starts with 5 on the stack.
        dive_.tank_depth = static_cast<int>(stack_.size());
      }
      if (is(name, "link")) {
        // A ref does not tell what kind of thing it points to, so it is kept as it is and looked
        // up once the definitions are complete.
        dive_.links.push_back(attribute("ref"));
        if (in_first_tank()) dive_.tank_links.push_back(dive_.links.back());
      }
      if (is(name, "infinity") && is(parent(), "surfaceintervalbeforedive")) dive_.infinity = true;
    } else if (is(name, "dive") && in_profile_data()) {
      // A fresh FileDive clears what the dive before left behind. The number counts the dives
      // already finished, so a dive that is left out later still keeps its place in the count.
      dive_ = FileDive{};
      dive_.number = static_cast<int>(dives_.size()) + 1;
      // The stack comes back to this size when the dive element is popped, which is how
      // end_element knows that the dive is complete.
      in_dive_ = static_cast<int>(stack_.size());
    } else if (is(name, "buddy") && is(parent(), "diver")) {
      item_id_ = attribute("id");
      first_name_.clear();
      last_name_.clear();
    } else if ((is(name, "site") && is(parent(), "divesite")) || is(name, "suit")) {
      item_id_ = attribute("id");
      item_name_.clear();
    } else if (is(name, "tank")) {
      item_id_ = attribute("id");
      // Without the reset, a tank that gives no volume would be stored with the volume of the tank
      // before it.
      item_volume_.reset();
    }
    stack_.emplace_back(name);
    // The reader sends no end event for a self-closing element, so it is ended here; otherwise it
    // would stay on the stack and put the depths after it out by one.
    if (empty) end_element();
    return true;
  }

  // Whether the element being read lies in the dive's first tankdata.
  bool in_first_tank() const {
    return dive_.tank_depth >= 0 && static_cast<int>(stack_.size()) > dive_.tank_depth;
  }

  // Looks through the whole stack, because a dive can stand inside a repetitiongroup and not
  // directly under profiledata.
  bool in_profile_data() const {
    for (const std::string& name : stack_)
      if (name == "profiledata") return true;
    return false;
  }

  // A text that is no number leaves an earlier value as it was and adds a report line. An empty
  // element counts as such a text.
  void take_number(std::optional<double>& into, const char* what) {
    const std::optional<double> value = number_of(text_);
    if (value) {
      into = value;
    } else {
      dive_.report.push_back(std::string(what) + " \"" + one_line(text_) +
                             "\" is no number; left empty");
    }
  }

  void end_element() {
    if (stack_.empty()) return;
    // A copy, because the pop destroys the string on the stack while the name is still needed
    // below.
    const std::string name = stack_.back();
    stack_.pop_back();
    const char* n = name.c_str();
    const char* up = parent();
    if (in_dive_ >= 0) {
      if (static_cast<int>(stack_.size()) == in_dive_) {
        dives_.push_back(dive_);
        in_dive_ = -1;
      } else if (is(up, "waypoint")) {
        // A sample that is no number is passed over without a report line, unlike the summary
        // values that go through take_number.
        const std::optional<double> value = number_of(text_);
        if (!value) {
        } else if (is(n, "depth")) {
          dive_.deepest_sample = std::max(dive_.deepest_sample.value_or(*value), *value);
        } else if (is(n, "divetime")) {
          // The last readable time wins, whether or not it is the greatest.
          dive_.last_sample_time = *value;
        } else if (is(n, "temperature")) {
          // The first sample is compared with itself and so becomes the starting value; a start at
          // 0 would be lower than a kelvin reading and stay the minimum.
          dive_.coldest_sample = std::min(dive_.coldest_sample.value_or(*value), *value);
        }
      } else if (is(up, "informationbeforedive")) {
        // Kept as raw text; read_datetime takes it apart after the walk, so that a failure can be
        // reported with the original words.
        if (is(n, "datetime")) dive_.datetime = text_;
        if (is(n, "airtemperature")) take_number(dive_.air_temperature, "air temperature");
      } else if (is(up, "surfaceintervalbeforedive") && is(n, "passedtime")) {
        take_number(dive_.passed_time, "surface interval");
      } else if (is(up, "equipmentused") && is(n, "leadquantity")) {
        take_number(dive_.lead, "lead");
      } else if (is(up, "informationafterdive")) {
        if (is(n, "greatestdepth")) take_number(dive_.greatest_depth, "greatest depth");
        if (is(n, "diveduration")) take_number(dive_.duration, "dive duration");
        if (is(n, "lowesttemperature")) take_number(dive_.lowest_temperature, "water temperature");
        if (is(n, "visibility")) take_number(dive_.visibility, "visibility");
      } else if (is(up, "tankdata") && static_cast<int>(stack_.size()) == dive_.tank_depth + 1) {
        if (is(n, "tankvolume")) take_number(dive_.tank_volume, "tank volume");
        if (is(n, "tankpressurebegin")) take_number(dive_.pressure_begin, "start pressure");
        if (is(n, "tankpressureend")) take_number(dive_.pressure_end, "end pressure");
      } else if (is(n, "para") && is(up, "notes") && is(parent(2), "informationafterdive") &&
                 static_cast<int>(stack_.size()) == in_dive_ + 3) {
        // The dive's own notes; those of its symptoms or observations are not.
        dive_.paragraphs.push_back(text_);
      }
      if (is(n, "tankdata") && static_cast<int>(stack_.size()) == dive_.tank_depth)
        dive_.tank_depth = -1;  // the first tankdata is read
    } else if (is(up, "personal") && is(parent(2), "buddy")) {
      // Only a buddy's personal data gets here; that of the owner has another element around it
      // and is passed over.
      if (is(n, "firstname")) first_name_ = text_;
      if (is(n, "lastname")) last_name_ = text_;
    } else if (is(n, "buddy") && is(up, "diver")) {
      std::string whole = first_name_;
      // The blank goes in only between two names, so a first name alone gets no blank behind it.
      if (!whole.empty() && !last_name_.empty()) whole += ' ';
      whole += last_name_;
      // Without an id nothing can link to the buddy, so it is dropped. If an id comes twice, the
      // later one replaces the earlier.
      if (!item_id_.empty()) buddies_[item_id_] = whole;
    } else if (is(n, "name") && (is(up, "site") || is(up, "suit"))) {
      item_name_ = text_;
    } else if (is(n, "site") && is(up, "divesite")) {
      if (!item_id_.empty()) sites_[item_id_] = item_name_;
    } else if (is(n, "suit")) {
      if (!item_id_.empty()) suits_[item_id_] = item_name_;
    } else if (is(n, "tankvolume") && is(up, "tank")) {
      item_volume_ = number_of(text_);
    } else if (is(n, "tank")) {
      // A tank without a readable volume is not stored, which lets dive_of go on to the next tank
      // link of the dive.
      if (!item_id_.empty() && item_volume_) tank_volumes_[item_id_] = *item_volume_;
    }
    text_.clear();
  }

  xmlTextReaderPtr reader_;
  bool root_seen_ = false;
  // The names of the open elements, the root first. Its size is the depth that in_dive_ and
  // tank_depth are measured in.
  std::vector<std::string> stack_;
  std::string text_;
  int in_dive_ = -1;  // the depth of the dive element being read, or -1
  FileDive dive_;
  std::string item_id_, first_name_, last_name_, item_name_;
  std::optional<double> item_volume_;
};

// ---- Into the log's fields -----------------------------------------------------------

struct DateTime {
  CalendarDate date;
  TimeOfDay time;
  double second;
};

// A run of one to max digits at text[at]: its number, at moved past it.
std::optional<int> digits_at(const std::string& text, std::size_t& at, std::size_t max) {
  // The callers pass a max of 2 or 4, which keeps the value far inside an int.
  std::size_t length = 0;
  int value = 0;
  while (at + length < text.size() && length < max && text[at + length] >= '0' &&
         text[at + length] <= '9')
    value = value * 10 + (text[at + length++] - '0');
  if (length == 0) return std::nullopt;
  at += length;
  return value;
}

// Steps over one character if it is among any_of. Otherwise at stays where it is, so a caller can
// go on with another form, as with the seconds, which may be missing.
bool char_at(const std::string& text, std::size_t& at, const char* any_of) {
  if (at >= text.size() || std::strchr(any_of, text[at]) == nullptr) return false;
  ++at;
  return true;
}

// What a datetime gives: a moment, a date without its time of day, or
// nothing that can be read.
struct ReadDateTime {
  enum Kind { UNREADABLE, NO_TIME, READ } kind = UNREADABLE;
  DateTime when{};
};

// YYYY-M-DTH:MM, each part but the year with or without its leading zero, T
// or a blank between date and time; seconds, fractions and a zone after it
// or not (the zone is ignored: the log keeps the time of day of the place).
ReadDateTime read_datetime(const std::string& raw) {
  const std::size_t first = raw.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = raw.find_last_not_of(" \t\r\n");
  const std::string text = raw.substr(first, last - first + 1);
  // Moves along as the parts are taken: in "2023-7-4T9:05" it is 4 after the year, 6 after the
  // month, 8 after the day and 10 after the hour.
  std::size_t at = 0;
  const std::optional<int> year = text.size() >= 4 ? digits_at(text, at, 4) : std::nullopt;
  // The year needs exactly four digits: "23-07-04" leaves at on 2 and is unreadable.
  if (!year || at != 4 || !char_at(text, at, "-")) return {};
  const std::optional<int> month = digits_at(text, at, 2);
  if (!month || !char_at(text, at, "-")) return {};
  const std::optional<int> day_of_month = digits_at(text, at, 2);
  if (!day_of_month) return {};
  const std::optional<CalendarDate> date = calendar_date(*year, *month, *day_of_month);
  if (!date) return {};
  // From here on the date is known. A text that ends now gives NO_TIME, which gets a different
  // report line from one that cannot be read.
  ReadDateTime read{ReadDateTime::NO_TIME, DateTime{*date, {}, 0}};
  if (at == text.size()) return read;
  if (!char_at(text, at, "Tt ")) return {};
  if (at == text.size()) return read;
  const std::optional<int> hour = digits_at(text, at, 2);
  if (!hour || !char_at(text, at, ":")) return {};
  const std::optional<int> minute = digits_at(text, at, 2);
  if (!minute) return {};
  const std::optional<TimeOfDay> time = time_of_day(*hour, *minute);
  if (!time) return {};
  read.when.time = *time;
  if (char_at(text, at, ":")) {
    const std::optional<int> second = digits_at(text, at, 2);
    if (!second || *second > 60) return {};
    // A leap second, 60, is taken as 59. Fractions are then skipped without being kept.
    read.when.second = std::min(*second, 59);
    while (at < text.size() && (text[at] == '.' || (text[at] >= '0' && text[at] <= '9'))) ++at;
  }
  // Then only a zone, whatever its form: Z, +02:00, -0500, +00:07.
  if (at < text.size() && !std::strchr("Zz+-", text[at])) return {};
  read.kind = ReadDateTime::READ;
  return read;
}

// Rounds up by negating a rounding down: 18.2 gives 19 and 18.0 gives 18. With the slack,
// 30.0000000001 stays 30 and does not become 31.
long long rounded_up(double value) {
  return -whole_number_below(ROUNDING_SLACK - value);
}

long long rounded(double value) {
  // llround has no defined result beyond the range of long long, so the value is limited first.
  // This also covers an infinity that a unit conversion may produce.
  return std::llround(std::clamp(value, -WHOLE_NUMBER_LIMIT, WHOLE_NUMBER_LIMIT));
}

// At most two decimals, without needless zeros: 18.50 becomes "18.5" and 18.00 becomes "18". For
// 0.00 the removal of zeros ends at the point, so "0" is left.
std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A figure rounded into the number field, a line for a value that does not
// fit it. The file's value is given in the field's unit.
void fit(DiveRecord& dive, int editor_field, long long value, double original,
         const std::string& label, std::vector<std::string>& report) {
  const DiveField& field = editor_dive_field(editor_field);
  // field.number is a pointer to a member of DiveRecord, so this one function can fill different
  // number fields.
  int16_t& into = dive.*field.number;
  if (value >= field.lowest && value <= field.highest) {
    into = static_cast<int16_t>(value);
    return;
  }
  // The nearer bound is stored in place of the value, and the report line gives both.
  const int to = value < field.lowest ? field.lowest : field.highest;
  const std::string unit = utf8_of_cp437(field.unit);
  report.push_back(label + ": " + field.name + " " + decimal(original) + " " + unit +
                   " does not fit the field; " + std::to_string(to) + " " + unit);
  into = static_cast<int16_t>(to);
}

void fit_celsius(DiveRecord& dive, int editor_field, double kelvin, const std::string& label,
                 std::vector<std::string>& report) {
  // 291.15 K gives 18 °C.
  const double c = kelvin - KELVIN_AT_ZERO_CELSIUS;
  fit(dive, editor_field, rounded(c), c, label, report);
}

// A text of the file into a text field, behind the field's prefix.
void set_text(DiveRecord& dive, int editor_field, const std::string& text, const std::string& label,
              std::vector<std::string>& report) {
  const DiveField& field = editor_dive_field(editor_field);
  set_text_field(text_of(dive, field), field.highest, field.prefix, text, true, label, field.name,
                 report);
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) {
    // Empty parts are skipped, so no separator is doubled or left hanging: "a", "" and "b" give
    // "a, b".
    if (part.empty()) continue;
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

// Holds references into the UddfReader, which has to outlive it.
struct Definitions {
  const std::map<std::string, std::string>& sites;
  const std::map<std::string, std::string>& buddies;
  const std::map<std::string, std::string>& suits;
  const std::map<std::string, double>& tank_volumes;
};

ImportedDive dive_of(const FileDive& f, const DateTime& when, const Definitions& names,
                     DateOrder order, std::vector<std::string>& report) {
  ImportedDive dive;
  const std::string minute = time_text(when.time);
  dive.label = "dive " + std::to_string(f.number) + " (" + iso_date(when.date) + " " + minute + ")";
  dive.position = f.number;
  for (const std::string& line : f.report) report.push_back(dive.label + ": " + line);
  const std::string& label = dive.label;

  DiveRecord& r = dive.record;
  // Comes before the fields are filled, so that those the file says nothing about keep what this
  // call gives them.
  init_empty_dive(r);
  dive.date_known = dive.time_known = true;
  dive.start = local_seconds(when.date, when.time, when.second);
  // In the log's own forms, which fit their fields as they are.
  set_text(r, FIELD_DATE, date_text(when.date, order), label, report);
  set_text(r, FIELD_TIME_OF_DAY, minute, label, report);

  const std::optional<double> depth = f.greatest_depth ? f.greatest_depth : f.deepest_sample;
  // Depth and bottom time are rounded up, the other figures below to the nearest whole number:
  // 18.2 m is passed on as 19.
  if (depth) fit(r, FIELD_DEPTH, rounded_up(*depth), *depth, label, report);
  dive.duration_seconds = f.duration ? f.duration : f.last_sample_time;
  if (dive.duration_seconds) {
    // 2430 s are 40.5 minutes, which go into the field as 41.
    const double minutes = *dive.duration_seconds / 60.0;
    fit(r, FIELD_BOTTOM_TIME, rounded_up(minutes), minutes, label, report);
  }

  // If the file gives both, infinity goes before a passed time. A negative passed time is ignored,
  // and the interval then counts as not given.
  if (f.infinity) {
    r.surface_interval = LONGEST_SURFACE_INTERVAL;
    dive.interval_given = true;
  } else if (f.passed_time && *f.passed_time >= 0) {
    // Rounded down to whole minutes: 5430 s are 90.5 minutes and give 90.
    const long long minutes = whole_number_below(*f.passed_time / 60.0);
    r.surface_interval = surface_interval_of_minutes(minutes);
    dive.interval_given = true;
    if (minutes > LONGEST_SURFACE_INTERVAL_MINUTES)
      report.push_back(label + ": surface interval " + minutes_as_hours(minutes) +
                       " is longer than the field takes; " +
                       surface_interval_text(LONGEST_SURFACE_INTERVAL));
    // Some seconds of interval that round down to 0 get a report line; a passed time of exactly 0
    // loses nothing and needs none.
    if (minutes == 0 && *f.passed_time > 0)
      report.push_back(label + ": surface interval " + decimal(*f.passed_time) +
                       " s is under a minute; 0:00");
  }

  std::string site, suit;
  std::vector<std::string> buddies;
  // Each ref is looked up among the sites, suits and buddies; one that is found in none of them is
  // passed over.
  for (const std::string& ref : f.links) {
    // The first site with a name wins. A site stored with an empty name leaves the place open for
    // a later link.
    if (names.sites.count(ref) != 0 && site.empty()) site = names.sites.at(ref);
    if (names.suits.count(ref) != 0 && suit.empty()) suit = names.suits.at(ref);
    // Compared by name and not by id, so two ids with the same name give one entry.
    if (names.buddies.count(ref) != 0 &&
        std::find(buddies.begin(), buddies.end(), names.buddies.at(ref)) == buddies.end())
      buddies.push_back(names.buddies.at(ref));
  }
  set_text(r, FIELD_LOCATION, site, label, report);
  set_text(r, FIELD_BUDDY, joined(buddies, ", "), label, report);
  set_text(r, FIELD_SUIT, suit, label, report);
  set_text(r, FIELD_COMMENT, joined(f.paragraphs, " "), label, report);

  if (f.air_temperature) fit_celsius(r, FIELD_AIR_TEMPERATURE, *f.air_temperature, label, report);
  const std::optional<double> water =
      f.lowest_temperature ? f.lowest_temperature : f.coldest_sample;
  if (water) fit_celsius(r, FIELD_WATER_TEMPERATURE, *water, label, report);
  // The first tank's volume, else that of a tank it links to.
  std::optional<double> tank_volume = f.tank_volume;
  // The links are tried in file order, and the first one with a stored volume is used.
  for (const std::string& ref : f.tank_links)
    if (!tank_volume && names.tank_volumes.count(ref) != 0)
      tank_volume = names.tank_volumes.at(ref);
  if (tank_volume) {
    // Cubic metres to litres: 0.012 gives 12.
    const double litres = *tank_volume * 1000.0;
    fit(r, FIELD_TANK_VOLUME, rounded(litres), litres, label, report);
  }
  if (f.pressure_begin) {
    // Pascals to bar: 20000000 gives 200.
    const double bar = *f.pressure_begin / 1e5;
    fit(r, FIELD_START_PRESSURE, rounded(bar), bar, label, report);
  }
  if (f.pressure_end) {
    const double bar = *f.pressure_end / 1e5;
    fit(r, FIELD_END_PRESSURE, rounded(bar), bar, label, report);
  }
  if (f.lead) fit(r, FIELD_WEIGHT_BELT, rounded(*f.lead), *f.lead, label, report);
  if (f.visibility) fit(r, FIELD_VISIBILITY, rounded(*f.visibility), *f.visibility, label, report);
  return dive;
}

}  // namespace

UddfDives read_uddf_dives(const std::string& path, DateOrder order) {
  UddfDives result;
  // Opened here, not by the XML library: a plain file only, never "-" for
  // standard input, a URL or a device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = std::string("cannot open it: ") + std::strerror(errno);
    return result;
  }
  // Asked of the open descriptor and not of the path, so the answer holds for the very file that
  // is read below.
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    result.error = "it is not a regular file";
    ::close(fd);
    return result;
  }
  if (status.st_size == 0) {
    result.error = "the file is empty";
    ::close(fd);
    return result;
  }
  // The reader does not close the descriptor, so this function does so on each way out. NONET
  // forbids network access while parsing, and NOERROR and NOWARNING keep the library from printing
  // messages itself.
  xmlTextReaderPtr reader =
      xmlReaderForFd(fd, path.c_str(), nullptr,
                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (reader == nullptr) {
    ::close(fd);
    result.error = "the XML reader could not be set up";
    return result;
  }
  // The error handler writes into this string, so it must live as long as the reader.
  std::string xml_error;
  xmlTextReaderSetStructuredErrorHandler(
      reader,
      [](void* sink, auto* error) {
        std::string& first = *static_cast<std::string*>(sink);
        // Warnings are skipped and the first error is kept, since later ones are often just its
        // consequences.
        if (error == nullptr || error->level < XML_ERR_ERROR || !first.empty()) return;
        std::string message = error->message != nullptr ? error->message : "an error";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
          message.pop_back();
        first = "line " + std::to_string(error->line) + ": " + message;
      },
      &xml_error);

  UddfReader walk(reader);
  const bool read = walk.read_all();
  xmlFreeTextReader(reader);
  ::close(fd);
  if (!read) {
    // The walk sets error_ for a missing or wrong root; if it is empty, the parser itself has
    // failed and its own message is used.
    if (!walk.error_.empty()) {
      result.error = "it is no UDDF: " + walk.error_;
    } else {
      result.error = "it is no well-formed XML (" +
                     (xml_error.empty() ? std::string("the reader stopped") : xml_error) + ")";
    }
    return result;
  }

  // Built after the walk, when the maps are complete.
  const Definitions names{walk.sites_, walk.buddies_, walk.suits_, walk.tank_volumes_};
  for (const FileDive& f : walk.dives_) {
    const ReadDateTime read_when = read_datetime(f.datetime);
    const std::string dive_number = "dive " + std::to_string(f.number) + ": ";
    if (read_when.kind != ReadDateTime::READ) {
      // An empty dive that only carries the first interval says nothing.
      if (!f.greatest_depth && !f.deepest_sample && !f.duration && !f.last_sample_time) continue;
      ++result.left_out;
      const std::string what =
          f.datetime.empty() ? std::string("it has no date and time")
          : read_when.kind == ReadDateTime::NO_TIME
              ? "its date \"" + one_line(f.datetime) + "\" has no time of day"
              : "its date and time \"" + one_line(f.datetime) + "\" cannot be read";
      result.report.push_back(
          {f.number, dive_number + what + ", so it cannot be placed in the log; left out"});
      continue;
    }
    const DateTime& when = read_when.when;
    if (when.date.year < FIRST_TWO_DIGIT_YEAR || when.date.year > LAST_TWO_DIGIT_YEAR) {
      // The log writes years in two digits, which read back only in their span.
      ++result.left_out;
      result.report.push_back(
          {f.number, dive_number + "its year " + std::to_string(when.date.year) +
                         " cannot be written in the log's two digits; left out"});
      continue;
    }
    // dive_of writes plain lines; they are moved into the report with the dive's number in the
    // file.
    std::vector<std::string> lines;
    result.dives.push_back(dive_of(f, when, names, order, lines));
    for (std::string& line : lines) result.report.push_back({f.number, std::move(line)});
  }
  // Stable, so dives with the same start keep their order in the file.
  std::stable_sort(result.dives.begin(), result.dives.end(),
                   [](const ImportedDive& a, const ImportedDive& b) { return a.start < b.start; });
  // Set only here, so each early return above leaves it false. A file without dives still counts
  // as read.
  result.read = true;
  return result;
}
