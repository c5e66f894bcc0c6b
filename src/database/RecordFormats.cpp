/*
 * Gives each record type its length, reads fields from a record through RecordView, and builds
 * records through RecordBuilder. The view helpers read only bytes the record covers, and key
 * composition copies fixed fields into a fixed-size KeyText. A builder starts as a blank record
 * with its type and CR LF. Each setter checks fit and either writes the field or clears ok_, and
 * returns the builder so calls can be chained.
 */
#include "database/RecordFormats.h"

#include <algorithm>
#include <cstring>

#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline::records {

namespace {

struct TypeLength {
  std::string_view type;
  int length;
};

// Searched linearly by RecordLength; a type missing here answers 0.
constexpr TypeLength kLengths[] = {
    {"RA", ra::kLength}, {"SE", se::kLength}, {"HR", hr::kLength}, {"UM", um::kLength},
    {"O1", o1::kLength}, {"O2", o2::kLength}, {"O3", o3::kLength}, {"O4", o4::kLength},
    {"O5", o5::kLength}, {"O6", o6::kLength}, {"WE", we::kLength}, {"WH", wh::kLength},
    {"AV", av::kLength}, {"JC", jc::kLength}, {"TC", tc::kLength}, {"CC", cc::kLength},
};

// Copies the parts into a fixed key, in order.
template <size_t N>
KeyText<N> Compose(std::string_view record, std::initializer_list<Field> parts) {
  // The parts' lengths must add up to N: for the race key, 8 + 2 + 2 = 12; for the by-horse key,
  // 10 + 8 + 2 + 2 + 2 = 24.
  KeyText<N> key;
  size_t at = 0;
  for (const Field& part : parts) {
    std::memcpy(key.chars.data() + at, record.data() + part.offset, static_cast<size_t>(part.length));
    at += static_cast<size_t>(part.length);
  }
  return key;
}

}  // namespace

int RecordLength(std::string_view type) {
  for (const TypeLength& entry : kLengths) {
    if (entry.type == type)
      return entry.length;
  }
  return 0;
}

std::string RecordView::TextUtf8(Field field) const {
  std::string_view text = Text(field);
  // Trailing ASCII blanks, then trailing full-width blanks (0x81 0x40 in Shift-JIS), in any mix.
  for (;;) {
    if (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text[text.size() - 2] == '\x81' && text.back() == '\x40') {
      // Only a blank when 0x81 starts a character: count the lead bytes before it.
      size_t start = 0;
      // Walks characters from the start, stepping two bytes past each lead byte, and stops within
      // two bytes of the end. For "A" 0x81 0x40, start becomes 1 = size - 2, so the pair is a
      // blank. For 0x88 0x81 0x40, 0x88 is a lead byte, start becomes 2 ≠ 1, and 0x81 is the trail
      // byte of the 0x88 character.
      while (start + 2 < text.size())
        start += IsSjisLeadByte(static_cast<unsigned char>(text[start])) ? 2 : 1;
      // The pair is part of another character, so trimming stops and the character is kept.
      if (start != text.size() - 2)
        break;
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return Cp932ToUtf8(text);
}

bool RecordView::IsDigits(Field field) const {
  // A zero-length field is refused here because IsAsciiDigits is given no digits to check.
  if (!Covers(field) || field.length == 0)
    return false;
  return IsAsciiDigits(Text(field));
}

bool RecordView::IsBlank(Field field) const {
  if (!Covers(field))
    return false;
  std::string_view text = Text(field);
  // A covered zero-length field counts as blank, since all_of over no bytes is true.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

RaceKey RecordView::MakeRaceKey() const {
  return Compose<kRaceKeyLength>(bytes_, {common::kDate, common::kCourse, common::kRaceNumber});
}

RunnerKey RecordView::MakeByHorseKey() const {
  return Compose<kRunnerKeyLength>(bytes_, {se::kRegistrationNumber, common::kDate, common::kCourse,
                                            common::kRaceNumber, se::kHorseNumber});
}

RunnerKey RecordView::MakeByRaceKey() const {
  return Compose<kRunnerKeyLength>(bytes_, {common::kDate, common::kCourse, common::kRaceNumber,
                                            se::kHorseNumber, se::kRegistrationNumber});
}

RecordBuilder::RecordBuilder(std::string_view type) : RecordBuilder(type, RecordLength(type)) {}

RecordBuilder::RecordBuilder(std::string_view type, int length)
    : record_(static_cast<size_t>(std::max(length, 0)), ' ') {
  // Refused when the type and the line end cannot both fit (fewer than 2 + 2 bytes) or the type is
  // not two bytes; the record then stays all blanks.
  if (length < common::kRecordType.length + common::kLineEndLength || type.size() != 2) {
    ok_ = false;
    return;
  }
  record_.replace(0, 2, type);
  record_[record_.size() - 2] = '\r';
  record_[record_.size() - 1] = '\n';
}

RecordBuilder& RecordBuilder::Set(Field field, std::string_view bytes) {
  // The line end is not a field: a value never overwrites it.
  const bool fits = field.offset >= 0 && field.length >= 0 &&
                    static_cast<size_t>(field.end()) + common::kLineEndLength <= record_.size() &&
                    bytes.size() <= static_cast<size_t>(field.length);
  if (!fits) {
    ok_ = false;
    return *this;
  }
  // The whole field is blanked first, so a shorter value leaves no bytes of the old one.
  std::fill_n(record_.begin() + field.offset, field.length, ' ');
  std::copy(bytes.begin(), bytes.end(), record_.begin() + field.offset);
  return *this;
}

RecordBuilder& RecordBuilder::SetUtf8(Field field, std::string_view utf8) {
  // The fit check in Set counts Shift-JIS bytes after conversion, not UTF-8 bytes.
  return Set(field, Utf8ToCp932(utf8));
}

RecordBuilder& RecordBuilder::SetNumber(Field field, int64_t value) {
  // A negative value yields no digits and is refused. Example: 5 into a two-byte field becomes
  // "05", while 123 is refused and ok_ becomes false.
  std::string digits = value < 0 ? std::string() : std::to_string(value);
  if (digits.empty() || digits.size() > static_cast<size_t>(std::max(field.length, 0))) {
    ok_ = false;
    return *this;
  }
  digits.insert(0, static_cast<size_t>(field.length) - digits.size(), '0');
  return Set(field, digits);
}

RecordBuilder& RecordBuilder::SetHeader(char data_kind, std::string_view creation_date) {
  // Both setters run even when the first fails; ok_ stays false once cleared.
  return Set(common::kDataKind, std::string_view(&data_kind, 1)).Set(common::kCreationDate, creation_date);
}

RecordBuilder& RecordBuilder::SetRace(std::string_view date, int course, int meeting, int day,
                                      int race_number) {
  return Set(common::kDate, date)
      .SetNumber(common::kCourse, course)
      .SetNumber(common::kMeeting, meeting)
      .SetNumber(common::kDay, day)
      .SetNumber(common::kRaceNumber, race_number);
}

}  // namespace turfline::records
