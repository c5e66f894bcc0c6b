#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The one place that knows the layout of every delivered record: per record type its length and the
// offset and length of each field the program reads. Records stay the exact delivered bytes (Shift-JIS,
// ending in CR LF); the rest of the program reads them only through RecordView and writes them (test
// fixtures, the feed generator) only through RecordBuilder.
namespace turfline::records {

// A field: byte offset from the start of the record (0-based) and length in bytes.
struct Field {
  int offset;
  int length;
  constexpr int end() const { return offset + length; }
};

// A run of equal-size entries (payout blocks, odds blocks, lap times, ...).
struct Block {
  int offset;
  int count;
  int size;
  // REQUIRES: 0 <= i < count.
  constexpr Field Entry(int i) const { return {offset + i * size, size}; }
  // A field inside entry i, given relative to the start of an entry.
  constexpr Field Part(int i, Field relative) const {
    return {offset + i * size + relative.offset, relative.length};
  }
};

// Header and race key, shared by every type (UM has no race key; WE has no race number).
namespace common {
inline constexpr Field kRecordType{0, 2};
inline constexpr Field kDataKind{2, 1};
inline constexpr Field kCreationDate{3, 8};  // yyyymmdd
inline constexpr Field kYear{11, 4};
inline constexpr Field kMonthDay{15, 4};
inline constexpr Field kDate{11, 8};  // year + month-day
inline constexpr Field kCourse{19, 2};
inline constexpr Field kMeeting{21, 2};  // 回
inline constexpr Field kDay{23, 2};      // 日目
inline constexpr Field kRaceNumber{25, 2};
// Year through race number including meeting and day: the full race identification (16 characters).
inline constexpr Field kRaceId{11, 16};
// The line end every record carries is its last two bytes.
inline constexpr int kLineEndLength = 2;
}  // namespace common

// Data kinds the program acts on.
namespace kind {
inline constexpr char kDeletion = '0';
inline constexpr char kEntriesOnly = '1';
inline constexpr char kRaceCard = '2';
inline constexpr char kFirstResult = '3';  // "3" and higher carry results
inline constexpr char kLocal = 'A';
}  // namespace kind

namespace ra {
inline constexpr int kLength = 1272;
inline constexpr Field kRaceName{572, 20};
inline constexpr Field kEdition{611, 3};
inline constexpr Field kGrade{614, 1};
inline constexpr Field kRaceType{616, 2};
inline constexpr Field kRaceSymbol{618, 3};
inline constexpr Field kWeightRule{621, 1};
inline constexpr Field kYoungestCondition{634, 3};
inline constexpr Field kConditionName{637, 60};
inline constexpr Field kDistance{697, 4};
inline constexpr Field kTrack{705, 2};
inline constexpr Field kCourseSection{709, 2};
inline constexpr Block kPrizes{713, 5, 8};
inline constexpr Field kStartTime{873, 4};  // hhmm
inline constexpr Field kStartHour{873, 2};
inline constexpr Field kStartMinute{875, 2};
inline constexpr Field kRegisteredRunners{881, 2};
inline constexpr Field kStarters{883, 2};
inline constexpr Field kWeather{887, 1};
inline constexpr Field kTurfGoing{888, 1};
inline constexpr Field kDirtGoing{889, 1};
inline constexpr Block kLapTimes{890, 25, 3};
inline constexpr Block kCorners{981, 4, 72};
inline constexpr Field kCornerNumber{0, 1};  // inside a kCorners entry
inline constexpr Field kCornerLapCount{1, 1};
inline constexpr Field kCornerPassingOrder{2, 70};
}  // namespace ra

namespace se {
inline constexpr int kLength = 555;
inline constexpr Field kBracket{27, 1};
inline constexpr Field kHorseNumber{28, 2};  // "00" = not yet drawn
inline constexpr Field kRegistrationNumber{30, 10};
inline constexpr Field kRegistrationStem{30, 3};  // names the by-horse data file
inline constexpr Field kHorseName{40, 36};
inline constexpr Field kHorseSymbol{76, 2};
inline constexpr Field kSex{78, 1};
inline constexpr Field kBreed{79, 1};
inline constexpr Field kCoat{80, 2};
inline constexpr Field kAge{82, 2};
inline constexpr Field kTrainerCode{85, 5};
inline constexpr Field kTrainerName{90, 8};
inline constexpr Field kOwnerName{104, 64};
inline constexpr Field kSilks{168, 60};
inline constexpr Field kWeightCarried{288, 3};  // tenths of a kilogram
inline constexpr Field kBlinkers{294, 1};
inline constexpr Field kJockeyCode{296, 5};
inline constexpr Field kJockeyName{306, 8};
inline constexpr Field kHorseWeight{324, 3};
inline constexpr Field kWeightChangeSign{327, 1};
inline constexpr Field kWeightChange{328, 3};
inline constexpr Field kAbnormality{331, 1};
inline constexpr Field kArrivalOrder{332, 2};
inline constexpr Field kFinishPosition{334, 2};
inline constexpr Field kRaceTime{338, 4};  // m ss t
inline constexpr Block kMargins{342, 3, 3};
inline constexpr Field kWinPopularity{363, 2};
inline constexpr Field kYearStem{11, 3};  // names the by-race data file (one per decade)
}  // namespace se

// A payout block: entries of combination, payout in yen and popularity.
struct PayoutBlock {
  Block block;
  Field combination;  // relative to an entry
  Field payout;
  Field popularity;
};

namespace hr {
inline constexpr int kLength = 719;
inline constexpr Field kRegisteredRunners{27, 2};
inline constexpr Field kStarters{29, 2};
inline constexpr Block kRefundByBetType{
    49, 9, 1};  // win, place, bracket q., quinella, wide, -, exacta, trio, trifecta
inline constexpr Block kRefundedHorses{58, 28, 1};
inline constexpr Block kRefundedBrackets{86, 8, 1};
inline constexpr Block kSameBracketRefunds{94, 8, 1};
inline constexpr PayoutBlock kWin{{102, 3, 13}, {0, 2}, {2, 9}, {11, 2}};
inline constexpr PayoutBlock kPlace{{141, 5, 13}, {0, 2}, {2, 9}, {11, 2}};
inline constexpr PayoutBlock kBracketQuinella{{206, 3, 13}, {0, 2}, {2, 9}, {11, 2}};
inline constexpr PayoutBlock kQuinella{{245, 3, 16}, {0, 4}, {4, 9}, {13, 3}};
inline constexpr PayoutBlock kQuinellaPlace{{293, 7, 16}, {0, 4}, {4, 9}, {13, 3}};
inline constexpr PayoutBlock kExacta{{453, 6, 16}, {0, 4}, {4, 9}, {13, 3}};
inline constexpr PayoutBlock kTrio{{549, 3, 18}, {0, 6}, {6, 9}, {15, 3}};
inline constexpr PayoutBlock kTrifecta{{603, 6, 19}, {0, 6}, {6, 9}, {15, 4}};
}  // namespace hr

namespace um {
inline constexpr int kLength = 1577;
inline constexpr Field kRegistrationNumber{11, 10};
}  // namespace um

// An odds block: entries of combination, odds x10 (and for place and wide the highest odds) and popularity.
struct OddsBlock {
  Block block;
  Field combination;  // relative to an entry
  Field odds;         // the only or the lowest odds
  Field odds_high;    // length 0 when the bet type has one odds value
  Field popularity;
};

// Fields every odds record shares.
namespace odds {
inline constexpr Field kAnnouncementTime{27, 8};  // mmddhhmm
inline constexpr Field kRegisteredRunners{35, 2};
inline constexpr Field kStarters{37, 2};
inline constexpr Field kSaleFlag{39, 1};  // O1: win
}  // namespace odds

namespace o1 {
inline constexpr int kLength = 962;
inline constexpr Field kWinSaleFlag{39, 1};
inline constexpr Field kPlaceSaleFlag{40, 1};
inline constexpr Field kBracketSaleFlag{41, 1};
inline constexpr Field kPlacePayoutKey{42, 1};
inline constexpr OddsBlock kWin{{43, 28, 8}, {0, 2}, {2, 4}, {6, 0}, {6, 2}};
inline constexpr OddsBlock kPlace{{267, 28, 12}, {0, 2}, {2, 4}, {6, 4}, {10, 2}};
inline constexpr OddsBlock kBracketQuinella{{603, 36, 9}, {0, 2}, {2, 5}, {7, 0}, {7, 2}};
inline constexpr Field kWinVotes{927, 11};
inline constexpr Field kPlaceVotes{938, 11};
inline constexpr Field kBracketVotes{949, 11};
}  // namespace o1

namespace o2 {
inline constexpr int kLength = 2042;
inline constexpr OddsBlock kQuinella{{40, 153, 13}, {0, 4}, {4, 6}, {10, 0}, {10, 3}};
inline constexpr Field kVotes{2029, 11};
}  // namespace o2

namespace o3 {
inline constexpr int kLength = 2654;
inline constexpr OddsBlock kQuinellaPlace{{40, 153, 17}, {0, 4}, {4, 5}, {9, 5}, {14, 3}};
inline constexpr Field kVotes{2641, 11};
}  // namespace o3

namespace o4 {
inline constexpr int kLength = 4031;
inline constexpr OddsBlock kExacta{{40, 306, 13}, {0, 4}, {4, 6}, {10, 0}, {10, 3}};
inline constexpr Field kVotes{4018, 11};
}  // namespace o4

namespace o5 {
inline constexpr int kLength = 12293;
inline constexpr OddsBlock kTrio{{40, 816, 15}, {0, 6}, {6, 6}, {12, 0}, {12, 3}};
inline constexpr Field kVotes{12280, 11};
}  // namespace o5

namespace o6 {
inline constexpr int kLength = 83285;
inline constexpr OddsBlock kTrifecta{{40, 4896, 17}, {0, 6}, {6, 7}, {13, 0}, {13, 4}};
inline constexpr Field kVotes{83272, 11};
}  // namespace o6

// Real-time records.
namespace we {
inline constexpr int kLength = 42;
inline constexpr Field kAnnouncementTime{25, 8};
inline constexpr Field kChangeKind{33, 1};  // "1" weather and going, "2" weather, "3" going
inline constexpr Field kWeather{34, 1};
inline constexpr Field kTurfGoing{35, 1};
inline constexpr Field kDirtGoing{36, 1};
inline constexpr Field kWeatherBefore{37, 1};
inline constexpr Field kTurfGoingBefore{38, 1};
inline constexpr Field kDirtGoingBefore{39, 1};
}  // namespace we

namespace wh {
inline constexpr int kLength = 847;
inline constexpr Field kAnnouncementTime{27, 8};
inline constexpr Block kHorses{35, 18, 45};
inline constexpr Field kHorseNumber{0, 2};  // inside a kHorses entry
inline constexpr Field kHorseName{2, 36};
inline constexpr Field kWeight{38, 3};
inline constexpr Field kChangeSign{41, 1};
inline constexpr Field kChange{42, 3};
}  // namespace wh

namespace av {
inline constexpr int kLength = 78;
inline constexpr Field kAnnouncementTime{27, 8};
inline constexpr Field kHorseNumber{35, 2};
inline constexpr Field kHorseName{37, 36};
inline constexpr Field kReason{73, 3};
}  // namespace av

namespace jc {
inline constexpr int kLength = 161;
inline constexpr Field kAnnouncementTime{27, 8};
inline constexpr Field kHorseNumber{35, 2};
inline constexpr Field kHorseName{37, 36};
inline constexpr Field kWeightCarriedAfter{73, 3};
inline constexpr Field kJockeyCodeAfter{76, 5};
inline constexpr Field kJockeyNameAfter{81, 34};
inline constexpr Field kApprenticeAfter{115, 1};
inline constexpr Field kWeightCarriedBefore{116, 3};
inline constexpr Field kJockeyCodeBefore{119, 5};
inline constexpr Field kJockeyNameBefore{124, 34};
inline constexpr Field kApprenticeBefore{158, 1};
}  // namespace jc

namespace tc {
inline constexpr int kLength = 45;
inline constexpr Field kAnnouncementTime{27, 8};
inline constexpr Field kNewStartTime{35, 4};  // hhmm
inline constexpr Field kOldStartTime{39, 4};
}  // namespace tc

namespace cc {
inline constexpr int kLength = 50;
inline constexpr Field kAnnouncementTime{27, 8};
}  // namespace cc

// Length of a record of the type ("RA", "SE", ...), CR LF included; 0 for a type without a layout here.
int RecordLength(std::string_view type);
// "O1" … "O6": the odds types, kept in day files rather than through an index.
inline bool IsOddsType(std::string_view type) {
  return type.size() == 2 && type[0] == 'O' && type[1] >= '1' && type[1] <= '6';
}

// A fixed-width key composed from a record, held by value so lookups allocate nothing.
template <size_t N>
struct KeyText {
  std::array<char, N> chars{};
  std::string_view view() const { return {chars.data(), N}; }
};
inline constexpr size_t kRaceKeyLength = 12;    // year + month-day + course + race number
inline constexpr size_t kRunnerKeyLength = 24;  // a by-horse or by-race runner index key
using RaceKey = KeyText<kRaceKeyLength>;
using RunnerKey = KeyText<kRunnerKeyLength>;

// A read-only view over one delivered record. It never reads beyond the bytes it was given: a field
// that the bytes do not cover reads as empty text and is not a number.
class RecordView {
 public:
  RecordView() = default;
  explicit RecordView(std::string_view bytes) : bytes_(bytes) {}

  std::string_view bytes() const { return bytes_; }
  bool Covers(Field field) const {
    return field.offset >= 0 && field.length >= 0 && static_cast<size_t>(field.end()) <= bytes_.size();
  }
  // The field's raw bytes (Shift-JIS as delivered); empty when the record is too short.
  // Text and the numbers are inline: the odds loads read thousands of entries per race.
  std::string_view Text(Field field) const {
    if (!Covers(field))
      return {};
    return bytes_.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
  }
  // The field as UTF-8 with trailing blanks (ASCII and full-width) removed.
  std::string TextUtf8(Field field) const;
  // True when the field is covered and made only of ASCII digits.
  bool IsDigits(Field field) const;
  // True when the field is covered and made only of ASCII blanks.
  bool IsBlank(Field field) const;
  // The field's digits as a number; false (value untouched) when the field is not all digits.
  bool Number(Field field, int64_t& value) const {
    if (!Covers(field) || field.length == 0 || field.length > 18)
      return false;
    int64_t result = 0;
    for (char c : Text(field)) {
      if (c < '0' || c > '9')
        return false;
      result = result * 10 + (c - '0');
    }
    value = result;
    return true;
  }
  // The field's digits as a number, or fallback when the field is not all digits.
  int64_t NumberOr(Field field, int64_t fallback) const {
    int64_t value = fallback;
    Number(field, value);
    return value;
  }

  std::string_view Type() const { return Text(common::kRecordType); }
  char DataKind() const { return Covers(common::kDataKind) ? bytes_[common::kDataKind.offset] : '\0'; }
  std::string_view CreationDate() const { return Text(common::kCreationDate); }

  // year + month-day + course + race number. REQUIRES: a record type with a race key, Covers(kRaceNumber).
  RaceKey MakeRaceKey() const;
  // By-horse runner key of an SE record: registration number, date, course, race number, horse number.
  // REQUIRES: Covers(se::kRegistrationNumber).
  RunnerKey MakeByHorseKey() const;
  // By-race runner key of an SE record: date, course, race number, horse number, registration number.
  // REQUIRES: Covers(se::kRegistrationNumber).
  RunnerKey MakeByRaceKey() const;

 private:
  std::string_view bytes_;
};

// Makes a record of one type: every byte an ASCII blank, the record type in front and CR LF at the end;
// fields are then set from bytes or numbers. A value that does not fit its field (or a field the record
// does not hold) leaves the field unchanged and makes ok() false, so a fixture cannot write a malformed
// record unnoticed.
class RecordBuilder {
 public:
  // REQUIRES: RecordLength(type) > 0 (use the length constructor for other types).
  explicit RecordBuilder(std::string_view type);
  RecordBuilder(std::string_view type, int length);

  // Left-aligned, blank-padded bytes (Shift-JIS as stored).
  RecordBuilder& Set(Field field, std::string_view bytes);
  // UTF-8 text converted to Shift-JIS, left-aligned and blank-padded.
  RecordBuilder& SetUtf8(Field field, std::string_view utf8);
  // Right-aligned, zero-padded digits; a negative value or one with too many digits is refused.
  RecordBuilder& SetNumber(Field field, int64_t value);
  RecordBuilder& SetBlank(Field field) { return Set(field, {}); }
  // Data kind and creation date.
  RecordBuilder& SetHeader(char data_kind, std::string_view creation_date);
  // The race identification: date "yyyymmdd", course, meeting, day and race number.
  RecordBuilder& SetRace(std::string_view date, int course, int meeting, int day, int race_number);

  bool ok() const { return ok_; }
  const std::string& bytes() const { return record_; }
  RecordView view() const { return RecordView(record_); }

 private:
  std::string record_;
  bool ok_ = true;
};

}  // namespace turfline::records
