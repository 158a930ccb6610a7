#include "files/config_file.h"

#include <cstdio>
#include <cstring>

#include "core/logbook.h"
#include "core/report_sink.h"
#include "core/text_input.h"

namespace {

constexpr const char TABLE_KEYWORD[] = "TABLE:";
constexpr const char DIVER_KEYWORD[] = "DIVER:";

// One white-space-separated token: its first NAME_SIZE - 1 characters and
// its whole length (0 at the end of the file).
struct Token {
  char text[NAME_SIZE];
  int length;
};

bool read_token(std::FILE* file, Token& token) {
  token.text[0] = '\0';
  token.length = scan_token(file, token.text, NAME_SIZE);
  return token.length > 0;
}

// The token as a message shows it: cut tokens end in "...".
struct ShownToken {
  char text[NAME_SIZE + 3];
};

ShownToken shown(const Token& token) {
  ShownToken s;
  std::snprintf(s.text, sizeof s.text, "%s%s", token.text,
                token.length > NAME_SIZE - 1 ? "..." : "");
  return s;
}

bool is_keyword(const Token& token, const char* keyword) {
  return token.length == static_cast<int>(std::strlen(keyword)) &&
         std::strcmp(token.text, keyword) == 0;
}

// Reads a keyword token; OK when it is there, else its result after the message.
ConfigRead expect_keyword(std::FILE* file, const char* keyword, const char* which,
                          ConfigRead result) {
  Token token;
  if (!read_token(file, token)) {
    report_line(ReportKind::MESSAGE, "ERROR: Expected %skeyword '%s', but the file ended!", which,
                keyword);
    return result;
  }
  if (!is_keyword(token, keyword)) {
    report_line(ReportKind::MESSAGE, "ERROR: Expected %skeyword '%s', but found '%s'!", which,
                keyword, shown(token).text);
    return result;
  }
  return ConfigRead::OK;
}

struct NameKind {
  const char* keyword;  // the keyword in front of the name
  const char* lower;    // as it stands in the middle of a sentence
  const char* capital;  // at the start of one
  NameCheck (*check)(const char* holder, int length);
};
constexpr NameKind TABLE_NAME = {TABLE_KEYWORD, "table", "Table", check_table_name};
constexpr NameKind DIVER_NAME = {DIVER_KEYWORD, "diver", "Diver", check_name};

// Reads a name token into field (NAME_SIZE bytes); OK, else its result after
// the message.
ConfigRead read_name(std::FILE* file, const NameKind& name, char* field) {
  const char* kind = name.capital;
  Token token;
  if (!read_token(file, token)) {
    report_line(ReportKind::MESSAGE, "ERROR: Expected a %s name after '%s', but the file ended!",
                name.lower, name.keyword);
    return ConfigRead::NAME_MISSING;
  }
  switch (name.check(token.text, token.length)) {
    case NameCheck::TOO_LONG:
      report_line(ReportKind::MESSAGE, "ERROR: %s name '%s' is longer than %d characters!", kind,
                  shown(token).text, NAME_SIZE - 1);
      return ConfigRead::NAME_TOO_LONG;
    case NameCheck::NOT_A_FILE:
      report_line(ReportKind::MESSAGE, "ERROR: %s name '%s' must not contain '/'!", kind,
                  token.text);
      return ConfigRead::NAME_UNSAFE;
    case NameCheck::HAS_ZERO_BYTE:
      report_line(ReportKind::MESSAGE, "ERROR: %s name '%s' must not contain a zero byte!", kind,
                  token.text);
      return ConfigRead::NAME_UNSAFE;
    case NameCheck::OK:
      break;
  }
  std::memcpy(field, token.text, NAME_SIZE);
  return ConfigRead::OK;
}

ConfigRead read_configuration(std::FILE* file) {
  ConfigRead result = expect_keyword(file, TABLE_KEYWORD, "", ConfigRead::NO_TABLE_KEYWORD);
  if (result != ConfigRead::OK) return result;
  result = read_name(file, TABLE_NAME, logbook.table_name);
  if (result != ConfigRead::OK) return result;
  report_line(ReportKind::PROGRESS, "Table: '%s'", logbook.table_name);

  result = expect_keyword(file, DIVER_KEYWORD, "", ConfigRead::NO_DIVER_KEYWORD);
  if (result != ConfigRead::OK) return result;
  result = read_name(file, DIVER_NAME, logbook.divers[0].diver_name);
  if (result != ConfigRead::OK) return result;
  report_line(ReportKind::PROGRESS, "Diver: '%s'", logbook.divers[0].diver_name);

  result = expect_keyword(file, DIVER_KEYWORD, "second ", ConfigRead::NO_SECOND_DIVER_KEYWORD);
  if (result != ConfigRead::OK) return result;
  char second[NAME_SIZE];
  result = read_name(file, DIVER_NAME, second);
  if (result != ConfigRead::OK) return result;
  // Two divers of one name would share one data file, and saving the second
  // log would overwrite the first.
  if (std::strcmp(second, logbook.divers[0].diver_name) == 0) {
    report_line(ReportKind::MESSAGE, "ERROR: Both divers are named '%s'!", second);
    return ConfigRead::SAME_DIVER_NAMES;
  }
  std::memcpy(logbook.divers[1].diver_name, second, NAME_SIZE);
  report_line(ReportKind::PROGRESS, "Diver: '%s'", logbook.divers[1].diver_name);
  return ConfigRead::OK;
}

}  // namespace

NameCheck check_name(const char* holder, int length) {
  if (length > NAME_SIZE - 1) return NameCheck::TOO_LONG;
  if (length <= 0) return NameCheck::NOT_A_FILE;
  if (static_cast<int>(std::strlen(holder)) != length) return NameCheck::HAS_ZERO_BYTE;
  // "." and ".." are names like any other: their files are "..dat" and
  // "...dat" in this directory.
  if (std::strchr(holder, '/') != nullptr) return NameCheck::NOT_A_FILE;
  return NameCheck::OK;
}

NameCheck check_table_name(const char* holder, int length) {
  if (length > NAME_SIZE - 1) return NameCheck::TOO_LONG;
  if (length <= 0 || static_cast<int>(std::strlen(holder)) != length)
    return NameCheck::HAS_ZERO_BYTE;
  return NameCheck::OK;
}

ConfigRead read_configuration_file() {
  std::FILE* file = open_text_file(CONFIGURATION_FILE_NAME);
  if (file == nullptr) {
    report_line(ReportKind::MESSAGE, "ERROR: Unable to open file!");
    return ConfigRead::NOT_OPENED;
  }
  const ConfigRead result = read_configuration(file);
  std::fclose(file);
  return result;
}
