/*
 * Writes one diver's log as a UDDF document held in memory. uddf_of_diver first drops the dives
 * whose date cannot be read, then gives ids to the buddies and sites, because these are written
 * ahead of the dives that link to them. The elements go out through Writer in document order, with
 * each start() matched by an end(). Writer remembers a failure and skips later calls, so the
 * result is checked once, after finish(). What UDDF has no place for goes into the notes of the
 * dive.
 */
#include "exchange/uddf_export.h"

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <map>

#include "core/cp437.h"
#include "core/dive_fields.h"
#include "exchange/dive_values.h"
#include "tables/dive_tables.h"

const char UDDF_NAMESPACE[] = "http://www.streit.cc/uddf/3.2/";

namespace {

constexpr const char UDDF_VERSION[] = "3.2.2";
constexpr const char GENERATOR_VERSION[] = "1.02";

const xmlChar* xml_text(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// The text writer, with every failure remembered.
class Writer {
 public:
  // If the buffer or the writer cannot be created, ok_ stays false and the other methods do
  // nothing.
  Writer() : buffer_(xmlBufferCreate()) {
    if (buffer_ != nullptr) writer_ = xmlNewTextWriterMemory(buffer_, 0);
    ok_ = writer_ != nullptr;
    if (ok_) {
      check(xmlTextWriterSetIndent(writer_, 1));
      check(xmlTextWriterSetIndentString(writer_, xml_text("  ")));
    }
  }
  ~Writer() {
    if (writer_ != nullptr) xmlFreeTextWriter(writer_);
    if (buffer_ != nullptr) xmlBufferFree(buffer_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void start_document() {
    check(ok_ ? xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr) : -1);
  }
  // The namespace is given without a prefix and so becomes the default one, which the elements
  // inside the root take on without naming it.
  void start_root(const char* name, const char* ns) {
    if (ok_) check(xmlTextWriterStartElementNS(writer_, nullptr, xml_text(name), xml_text(ns)));
  }
  void start(const char* name) {
    if (ok_) check(xmlTextWriterStartElement(writer_, xml_text(name)));
  }
  // Closes the innermost open element, whichever that is, so the calls have to be paired by the
  // caller.
  void end() {
    if (ok_) check(xmlTextWriterEndElement(writer_));
  }
  // Has to come right after start(), before the element gets text or children.
  void attribute(const char* name, const std::string& value) {
    if (ok_) check(xmlTextWriterWriteAttribute(writer_, xml_text(name), xml_text(value.c_str())));
  }
  // The library escapes characters such as & and <, so the text is passed as plain UTF-8.
  void element(const char* name, const std::string& text) {
    if (ok_) check(xmlTextWriterWriteElement(writer_, xml_text(name), xml_text(text.c_str())));
  }
  void link(const std::string& ref) {
    start("link");
    attribute("ref", ref);
    end();
  }

  // Ends the document and gives its text; empty after any failure.
  std::string finish() {
    if (ok_) check(xmlTextWriterEndDocument(writer_));
    if (writer_ != nullptr) {
      xmlFreeTextWriter(writer_);  // flushes into the buffer
      writer_ = nullptr;
    }
    if (!ok_) return "";
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                       static_cast<std::size_t>(xmlBufferLength(buffer_)));
  }
  bool ok() const { return ok_; }

 private:
  // The library's writer calls give a negative number on failure. Once ok_ is false, nothing sets
  // it back.
  void check(int result) {
    if (result < 0) ok_ = false;
  }
  xmlBufferPtr buffer_ = nullptr;
  xmlTextWriterPtr writer_ = nullptr;
  bool ok_ = false;
};

// value / 10^decimals, exactly, as a decimal number.
std::string scaled(long value, int decimals) {
  long divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  // The sign is written separately, since dividing -5 by 100 gives 0 and would lose it: scaled(-5,
  // 2) is "-0.05".
  const long a = value < 0 ? -value : value;
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(a / divisor);
  if (decimals > 0) {
    char fraction[16];
    // The remainder is padded with zeros to the full number of decimals: 12 with 3 decimals gives
    // ".012" and not ".12".
    std::snprintf(fraction, sizeof fraction, ".%0*ld", decimals, a % divisor);
    text += fraction;
  }
  return text;
}

// Works in hundredths, so no binary fraction comes in: 18 gives 1800 + 27315 = 29115, written as
// "291.15".
std::string kelvin(int celsius) {
  return scaled(celsius * 100L + 27315, 2);
}

std::string cubic_metres(int litres) {
  return scaled(litres, 3);
}

std::string pascal(int bar) {
  return std::to_string(bar * 100000L);
}

std::string group_words(const GroupValue& group, char code) {
  // The order matters: the text in off goes before the other cases, and a missing group is told
  // apart from one that has not been worked out.
  if (!group.off.empty()) return group.off;
  if (code == GROUP_NONE) return "- (no group held)";
  if (group.shown.empty()) return "not worked out";
  return group.shown;
}

std::string figures_line(const DiveRecord& record, const DiveValues& v) {
  // RNT_OFF_TABLE is a marker and not a number of minutes, so it is replaced by words.
  const std::string rnt = record.residual_nitrogen_time == RNT_OFF_TABLE
                              ? std::string(RNT_OFF_TABLE_WORDS)
                              : v.residual_nitrogen_time + " min";
  return "Start group: " + group_words(v.group_start, record.group_before) +
         "; residual nitrogen time: " + rnt +
         "; end group: " + group_words(v.group_end, record.group_after);
}

// Ids of distinct texts, in the order they first come: prefix1, prefix2, ...
class Names {
 public:
  explicit Names(std::string prefix) : prefix_(std::move(prefix)) {}
  void add(const std::string& text) {
    // Empty texts get no id, and a text that is already known keeps its first one.
    if (text.empty() || ids_.count(text) != 0) return;
    order_.push_back(text);
    ids_[text] = prefix_ + std::to_string(order_.size());
  }
  // Gives "" for an unknown text, which write_dive takes as a sign to write no link.
  std::string id_of(const std::string& text) const {
    const auto found = ids_.find(text);
    return found == ids_.end() ? "" : found->second;
  }
  const std::vector<std::string>& in_order() const { return order_; }

 private:
  std::string prefix_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> ids_;
};

void write_person(Writer& w, const char* element, const std::string& id, const std::string& name) {
  w.start(element);
  w.attribute("id", id);
  w.start("personal");
  // The log has one name per person, so the whole of it goes into firstname. The import joins the
  // two parts without a blank when lastname is empty, and so gets the same name back.
  w.element("firstname", name);
  w.element("lastname", "");
  w.end();
  w.end();
}

// Needs date_read to be set, which uddf_of_diver sees to. A missing time becomes 00:00, and
// notes_of adds a line that says so.
std::string datetime_of(const DiveValues& v) {
  return iso_date(*v.date_read) + "T" + time_text(v.time_read.value_or(TimeOfDay{0, 0})) + ":00";
}

// A field's label, and a number of it with its unit, as the screens show them.
std::string label_of(int editor_field) {
  return utf8_of_cp437(std::string(editor_dive_field(editor_field).label));
}
std::string amount(int value, int editor_field) {
  return std::to_string(value) + " " +
         utf8_of_cp437(std::string(editor_dive_field(editor_field).unit));
}

std::vector<std::string> notes_of(const DiveRecord& record, const DiveValues& v) {
  std::vector<std::string> notes;
  if (!v.comment.empty()) notes.push_back(v.comment);
  if (!v.suit.empty()) notes.push_back(label_of(FIELD_SUIT) + " " + v.suit);
  notes.push_back(figures_line(record, v));
  if (!v.time_read) {
    if (v.time.empty()) {
      notes.push_back("No time of day was logged; 00:00 stands in for it.");
    } else {
      notes.push_back("The time of day '" + v.time +
                      "' could not be read; 00:00 stands in for it.");
    }
  }
  // The counterpart of the tankdata condition in write_dive: with a start pressure of 0 no
  // tankdata is written, and the volume and end pressure are kept as words instead.
  if (v.start_pressure == 0 && (v.tank_volume != 0 || v.end_pressure != 0)) {
    // Tank data in UDDF needs the start pressure.
    std::string tank = label_of(FIELD_TANK_VOLUME);
    if (v.tank_volume != 0) tank += " " + amount(v.tank_volume, FIELD_TANK_VOLUME);
    if (v.end_pressure != 0) {
      if (v.tank_volume != 0) tank += ',';
      tank += " " + std::string(editor_dive_field(FIELD_END_PRESSURE).name) + " " +
              amount(v.end_pressure, FIELD_END_PRESSURE);
    }
    notes.push_back(tank + " (no start pressure logged)");
  }
  if (!v.complete)
    notes.push_back("Incomplete dive: surface interval, depth or bottom time missing.");
  return notes;
}

void write_dive(Writer& w, const DiveRecord& record, const DiveValues& v, const Names& sites,
                const Names& buddies) {
  w.start("dive");
  w.attribute("id", "dive" + std::to_string(v.number));

  w.start("informationbeforedive");
  // The buddy's link before the site's: some importers take the first link
  // for the site unless it follows the buddy's.
  if (!buddies.id_of(v.buddy).empty()) w.link(buddies.id_of(v.buddy));
  if (!sites.id_of(v.location).empty()) w.link(sites.id_of(v.location));
  w.element("divenumber", std::to_string(v.number));
  w.element("datetime", datetime_of(v));
  // A figure of 0 is treated as not logged and gets no element. The same holds for the other
  // figures tested this way below.
  if (v.air_temperature != 0) w.element("airtemperature", kelvin(v.air_temperature));
  if (v.surface_interval != 0) {
    w.start("surfaceintervalbeforedive");
    // UDDF counts the interval in seconds: 90 minutes give 5400.
    w.element("passedtime", std::to_string(surface_interval_minutes(v.surface_interval) * 60L));
    w.end();
  }
  if (v.weight != 0) {
    w.start("equipmentused");
    w.element("leadquantity", std::to_string(v.weight));
    w.end();
  }
  w.end();

  if (v.start_pressure != 0) {
    w.start("tankdata");
    if (v.tank_volume != 0) w.element("tankvolume", cubic_metres(v.tank_volume));
    w.element("tankpressurebegin", pascal(v.start_pressure));
    if (v.end_pressure != 0) w.element("tankpressureend", pascal(v.end_pressure));
    w.end();
  }

  w.start("informationafterdive");
  // Depth and duration are written even when they are 0; a dive marked as incomplete says so in
  // its notes.
  w.element("greatestdepth", std::to_string(v.depth));
  w.element("diveduration", std::to_string(v.bottom_time * 60L));
  if (v.water_temperature != 0) w.element("lowesttemperature", kelvin(v.water_temperature));
  if (v.visibility != 0) w.element("visibility", std::to_string(v.visibility));
  // One paragraph, its lines separated by line ends: many importers read
  // only the first paragraph of the notes.
  std::string notes;
  for (const std::string& line : notes_of(record, v)) {
    if (!notes.empty()) notes += '\n';
    notes += line;
  }
  w.start("notes");
  w.element("para", notes);
  w.end();
  w.end();

  w.end();
}

// A dive that starts with a group letter from A to Z carries on the repetition group before it;
// another character begins a new one.
bool starts_repetition_group(char group_before) {
  return group_before < 'A' || group_before > 'Z';
}

}  // namespace

UddfExport uddf_of_diver(const Logbook& book, int diver, DateOrder order) {
  UddfExport result{};
  const DiverLog& log = book.divers[diver];
  // diver has to be 0 or 1, as 1 - diver picks the other of the two.
  const DiverLog& other = book.divers[1 - diver];
  const std::string name = utf8_of_cp437(log.diver_name, NAME_SIZE);

  std::vector<DiveValues> dives;
  for (const DiveValues& v : logged_dives(log, order)) {
    if (v.date_read) {
      dives.push_back(v);
    } else {
      result.left_out.push_back(name + ", dive " + std::to_string(v.number) + ": the date '" +
                                v.date + "' cannot be read; the dive is left out");
    }
  }

  Names buddies("buddy");
  // Added first, so the other diver gets "buddy1" if the name is not empty. A dive that names the
  // same person then links to that id.
  buddies.add(utf8_of_cp437(other.diver_name, NAME_SIZE));
  Names sites("site");
  for (const DiveValues& v : dives) {
    buddies.add(v.buddy);
    sites.add(v.location);
  }

  Writer w;
  w.start_document();
  w.start_root("uddf", UDDF_NAMESPACE);
  w.attribute("version", UDDF_VERSION);

  w.start("generator");
  w.element("name", "TAVRO");
  w.element("type", "logbook");
  w.element("version", GENERATOR_VERSION);
  w.end();

  w.start("diver");
  write_person(w, "owner", "owner", name);
  for (const std::string& buddy : buddies.in_order())
    write_person(w, "buddy", buddies.id_of(buddy), buddy);
  w.end();

  if (!sites.in_order().empty()) {
    w.start("divesite");
    for (const std::string& site : sites.in_order()) {
      w.start("site");
      w.attribute("id", sites.id_of(site));
      w.element("name", site);
      w.end();
    }
    w.end();
  }

  if (!dives.empty()) {
    w.start("profiledata");
    int groups = 0;
    for (std::size_t i = 0; i < dives.size(); ++i) {
      // The number counts from 1 in the full log, while i counts the dives kept. If dive 1 is left
      // out, dives[0] has number 2 and its record is log.dives[1].
      const DiveRecord& record = log.dives[dives[i].number - 1];
      // The first dive opens a group even if it carries a group letter, because the dive it
      // followed may have been left out.
      if (i == 0 || starts_repetition_group(record.group_before)) {
        // Closes the group before; the first dive has none to close.
        if (i > 0) w.end();
        w.start("repetitiongroup");
        w.attribute("id", "group" + std::to_string(++groups));
      }
      write_dive(w, record, dives[i], sites, buddies);
    }
    w.end();  // the last repetition group
    w.end();
  }

  w.end();
  // Comes before ok(), because ending the document can still fail. After a failure the text is
  // empty and written is false.
  result.xml = w.finish();
  result.written = w.ok();
  return result;
}
