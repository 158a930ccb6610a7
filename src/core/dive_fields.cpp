/*
 * Compares and hashes dives by walking DIVE_FIELDS instead of naming members, after two
 * compile-time checks hold the table to what its readers rely on. field_equal decides for one
 * field, and both whole-dive comparisons go through it. typed_fields_hash must skip the same
 * fields as typed_fields_equal, or equal dives could hash differently.
 */
#include "core/dive_fields.h"

#include <cstring>

namespace {

// Without its row a number makes find_editor_field return null, which editor_dive_field
// dereferences; of two rows only the first would be found.
constexpr bool each_editor_field_has_one_row() {
  for (int number = FIRST_FIELD; number <= LAST_FIELD; ++number) {
    int rows = 0;
    for (const DiveField& field : DIVE_FIELDS)
      if (field.editor_field == number) ++rows;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(each_editor_field_has_one_row(), "the editor's sixteen fields, one row each");

constexpr int length_of(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

constexpr bool each_text_ends_within_its_room() {
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.kind != FieldKind::TEXT) continue;
    if (field.highest != field.text_size - 1) return false;
    // init_empty_dive copies the prefix with strcpy and relies on this: "lc: " takes 4 of the 12
    // characters a location holds.
    if (length_of(field.prefix) > field.highest) return false;
  }
  return true;
}
static_assert(each_text_ends_within_its_room(),
              "a text holds its length and a terminator, and room for its prefix");

}  // namespace

const char* text_after_prefix(const DiveRecord& dive, const DiveField& field) {
  const char* text = text_of(dive, field);
  const std::size_t length = std::strlen(field.prefix);
  // An empty prefix matches over 0 characters and gives the whole text; so does a damaged one,
  // such as "lc:" without its space.
  return std::strncmp(text, field.prefix, length) == 0 ? text + length : text;
}

bool holds_no_typed_text(const DiveRecord& dive, const DiveField& field) {
  return text_after_prefix(dive, field)[0] == '\0';
}

bool field_equal(const DiveRecord& a, const DiveRecord& b, const DiveField& field) {
  switch (field.kind) {
    case FieldKind::NUMBER:
      return a.*field.number == b.*field.number;
    case FieldKind::GROUP:
      return a.*field.group == b.*field.group;
    case FieldKind::TEXT:
      break;
  }
  return std::strncmp(text_of(a, field), text_of(b, field),
                      static_cast<std::size_t>(field.text_size)) == 0;
}

bool dives_equal(const DiveRecord& a, const DiveRecord& b) {
  for (const DiveField& field : DIVE_FIELDS)
    if (!field_equal(a, b, field)) return false;
  return true;
}

bool typed_fields_equal(const DiveRecord& a, const DiveRecord& b, int except) {
  for (const DiveField& field : DIVE_FIELDS)
    if (field.editor_field != FIELD_NONE && field.editor_field != except &&
        !field_equal(a, b, field))
      return false;
  return true;
}

uint64_t typed_fields_hash(const DiveRecord& dive, int except) {
  // FNV-1a over each field's bytes: a number's two, a text's up to its terminator.
  constexpr uint64_t OFFSET_BASIS = 14695981039346656037ULL;
  constexpr uint64_t PRIME = 1099511628211ULL;
  uint64_t hash = OFFSET_BASIS;
  auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * PRIME; };
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.editor_field == FIELD_NONE || field.editor_field == except) continue;
    if (field.kind == FieldKind::TEXT) {
      const char* text = text_of(dive, field);
      for (int i = 0; i < field.text_size && text[i] != '\0'; ++i)
        add(static_cast<unsigned char>(text[i]));
      // The zero byte marks where a text ends; without it "ab" then "c" would hash like "a" then
      // "bc".
      add(0);
    } else {
      // A GROUP row has a null number pointer; both are skipped above because they have no editor
      // field.
      const auto value = static_cast<uint16_t>(dive.*field.number);
      add(static_cast<unsigned char>(value & 0xFF));
      add(static_cast<unsigned char>(value >> 8));
    }
  }
  return hash;
}
