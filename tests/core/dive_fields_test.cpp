// The table of a dive's fields: each row reaches the member it stands for,
// and the comparisons of dives look at every field and nothing else.
#include "core/dive_fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/dive_fixture.h"

namespace {

// Every field of the dive copied through the table, into a record that
// starts with other bytes everywhere.
DiveRecord copied_through_the_table(const DiveRecord& from) {
  DiveRecord to;
  std::memset(&to, 0x5A, sizeof to);
  for (const DiveField& field : DIVE_FIELDS) {
    switch (field.kind) {
      case FieldKind::NUMBER:
        to.*field.number = from.*field.number;
        break;
      case FieldKind::GROUP:
        to.*field.group = from.*field.group;
        break;
      case FieldKind::TEXT:
        std::memcpy(text_of(to, field), text_of(from, field),
                    static_cast<std::size_t>(field.text_size));
        break;
    }
  }
  return to;
}

// The dive with the one field changed.
DiveRecord with_field_changed(DiveRecord dive, const DiveField& field) {
  switch (field.kind) {
    case FieldKind::NUMBER:
      dive.*field.number = static_cast<int16_t>(dive.*field.number + 1);
      break;
    case FieldKind::GROUP:
      dive.*field.group = static_cast<char>(dive.*field.group + 1);
      break;
    case FieldKind::TEXT:
      text_of(dive, field)[0] = '#';
      break;
  }
  return dive;
}

TEST(DiveFields, EachRowReachesItsOwnMember) {
  // Every field differs from every other in complete_dive(3); every text is
  // at its limit in extreme_dive.
  for (const DiveRecord& dive : {complete_dive(3), extreme_dive()}) {
    const DiveRecord copy = copied_through_the_table(dive);
    EXPECT_TRUE(same_dive(copy, dive)) << dive_differences(copy, dive);
  }
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.editor_field == FIELD_NONE) continue;
    ASSERT_EQ(find_editor_field(field.editor_field), &field) << field.member;
  }
  EXPECT_EQ(find_editor_field(FIELD_NONE), nullptr);
  EXPECT_EQ(find_editor_field(1), nullptr);
  EXPECT_EQ(find_editor_field(LAST_FIELD + 1), nullptr);
  EXPECT_STREQ(field_of(&DiveRecord::group_after).member, "group_after");
  EXPECT_STREQ(field_of(&DiveRecord::edit_state).member, "edit_state");
}

TEST(DiveFields, DivesAreEqualInEveryFieldAndNothingPastAText) {
  const DiveRecord dive = complete_dive(3);
  for (const DiveField& field : DIVE_FIELDS) {
    SCOPED_TRACE(field.member);
    const DiveRecord other = with_field_changed(dive, field);
    ASSERT_FALSE(same_dive(other, dive)) << "the change reaches the field";
    EXPECT_FALSE(field_equal(dive, other, field));
    EXPECT_FALSE(dives_equal(dive, other));
    const bool typed = field.editor_field != FIELD_NONE;
    EXPECT_EQ(typed_fields_equal(dive, other, FIELD_NONE), !typed);
    if (typed) {
      EXPECT_TRUE(typed_fields_equal(dive, other, field.editor_field));
    }
  }

  // What lies after a text's terminator is no part of the dive.
  DiveRecord typed_and_taken_back = dive;
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.kind != FieldKind::TEXT) continue;
    char* text = text_of(typed_and_taken_back, field);
    const std::size_t length = std::strlen(text);
    std::memset(text + length + 1, 'x', static_cast<std::size_t>(field.text_size) - length - 1);
  }
  EXPECT_TRUE(dives_equal(dive, typed_and_taken_back));
  EXPECT_TRUE(typed_fields_equal(dive, typed_and_taken_back, FIELD_NONE));
}

TEST(DiveFields, AFreshEmptyDiveHasTheTablesPrefixes) {
  DiveRecord dive = complete_dive(3);
  init_empty_dive(dive);
  EXPECT_TRUE(same_dive(dive, fresh_dive())) << dive_differences(dive, fresh_dive());
  for (const DiveField& field : DIVE_FIELDS) {
    if (field.kind == FieldKind::TEXT) {
      EXPECT_TRUE(holds_no_typed_text(dive, field)) << field.member;
    }
  }
}

}  // namespace
