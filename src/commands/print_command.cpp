/*
 * Makes the PDF of the logbook and reads the values of print's options. print_command first
 * refuses a terminal, then reads the logbook into the global one, turns the command line into a
 * PrintRequest and hands both to print_logbook, whose PDF goes out through write_output. The
 * option readers declared in the header take the whole text or refuse it, and set their results
 * only when it is good, so a value held before survives a bad text.
 */
#include "commands/print_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "access/logbook_writing.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "core/logbook.h"
#include "tables/table_text.h"

namespace {

// Digits only: a sign, a blank or an empty text is refused. At most nine digits keep the value
// below 1000000000, which a 32-bit long can hold. After false, number may hold part of a value and
// must not be used.
bool read_number(const std::string& text, long largest, long& number) {
  if (text.empty() || text.size() > 9) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number <= largest;
}

// Whether the file is a character device that is a terminal.
bool names_a_terminal(const std::string& file) {
  struct stat status {};
  // Only a character device is opened for the test below. A file that does not exist yet is no
  // terminal, so -o may name a new one.
  if (stat(file.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  // O_NOCTTY keeps a terminal from becoming the controlling one of this process, and O_NONBLOCK
  // keeps the open from waiting for the device.
  const int fd = open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) == 1;
  close(fd);
  return terminal;
}

// The number of the log's last logged dive, 0 for a log without one.
int last_logged_number(const DiverLog& log) {
  // The count is limited to the array, then searched from the end: with a count of 5 and slot 4
  // not logged, a logged slot 3 gives dive 4.
  const int count = limit_int(log.dive_count, 0, DIVE_CAPACITY);
  for (int slot = count - 1; slot >= 0; --slot)
    if (is_logged_dive(log.dives[slot])) return slot + 1;
  return 0;
}

bool demonstration_tables() {
  for (int table = 1; table <= 3; ++table) {
    char name[TABLE_FILE_NAME_SIZE];
    table_file_name(logbook.table_name, table, name);
    std::string text, why;
    // One table with the line is enough; a table file that cannot be read counts as one without
    // it.
    if (read_regular_file(name, text, why) && holds_demonstration_line(text)) return true;
  }
  return false;
}

// SOURCE_DATE_EPOCH, where it is set, is the PDF's creation date, so that
// the same logbook printed again gives the same bytes.
std::string creation_date() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  long seconds = 0;
  if (epoch == nullptr || !read_number(epoch, 253402300799L, seconds)) return "";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return "";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

const char TERMINAL_REFUSED[] =
    " is a terminal; the PDF is not written to one: use -o FILE, or a pipe\n";

}  // namespace

bool read_paper(const std::string& text, Paper& paper) {
  if (text == "a4")
    paper = Paper::A4;
  else if (text == "a5")
    paper = Paper::A5;
  else if (text == "letter")
    paper = Paper::LETTER;
  else
    return false;
  return true;
}

bool read_layout(const std::string& text, PrintLayout& layout) {
  if (text == "all")
    layout = PrintLayout::ALL;
  else if (text == "summary")
    layout = PrintLayout::SUMMARY;
  else if (text == "list")
    layout = PrintLayout::LIST;
  else if (text == "pages")
    layout = PrintLayout::PAGES;
  else
    return false;
  return true;
}

bool read_dive_range(const std::string& text, int& first, int& last) {
  const std::size_t dash = text.find('-');
  long a = 0, b = 0;
  // Without a dash, substr takes the whole text, so "12" gives 12 to 12 and "3-7" gives 3 to 7.
  // "-5" and "5-" fail on their empty half, "7-3" on its order.
  if (!read_number(text.substr(0, dash), 99999, a)) return false;
  b = a;
  if (dash != std::string::npos && !read_number(text.substr(dash + 1), 99999, b)) return false;
  if (a < 1 || b < a) return false;
  first = static_cast<int>(a);
  last = static_cast<int>(b);
  return true;
}

bool read_first_number(const std::string& text, int& number) {
  long n = 0;
  if (!read_number(text, 99999, n) || n < 1) return false;
  number = static_cast<int>(n);
  return true;
}

bool read_earlier_time(const std::string& text, long& minutes) {
  const std::size_t colon = text.find(':');
  long hours = 0, rest = 0;
  // The colon and exactly two digits must end the text: "1:05" gives 65 minutes, "1:5" is refused.
  if (colon == std::string::npos || text.size() - colon != 3) return false;
  if (!read_number(text.substr(0, colon), 999999, hours) ||
      !read_number(text.substr(colon + 1), 59, rest))
    return false;
  minutes = hours * 60 + rest;
  return true;
}

ExitStatus print_command(const CommandLine& line, CommandOutput& output) {
  // Asked before the logbook is read, so a refusal costs no work.
  if (line.output_file.empty() ? isatty(STDOUT_FILENO) == 1 : names_a_terminal(line.output_file)) {
    output.err +=
        "tavro: " +
        (line.output_file.empty() ? std::string("standard output") : "'" + line.output_file + "'") +
        TERMINAL_REFUSED;
    return ExitStatus::USAGE_ERROR;
  }
  reset_for_command();
  const ExitStatus read = read_logbook_for_command(output);
  if (read != ExitStatus::DONE) return read;

  PrintRequest request;
  std::vector<std::string> names;
  for (const std::string* name : {&line.diver, &line.second_diver})
    if (!name->empty()) names.push_back(*name);
  // The request's own list of divers stands unless a name was given; then only the named ones are
  // printed, in the order typed.
  if (!names.empty()) request.divers.clear();
  for (const std::string& name : names) {
    const int diver = diver_named(name);
    if (diver < 0) return refuse_unknown_diver(name, output);
    // A diver named twice is printed once.
    if (std::find(request.divers.begin(), request.divers.end(), diver) == request.divers.end())
      request.divers.push_back(diver);
  }
  if (line.dives_given) {
    int last = 0;
    // The longest of the chosen logs sets the limit: with logs ending at dives 12 and 30, 13-30 is
    // taken and 31 refused. Without any logged dive the limit is 0, which refuses every range.
    for (const int diver : request.divers)
      last = std::max(last, last_logged_number(logbook.divers[diver]));
    if (line.last_dive > last) {
      output.err += "tavro: --dives " + std::to_string(line.first_dive) + "-" +
                    std::to_string(line.last_dive) + " is out of range: " +
                    (last == 0 ? std::string("there are no dives")
                               : "the dives are numbered 1 to " + std::to_string(last)) +
                    "\n";
      return ExitStatus::USAGE_ERROR;
    }
  }
  request.paper = line.paper_given ? line.paper : paper_from_locale();
  request.layout = line.layout;
  request.first_dive = line.first_dive;
  request.last_dive = line.last_dive;
  request.first_number = line.first_number;
  request.earlier_bottom_time = line.earlier_bottom_time;
  request.date_order = line.date_order;
  request.demonstration_tables = demonstration_tables();
  request.creation_date = creation_date();

  const PrintedLogbook printed = print_logbook(logbook, request);
  // The warnings are passed on even when no PDF came of it, ahead of the error.
  for (const std::string& warning : printed.warnings) output.err += "tavro: " + warning + "\n";
  if (!printed.written) {
    output.err += "tavro: the PDF could not be made (" + printed.error + ")\n";
    return ExitStatus::INTERNAL_ERROR;
  }
  return write_output(line, printed.pdf, output);  // a device as it stands
}
