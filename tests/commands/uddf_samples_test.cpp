// tavro import uddf on the UDDF files of other programs (Subsurface, Shearwater
// Cloud, the Oceanic+ app, Diving Log, Kenozooid, the UDDF documentation's
// examples) and on the probe files, each about one form, read from a
// shared/uddf/samples/ beside the tree. Every file: into a fresh log and into
// a log of typed dives, the statuses, the report dive by dive, the chain
// walked, a second import that changes nothing, the refused ones writing
// nothing. The probes and a few files of each program: every field of every
// dive, as the import's rules give it from the file's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/dive_fields.h"
#include "core/logbook.h"
#include "exchange/dive_values.h"
#include "tests/commands/commands_support.h"
#include "tests/commands/import_support.h"
#include "tests/support/dive_fixture.h"
#include "tests/support/skip_or_fail.h"

namespace {

namespace fs = std::filesystem;

bool samples_there() {
  return fs::is_directory(UDDF_SAMPLES);
}

// Every .uddf file of the samples, as a path from the samples' folder.
std::vector<std::string> sample_files() {
  std::vector<std::string> files;
  if (!samples_there()) return {"(none)"};
  for (const auto& entry : fs::recursive_directory_iterator(UDDF_SAMPLES))
    if (entry.is_regular_file() && entry.path().extension() == ".uddf")
      files.push_back(fs::relative(entry.path(), UDDF_SAMPLES).string());
  std::sort(files.begin(), files.end());
  return files;
}

bool is_refused(const std::string& file) {
  return fs::path(file).filename().string().rfind("refuse-", 0) == 0;
}

// The dive numbers of the report's "dive N" lines, in their order.
std::vector<int> dive_numbers(const std::string& out) {
  std::vector<int> numbers;
  for (const std::string& line : lines_of(out))
    if (line.rfind("dive ", 0) == 0) numbers.push_back(std::stoi(line.substr(5)));
  return numbers;
}

// What an import must show for every file: a status that says what became
// of the dives, the report's lines each naming a dive and in the order of
// the dives, the log walked.
void expect_import_keeps_its_rules(const CommandRun& r, const std::string& diver) {
  const bool left_out = has_line(r.out, " left out;");
  EXPECT_EQ(r.status, left_out ? 1 : 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<int> numbers = dive_numbers(r.out);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << r.out;
  for (const std::string& line : lines_of(r.out)) {
    const bool names_a_dive = line.rfind("dive ", 0) == 0 || line.rfind(diver + "'s dive ", 0) == 0;
    const bool closing = line.rfind(diver + ": ", 0) == 0 || line.rfind("Saved ", 0) == 0;
    EXPECT_TRUE(names_a_dive || closing) << line;
  }
}

class EverySampleFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!samples_there())
      SKIP_OR_FAIL_UNDER_CI("the UDDF sample files are not at " << UDDF_SAMPLES);
    path_ = UDDF_SAMPLES + "/" + GetParam();
  }
  std::string path_;
};

TEST_P(EverySampleFile, IntoAFreshLog) {
  TempDir dir;
  empty_sample_logbook();
  const auto before = directory_contents();
  const CommandRun r = run({"import", "uddf", path_, "Marta"});
  if (is_refused(GetParam())) {
    EXPECT_EQ(r.status, 65) << r.out;
    EXPECT_TRUE(has_line(r.err, "nothing was imported")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(directory_contents(), before);
    return;
  }
  expect_import_keeps_its_rules(r, "Marta");
  if (!file_exists("Marta.dat")) {
    EXPECT_TRUE(has_line(r.out, "Marta: the file holds no dives.")) << r.out;
    return;
  }
  expect_chain_worked_out(0);
  EXPECT_FALSE(file_exists("Jonas.dat")) << "the other diver's log is not written";

  const auto once = directory_contents();
  const CommandRun again = run({"import", "uddf", path_, "Marta"});
  EXPECT_EQ(again.status, r.status);
  EXPECT_TRUE(has_line(again.out, "Marta: 0 dives imported")) << again.out;
  EXPECT_EQ(directory_contents(), once) << "a second import changes nothing";
}

TEST_P(EverySampleFile, IntoALogOfTypedDives) {
  TempDir dir;
  copy_files_of(SAMPLE_DIR);
  const Logbook typed = read_back();
  const auto before = directory_contents();
  const CommandRun r = run({"import", "uddf", path_, "Jonas"});
  if (is_refused(GetParam())) {
    EXPECT_EQ(r.status, 65) << r.out;
    EXPECT_EQ(directory_contents(), before);
    return;
  }
  expect_import_keeps_its_rules(r, "Jonas");
  expect_chain_worked_out(1);
  // Every typed dive is there as it was typed; only an interval that was
  // not typed may have been worked out.
  const DiverLog& log = read_back().divers[1];
  const DiverLog& was = typed.divers[1];
  int found = 0;
  for (int slot = 0; slot < was.dive_count; ++slot) {
    if (!is_logged_dive(was.dives[slot])) continue;
    const DiveRecord& a = was.dives[slot];
    for (int now = 0; now < log.dive_count; ++now) {
      const DiveRecord& b = log.dives[now];
      if (!typed_fields_equal(a, b, FIELD_SURFACE_INTERVAL)) continue;
      EXPECT_TRUE(a.surface_interval == 0 || a.surface_interval == b.surface_interval)
          << "Jonas's dive " << slot + 1;
      ++found;
      break;
    }
  }
  EXPECT_EQ(found, 4) << "Jonas's four dives";
  EXPECT_EQ(read_file("Marta.dat"), read_file(SAMPLE_DIR + "/Marta.dat"));

  const auto once = directory_contents();
  const CommandRun again = run({"import", "uddf", path_, "Jonas"});
  EXPECT_EQ(again.status, r.status);
  EXPECT_EQ(directory_contents(), once) << "a second import changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Samples, EverySampleFile, ::testing::ValuesIn(sample_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ---- Every field, as the rules give it ----------------------------------------------

// One dive as it must stand in the log. Unnamed numbers are 0, unnamed texts
// empty behind their prefixes.
struct Expected {
  int slot;
  const char* date;  // "dt: 03.09.11"
  const char* time;  // "tm: 09:05"
  int interval = 0;
  int depth = 0;
  int bottom = 0;
  const char* location = "lc: ";
  const char* buddy = "";
  const char* suit = "";
  const char* comment = "";
  int tank = 0, start = 0, end = 0, weight = 0, air = 0, water = 0, visibility = 0;
};

struct SampleCase {
  const char* file;
  int status;
  int dives;  // the logged dives
  std::vector<Expected> expected;
  std::vector<std::string> lines;        // lines the report holds
  std::vector<std::string> absent = {};  // parts no line holds
};

void expect_dive(const DiverLog& log, const Expected& e) {
  SCOPED_TRACE("slot " + std::to_string(e.slot));
  ASSERT_LT(e.slot, log.dive_count);
  const DiveRecord& d = log.dives[e.slot];
  EXPECT_EQ(text(d.date), e.date);
  EXPECT_EQ(text(d.time_of_day), e.time);
  EXPECT_EQ(d.surface_interval, e.interval);
  EXPECT_EQ(d.depth, e.depth);
  EXPECT_EQ(d.bottom_time, e.bottom);
  EXPECT_EQ(text(d.location), e.location);
  EXPECT_EQ(text(d.buddy), e.buddy);
  EXPECT_EQ(text(d.suit), e.suit);
  EXPECT_EQ(text(d.comment), e.comment);
  EXPECT_EQ(d.tank_volume, e.tank);
  EXPECT_EQ(d.start_pressure, e.start);
  EXPECT_EQ(d.end_pressure, e.end);
  EXPECT_EQ(d.weight_belt, e.weight);
  EXPECT_EQ(d.air_temperature, e.air);
  EXPECT_EQ(d.water_temperature, e.water);
  EXPECT_EQ(d.visibility, e.visibility);
  EXPECT_EQ(d.edit_state, is_complete_dive(d) ? EDIT_STATE_COMPLETE : EDIT_STATE_NEW);
}

// The two dives of Kenozooid's logbook (and of the probes made from it): the
// site "SMS Konig" cut to the location's eight letters; 30.3 m, 3857 s and
// 302.1 K, 29.4 m, 3690 s and 299.8 K; over a year between them.
std::vector<Expected> kenozooid_logbook(const char* location) {
  return {{.slot = 0,
           .date = "dt: 22.10.09",
           .time = "tm: 15:32",
           .interval = 9959,
           .depth = 31,
           .bottom = 65,
           .location = location,
           .buddy = "John Koval",
           .water = 29},
          {.slot = 1,
           .date = "dt: 29.10.10",
           .time = "tm: 06:02",
           .interval = 9959,
           .depth = 30,
           .bottom = 62,
           .location = location,
           .buddy = "Johnny Neurosis",
           .water = 27}};
}

std::vector<SampleCase> cases() {
  // Most probes' dives are of 12 m for 40 min: 3:20 from 10:00 to 14:00 and
  // 19:20 from 14:00 to 10:00 the next day.
  return {
      // Dates without zero padding and with a blank for the T: 09:05 + 40 min
      // to 10:20 the next day.
      {"unseen2/probe-02-date-forms.uddf",
       0,
       2,
       {{.slot = 0,
         .date = "dt: 03.09.11",
         .time = "tm: 09:05",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 1,
         .date = "dt: 04.09.11",
         .time = "tm: 10:20",
         .interval = 2435,
         .depth = 12,
         .bottom = 40}},
       {}},
      // The times as written, whatever the zone: 23:30 + 40 min is 00:10, to
      // 08:15:30 is 8:05; 08:55:30 to 06:00 the next day is 21:04.
      {"unseen2/probe-03-zones.uddf",
       0,
       3,
       {{.slot = 0,
         .date = "dt: 29.09.11",
         .time = "tm: 23:30",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 1,
         .date = "dt: 30.09.11",
         .time = "tm: 08:15",
         .interval = 805,
         .depth = 12,
         .bottom = 40},
        {.slot = 2,
         .date = "dt: 01.10.11",
         .time = "tm: 06:00",
         .interval = 2104,
         .depth = 12,
         .bottom = 40}},
       {}},
      // Buddies by first and last name, either alone, the middle name not
      // taken, the owner no buddy; 23 characters.
      {"unseen2/probe-04-buddies.uddf",
       0,
       4,
       {{.slot = 0,
         .date = "dt: 01.06.12",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40,
         .buddy = "Jane Doe, Smith"},
        {.slot = 1,
         .date = "dt: 01.06.12",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .buddy = "Ali"},
        {.slot = 2,
         .date = "dt: 02.06.12",
         .time = "tm: 10:00",
         .interval = 1920,
         .depth = 12,
         .bottom = 40,
         .buddy = "Jane Doe, Smith, Ali, K"},
        {.slot = 3,
         .date = "dt: 02.06.12",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .buddy = "Karl Meyer-Lindenberg"}},
       {"dive 3 (2012-06-02 10:00): buddy \"Jane Doe, Smith, Ali, Karl Meyer-Lindenberg\" cut "
        "to \"Jane Doe, Smith, Ali, K\""}},
      // A site without a name, a link to no site, two site links (the first).
      {"unseen2/probe-05-sites.uddf",
       0,
       3,
       {{.slot = 0,
         .date = "dt: 01.07.12",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 1,
         .date = "dt: 01.07.12",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .location = "lc: Blue Hol"},
        {.slot = 2,
         .date = "dt: 02.07.12",
         .time = "tm: 10:00",
         .interval = 1920,
         .depth = 12,
         .bottom = 40,
         .location = "lc: Blue Hol"}},
       {}},
      // The notes' paragraphs, each trimmed, joined by one blank; markup as
      // text, CDATA, a tab, an empty paragraph, runs of blanks and line ends.
      {"unseen2/probe-06-notes.uddf",
       0,
       3,
       {{.slot = 0,
         .date = "dt: 01.08.12",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40,
         .comment = "<b>Bold</b> reef second line"},
        {.slot = 1,
         .date = "dt: 01.08.12",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .comment = "Fish & <chips>"},
        {.slot = 2,
         .date = "dt: 02.08.12",
         .time = "tm: 10:00",
         .interval = 1920,
         .depth = 12,
         .bottom = 40,
         .comment = "two blanks, three line ends, CRLF next"}},
       {}},
      // Letters code page 437 has (ó ë ü Ñ ú ñ ß é) kept, the others their
      // nearest plain ones (Ł ź Ø Š Đ đ Œ “ ” – €), a fish '?'.
      {"unseen2/probe-07-non-ascii.uddf",
       0,
       2,
       {{.slot = 0,
         .date = "dt: 01.09.12",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40,
         .location = "lc: L\xA2"
                     "dz Ore",
         .buddy = "Zo\x89 M\x81ller-\xA5\xA3\xA4"
                  "ez",
         .comment = "\"Quoted\" - dash, 5 EUR fee, \xE1 and \x82 kept; emoji ? end"},
        {.slot = 1,
         .date = "dt: 01.09.12",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .location = "lc: Skofja L",
         .buddy = "Dorde OEuvre"}},
       {"dive 2 (2012-09-01 14:00): buddy \"Đorđe Œuvre\" became \"Dorde OEuvre\""}},
      // 5400 s, 75490.7 s, infinity, 400000 s (held), 59 s (under a minute:
      // 0:00, so incomplete).
      {"unseen2/probe-08-surface-intervals.uddf",
       0,
       5,
       {{.slot = 0,
         .date = "dt: 01.10.12",
         .time = "tm: 08:00",
         .interval = 130,
         .depth = 12,
         .bottom = 40},
        {.slot = 1,
         .date = "dt: 01.10.12",
         .time = "tm: 12:00",
         .interval = 2058,
         .depth = 12,
         .bottom = 40},
        {.slot = 2,
         .date = "dt: 02.10.12",
         .time = "tm: 08:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 3,
         .date = "dt: 02.10.12",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 4,
         .date = "dt: 02.10.12",
         .time = "tm: 12:00",
         .interval = 0,
         .depth = 12,
         .bottom = 40}},
       {"dive 4 (2012-10-02 10:00): surface interval 111:06 is longer than the field takes; 99:59",
        "dive 5 (2012-10-02 12:00): surface interval 59 s is under a minute; 0:00",
        "dive 5 (2012-10-02 12:00): incomplete, without a surface interval"}},
      // -10 and -2 °C held at 0; 37.5 and 4.5 °C rounded up; 126.85 °C held
      // at 99; visibility 7.5 m.
      {"unseen2/probe-09-temperatures.uddf",
       0,
       3,
       {{.slot = 0,
         .date = "dt: 05.01.13",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40},
        {.slot = 1,
         .date = "dt: 05.01.13",
         .time = "tm: 14:00",
         .interval = 320,
         .depth = 12,
         .bottom = 40,
         .air = 38,
         .water = 5},
        {.slot = 2,
         .date = "dt: 06.01.13",
         .time = "tm: 10:00",
         .interval = 1920,
         .depth = 12,
         .bottom = 40,
         .air = 99,
         .visibility = 8}},
       {"dive 1 (2013-01-05 10:00): air temperature -10 °C does not fit the field; 0 °C",
        "dive 1 (2013-01-05 10:00): water temperature -2 °C does not fit the field; 0 °C",
        "dive 3 (2013-01-06 10:00): air temperature 126.85 °C does not fit the field; 99 °C"}},
      {"unseen2/probe-10-years.uddf",
       1,
       1,
       {{.slot = 0,
         .date = "dt: 01.02.13",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40}},
       {"dive 1: its year 1968 cannot be written in the log's two digits; left out",
        "dive 3: its year 2069 cannot be written in the log's two digits; left out",
        "Marta: 1 dive imported, 2 left out; the log holds 1 dive."}},
      {"unseen2/probe-11-no-time.uddf",
       1,
       1,
       {{.slot = 0,
         .date = "dt: 03.01.18",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40}},
       {"dive 1: its date \"2018-01-01T\" has no time of day, so it cannot be placed in the log; "
        "left out",
        "dive 2: its date \"2018-01-02\" has no time of day, so it cannot be placed in the log; "
        "left out"}},
      {"unseen2/probe-12-suit.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 01.03.13",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40,
         .suit = "7 mm semi-dry",
         .weight = 6}},
       {}},
      // The placeholder that holds only infinity is passed over without a
      // word; the dive without a date is left out.
      {"unseen2/probe-13-undated.uddf",
       1,
       1,
       {{.slot = 0,
         .date = "dt: 01.04.13",
         .time = "tm: 10:00",
         .interval = 9959,
         .depth = 12,
         .bottom = 40}},
       {"dive 3: it has no date and time, so it cannot be placed in the log; left out"},
       {"dive 1"}},
      // Depth, duration and water temperature from the samples: 30.1 m,
      // 3870 s, 302.1 K; 29.4 m, 3710 s, 300.3 K.
      {"unseen2/probe-01-samples-only.uddf",
       0,
       2,
       {{.slot = 0,
         .date = "dt: 22.10.09",
         .time = "tm: 15:32",
         .interval = 9959,
         .depth = 31,
         .bottom = 65,
         .location = "lc: SMS Koni",
         .buddy = "John Koval",
         .water = 29},
        {.slot = 1,
         .date = "dt: 29.10.10",
         .time = "tm: 06:02",
         .interval = 9959,
         .depth = 30,
         .bottom = 62,
         .location = "lc: SMS Koni",
         .buddy = "Johnny Neurosis",
         .water = 27}},
       {}},
      {"unseen2/probe-14-links-after-dives.uddf", 0, 2, kenozooid_logbook("lc: SMS Koni"), {}},
      {"unseen2/probe-15-latin1.uddf", 0, 2, kenozooid_logbook("lc: SMS K\x94ni"), {}},
      {"unseen2/probe-16-utf16.uddf", 0, 2, kenozooid_logbook("lc: SMS K\x94ni"), {}},

      // Kenozooid, in the three versions' namespaces.
      {"unseen2/kenozooid-logbook.uddf",
       0,
       2,
       kenozooid_logbook("lc: SMS Koni"),
       {"dive 2 (2010-10-29 06:02): no surface interval in the file; 99:59 from the end of the "
        "dive before it (8917:25)"}},
      {"unseen2/kenozooid-logbook-3.0.0.uddf", 0, 2, kenozooid_logbook("lc: SMS Koni"), {}},
      {"unseen2/kenozooid-logbook-3.1.0.uddf", 0, 2, kenozooid_logbook("lc: SMS Koni"), {}},

      // Shearwater Cloud: only informationafterdive/notes make the comment,
      // not anysymptoms ("No") nor observations (its mode codes); the first
      // of six tankdata; a visibility in words left empty.
      {"unseen2/flipez-PeregrineTX-140_2025-03-21.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 21.03.25",
         .time = "tm: 12:20",
         .interval = 49,
         .depth = 13,
         .bottom = 85,
         .location = "lc: Korta Pe",
         .buddy = "Vincent",
         .comment = "Summary: sac -- 0.35 Environment: Gas: Gear: Issues:",
         .start = 190,
         .end = 47,
         .air = 35,
         .water = 27}},
       {"dive 1 (2025-03-21 12:20): visibility \"WOW\" is no number; left empty"}},
      {"unseen2/swiftuddf-dive31.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 29.07.24",
         .time = "tm: 17:44",
         .interval = 59,
         .depth = 18,
         .bottom = 38,
         .location = "lc: Seacrest",
         .buddy = "Buddy A",
         .comment =
             "Summary: SDI Advanced Buoyancy Diver Environment: Gas: Gear: Pony AL30 Issues:",
         .start = 207,
         .end = 106,
         .water = 12}},
       {"dive 1 (2024-07-29 17:44): visibility \"40 ft\" is no number; left empty"}},

      // The Oceanic+ app: the newest dive first; the zones' odd minutes
      // ignored; dive 5 starts at 09:51 while dive 6 (09:31, 3192 s) goes on.
      {"unseen2/flipez-BaMQZdEhp3djeDxQ5HyCreOntBm1-1753908953.uddf",
       0,
       10,
       {{.slot = 0,
         .date = "dt: 31.10.23",
         .time = "tm: 13:43",
         .interval = 9959,
         .depth = 24,
         .bottom = 27,
         .location = "lc: site_654",
         .water = 29},
        {.slot = 1,
         .date = "dt: 31.10.23",
         .time = "tm: 15:19",
         .interval = 108,
         .depth = 30,
         .bottom = 38,
         .location = "lc: site_654",
         .water = 28},
        {.slot = 5,
         .date = "dt: 01.11.23",
         .time = "tm: 09:51",
         .interval = 0,
         .depth = 1,
         .bottom = 15,
         .location = "lc: site_656",
         .water = 30},
        {.slot = 7,
         .date = "dt: 12.05.25",
         .time = "tm: 08:57",
         .interval = 9959,
         .depth = 22,
         .bottom = 41,
         .location = "lc: site_682",
         .start = 220,
         .end = 65,
         .weight = 3,
         .water = 30},
        {.slot = 8,
         .date = "dt: 12.05.25",
         .time = "tm: 11:04",
         .interval = 126,
         .depth = 25,
         .bottom = 36,
         .location = "lc: site_682",
         .water = 29}},
       {"dive 5 (2023-11-01 09:51): starts before the dive before it ends (at 10:25); its surface "
        "interval is left empty",
        "dive 3 (2025-05-12 08:57): no surface interval in the file; 99:59 from the end of the "
        "dive before it (182:13)"}},

      // Diving Log: the depth from the samples (14.31 m), the duration given.
      {"unseen2/swiftuddf-divinglog6-mk3i.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 29.05.24",
         .time = "tm: 09:22",
         .interval = 9959,
         .depth = 15,
         .bottom = 57,
         .location = "lc: Garmin 2",
         .water = 29}},
       {}},

      // Subsurface's stylesheet: dives without depth and time (incomplete),
      // an interval unknown after one, air temperatures.
      {"unseen2/subsurface-DL7.uddf",
       0,
       3,
       {{.slot = 0, .date = "dt: 01.01.18", .time = "tm: 10:10", .interval = 9959, .air = 27},
        {.slot = 1,
         .date = "dt: 02.01.18",
         .time = "tm: 10:10",
         .interval = 0,
         .depth = 10,
         .bottom = 60,
         .air = 27},
        {.slot = 2, .date = "dt: 03.01.18", .time = "tm: 10:10", .interval = 2300, .air = 28}},
       {"dive 1 (2018-01-01 10:10): incomplete, without a depth and a bottom time",
        "dive 2 (2018-01-02 10:10): the surface interval is unknown; left empty"}},
      {"unseen2/subsurface-test-csv.uddf",
       0,
       4,
       {{.slot = 0,
         .date = "dt: 01.10.13",
         .time = "tm: 10:34",
         .interval = 9959,
         .depth = 18,
         .bottom = 45,
         .buddy = "Dirk, Linus",
         .comment = "nice dive"},
        {.slot = 1,
         .date = "dt: 01.10.13",
         .time = "tm: 12:13",
         .interval = 54,
         .depth = 17,
         .bottom = 41,
         .buddy = "Linus",
         .comment = "- sharks - stone fish \"fred\" - turtle"},
        {.slot = 2,
         .date = "dt: 01.10.14",
         .time = "tm: 10:02",
         .interval = 9959,
         .depth = 14,
         .bottom = 48,
         .buddy = "Tomaz",
         .comment = "snorkeling"},
        {.slot = 3,
         .date = "dt: 01.10.14",
         .time = "tm: 14:19",
         .interval = 329,
         .depth = 25,
         .bottom = 34,
         .buddy = "Don",
         .comment = "cold water, visibility 3m"}},
       {}},

      // The UDDF documentation's examples: a tank's volume through its link;
      // a tankdata inside informationbeforedive, infinity, no duration but
      // the samples'.
      {"unseen2/uddfspec-2_1_breathing_gases_used.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 20.10.14",
         .time = "tm: 10:35",
         .interval = 9959,
         .depth = 17,
         .bottom = 40,
         .tank = 15,
         .start = 200}},
       {}},
      {"unseen2/uddfspec-3_1_dive_profiles.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 28.04.06",
         .time = "tm: 15:49",
         .interval = 9959,
         .depth = 53,
         .bottom = 75,
         .tank = 15,
         .start = 200}},
       {},
       {"no surface interval"}},
      {"unseen2/uddfspec-4_2_calculation_of_dive_tables.uddf",
       0,
       1,
       {{.slot = 0,
         .date = "dt: 01.10.13",
         .time = "tm: 10:21",
         .interval = 9959,
         .depth = 23,
         .bottom = 37}},
       {}},
  };
}

TEST(UddfSamples, EveryFieldAsTheRulesGiveIt) {
  if (!samples_there()) SKIP_OR_FAIL_UNDER_CI("the UDDF sample files are not at " << UDDF_SAMPLES);
  for (const SampleCase& c : cases()) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    empty_sample_logbook();
    const CommandRun r = run({"import", "uddf", UDDF_SAMPLES + "/" + c.file, "Marta"});
    EXPECT_EQ(r.status, c.status) << r.err;
    const DiverLog& log = read_back().divers[0];
    EXPECT_EQ(log.dive_count, c.dives + 1) << "the dives and the fresh empty card";
    for (const Expected& e : c.expected) expect_dive(log, e);
    for (const std::string& line : c.lines)
      EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
    for (const std::string& part : c.absent) EXPECT_FALSE(has_line(r.out, part)) << part;
    EXPECT_TRUE(has_line(r.out, "Marta: " + std::to_string(c.dives) +
                                    (c.dives == 1 ? " dive" : " dives") + " imported"))
        << r.out;
  }
}

}  // namespace
