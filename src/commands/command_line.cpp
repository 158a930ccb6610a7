#include "commands/command_line.h"

#include <algorithm>
#include <sstream>

#include "commands/print_command.h"

namespace {

// ---- The options -------------------------------------------------------------------

struct OptionRow;
// Takes the option's value into the line: "" when it is taken, else why not.
using TakeValue = std::string (*)(const OptionRow& option, const std::string& value,
                                  CommandLine& line);

struct OptionRow {
  const char* name;   // "-o"; a long one ("--table") may have its value after '='
  const char* value;  // as the usage names it ("FILE"); nullptr for an option without one
  const char* needs;  // what its value is to be, for "-o needs a file name"
  TakeValue take;
};

std::string needs(const OptionRow& option) {
  return std::string(option.name) + " needs " + option.needs;
}

std::string not_taken(const OptionRow& option, const std::string& value) {
  return std::string(option.name) + " takes " + option.needs + ", not '" + value + "'";
}

std::string take_output(const OptionRow& option, const std::string& value, CommandLine& line) {
  if (value.empty()) return needs(option);
  line.output_file = value == "-" ? "" : value;  // "-": standard output
  return "";
}

std::string take_dry_run(const OptionRow&, const std::string&, CommandLine& line) {
  line.dry_run = true;
  return "";
}

std::string take_date_order(const OptionRow& option, const std::string& value, CommandLine& line) {
  if (value == "dmy") {
    line.date_order = DateOrder::DMY;
  } else if (value == "mdy") {
    line.date_order = DateOrder::MDY;
  } else if (value == "ymd") {
    line.date_order = DateOrder::YMD;
  } else {
    return not_taken(option, value);
  }
  return "";
}

std::string take_table(const OptionRow& option, const std::string& value, CommandLine& line) {
  if (value.empty()) return needs(option);
  line.table_name = value;
  return "";
}

// print's options, read as print_command.h reads their values.
std::string take_paper(const OptionRow& option, const std::string& value, CommandLine& line) {
  line.paper_given = read_paper(value, line.paper);
  return line.paper_given ? "" : not_taken(option, value);
}

std::string take_layout(const OptionRow& option, const std::string& value, CommandLine& line) {
  return read_layout(value, line.layout) ? "" : not_taken(option, value);
}

std::string take_dives(const OptionRow& option, const std::string& value, CommandLine& line) {
  line.dives_given = read_dive_range(value, line.first_dive, line.last_dive);
  return line.dives_given ? "" : not_taken(option, value);
}

std::string take_first_number(const OptionRow& option, const std::string& value,
                              CommandLine& line) {
  return read_first_number(value, line.first_number) ? "" : not_taken(option, value);
}

std::string take_earlier_time(const OptionRow& option, const std::string& value,
                              CommandLine& line) {
  return read_earlier_time(value, line.earlier_bottom_time) ? "" : not_taken(option, value);
}

const OptionRow OPTIONS[] = {
    {"-o", "FILE", "a file name", take_output},
    {"--dry-run", nullptr, nullptr, take_dry_run},
    {"--date-order", "dmy|mdy|ymd", "dmy, mdy or ymd", take_date_order},
    {"--table", "NAME", "a name", take_table},
    {"--paper", "a4|a5|letter", "a4, a5 or letter", take_paper},
    {"--layout", "pages|list|summary|all", "pages, list, summary or all", take_layout},
    {"--dives", "N-M", "dive numbers N-M, N at most M", take_dives},
    {"--first-number", "N", "a number from 1 to 99999", take_first_number},
    {"--earlier-time", "H:MM", "hours and minutes H:MM", take_earlier_time},
};
constexpr std::size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

// The words of a text between blanks.
std::vector<std::string> words_of(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The command's options, in the order it names them.
std::vector<std::size_t> options_of(const CommandRow& command) {
  std::vector<std::size_t> options;
  for (const std::string& name : words_of(command.options))
    for (std::size_t k = 0; k < OPTION_COUNT; ++k)
      if (name == OPTIONS[k].name) options.push_back(k);
  return options;
}

// ---- The commands' names -----------------------------------------------------------

bool is_optional(const OperandRow& operand) {
  return operand.name[0] == '[';
}

// The names a command goes by, each its words: "--help | -h" is "--help"
// and "-h"; "export csv" is one name of two words.
std::vector<std::vector<std::string>> names_of(const CommandRow& command) {
  std::vector<std::vector<std::string>> names(1);
  for (const std::string& word : words_of(command.name)) {
    if (word == "|") {
      names.emplace_back();
    } else {
      names.back().push_back(word);
    }
  }
  return names;
}

// The first word of a command's name, and the second ("csv" of "export
// csv") or "".
std::string first_word(const CommandRow& command) {
  return names_of(command)[0][0];
}
std::string second_word(const CommandRow& command) {
  const std::vector<std::string> words = names_of(command)[0];
  return words.size() > 1 ? words[1] : "";
}

// Optimal string alignment distance: insertions, deletions, changes and
// swaps of two neighbours, each one step.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The command nearest to a word that is none: one or two steps away (one
// for a word of up to three letters), the first in the table of those
// nearest; "" when none is that near.
std::string nearest_command(const std::string& word) {
  const std::size_t limit = word.size() <= 3 ? 1 : 2;
  std::string nearest;
  std::size_t nearest_distance = limit + 1;
  for (std::size_t k = 0; k < COMMAND_COUNT; ++k) {
    const std::string name = first_word(COMMANDS[k]);
    if (name[0] == '-') continue;
    const std::size_t d = distance(word, name);
    if (d < nearest_distance) {
      nearest = name;
      nearest_distance = d;
    }
  }
  return nearest;
}

// ---- Reading the line --------------------------------------------------------------

CommandLine refused(const std::string& error, bool show_usage = true) {
  CommandLine line;
  line.error = error;
  line.show_usage = show_usage;
  return line;
}

CommandLine unknown_command(const std::string& word) {
  const std::string nearest = nearest_command(word);
  if (!nearest.empty())
    return refused("unknown command '" + word + "'; did you mean '" + nearest + "'?", false);
  return refused("unknown command '" + word + "'; tavro --help lists the commands", false);
}

// The options and the other arguments after the command's words.
CommandLine read_arguments(const CommandRow& command, const std::vector<std::string>& arguments,
                           std::size_t first) {
  CommandLine line;
  line.command = &command;
  const std::string name = command.name;
  const std::vector<std::size_t> options = options_of(command);
  bool given[OPTION_COUNT] = {};
  int operands = 0;
  bool options_ended = false;
  for (std::size_t i = first; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (!options_ended && a == "--") {  // what follows is no option: a name may begin with '-'
      options_ended = true;
      continue;
    }
    if (!options_ended && !a.empty() && a[0] == '-') {
      const std::size_t equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
      const std::string option_name = a.substr(0, equals);
      const OptionRow* option = nullptr;
      for (const std::size_t k : options)
        if (option_name == OPTIONS[k].name) option = &OPTIONS[k];
      if (option == nullptr || (equals != std::string::npos && option->value == nullptr))
        return refused("unknown option '" + a + "' for " + name);
      bool& option_given = given[option - OPTIONS];
      if (option_given) return refused(option_name + " is given twice");
      option_given = true;
      std::string value;
      if (equals != std::string::npos) {
        value = a.substr(equals + 1);
      } else if (option->value != nullptr) {
        if (i + 1 >= arguments.size()) return refused(needs(*option));
        value = arguments[++i];
      }
      const std::string error = option->take(*option, value, line);
      if (!error.empty()) return refused(error);
      continue;
    }
    if (operands == MOST_OPERANDS || command.operands[operands].name == nullptr)
      return refused(command.too_many != nullptr ? command.too_many
                                                 : "unexpected argument '" + a + "' for " + name);
    const OperandRow& operand = command.operands[operands++];
    if (a.empty() && is_optional(operand)) return refused(name + " needs " + operand.needs);
    line.*operand.value = a;
  }
  if (operands < MOST_OPERANDS && command.operands[operands].name != nullptr &&
      !is_optional(command.operands[operands]))
    return refused(name + " needs " + command.operands[operands].needs);
  return line;
}

// "csv or uddf": the second words of the commands that begin with the word.
std::string second_words(const std::string& word) {
  std::vector<std::string> seconds;
  for (std::size_t k = 0; k < COMMAND_COUNT; ++k)
    if (first_word(COMMANDS[k]) == word) seconds.push_back(second_word(COMMANDS[k]));
  std::string text;
  for (std::size_t k = 0; k < seconds.size(); ++k)
    text += (k == 0 ? "" : k + 1 == seconds.size() ? " or " : ", ") + seconds[k];
  return text;
}

// ---- The usage ---------------------------------------------------------------------

// A command's own line of the usage: its words, its other arguments, its
// options, broken before an option where a line would pass the 80th column,
// the lines after the first under the command's first argument.
std::string synopsis(const CommandRow& command, std::size_t lead) {
  constexpr std::size_t WIDTH = 80;
  std::string text = "tavro ";
  text += command.name;
  const std::string hang(lead + text.size() + 1, ' ');
  std::size_t line_start = 0;  // where the last line of the text begins
  const auto add = [&](const std::string& part) {
    const std::size_t column = (line_start == 0 ? lead : 0) + text.size() - line_start;
    if (column + 1 + part.size() > WIDTH) {
      text += "\n";
      line_start = text.size();
      text += hang + part;
    } else {
      text += " " + part;
    }
  };
  for (const OperandRow& operand : command.operands)
    if (operand.name != nullptr) add(operand.name);
  for (const std::size_t k : options_of(command)) {
    std::string option = std::string("[") + OPTIONS[k].name;
    if (OPTIONS[k].value != nullptr) option += std::string(" ") + OPTIONS[k].value;
    add(option + "]");
  }
  return text;
}

// The synopsis and, from column 40 on (on the next line when the synopsis
// reaches it), the purpose, its further lines below it.
std::string usage_lines(const char* lead, const std::string& synopsis, const char* purpose) {
  constexpr std::size_t PURPOSE_COLUMN = 40;
  std::string text = lead;
  text += synopsis;
  const std::string indent(PURPOSE_COLUMN, ' ');
  const std::size_t last_line = text.rfind('\n') + 1;  // 0 for a synopsis of one line
  if (text.size() - last_line < PURPOSE_COLUMN) {
    text.append(PURPOSE_COLUMN - (text.size() - last_line), ' ');
  } else {
    text += "\n" + indent;
  }
  for (const char* c = purpose; *c != '\0'; ++c)
    text += *c == '\n' ? "\n" + indent : std::string(1, *c);
  return text + "\n";
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (a == "--") break;  // what follows is no option
    for (std::size_t k = 0; k < COMMAND_COUNT; ++k)
      if (COMMANDS[k].anywhere)
        for (const std::vector<std::string>& name : names_of(COMMANDS[k]))
          if (name.size() == 1 && a == name[0]) return read_arguments(COMMANDS[k], {}, 0);
  }
  if (arguments.empty()) return refused("no command given; tavro --help lists the commands", false);

  const std::string& word = arguments[0];
  bool begins_commands = false;  // the first of the words of commands of two words
  for (std::size_t k = 0; k < COMMAND_COUNT; ++k)
    for (const std::vector<std::string>& name : names_of(COMMANDS[k])) {
      if (name[0] != word) continue;
      if (name.size() == 1) return read_arguments(COMMANDS[k], arguments, 1);
      begins_commands = true;
      if (arguments.size() > 1 && name[1] == arguments[1])
        return read_arguments(COMMANDS[k], arguments, 2);
    }
  if (begins_commands) {
    if (arguments.size() < 2) return refused(word + " needs a format: " + second_words(word));
    return refused("unknown " + word + " format '" + arguments[1] + "' (" + second_words(word) +
                   ")");
  }
  if (!word.empty() && word[0] == '-') return refused("unknown option '" + word + "'");
  return unknown_command(word);
}

std::string usage_text() {
  constexpr char LEAD[] = "       ";
  std::string text = usage_lines("Usage: ", "tavro", "the logbook (in a terminal)");
  for (std::size_t k = 0; k < COMMAND_COUNT; ++k)
    text += usage_lines(LEAD, synopsis(COMMANDS[k], sizeof LEAD - 1), COMMANDS[k].purpose);
  return text + "\n" + USAGE_NOTES;
}
