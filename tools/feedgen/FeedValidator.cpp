/*
 * Checks a generated feed folder record by record, then cross-checks every payout record against
 * the finishing positions of the same delivery. ValidateFeed reads manifest.tsv and passes each
 * listed file, and every file under realtime/, to Validator::File. File splits the content into CR
 * LF records and hands each one to Record. Record checks type, length, line end, dates and the
 * digit fields of each record type, and collects SE finishing positions and HR payout records
 * keyed by race key plus creation date. CheckPayouts runs only after all files have been read, so
 * a payout is matched even when its runner records sit in another file. ValidateWebFolder checks
 * the fixed-width web text files separately.
 */
#include "feedgen/FeedValidator.h"

#include <algorithm>
#include <map>
#include <set>

#include "database/RecordFormats.h"
#include "feedgen/FeedFormats.h"
#include "foundation/DateTime.h"
#include "foundation/Text.h"

namespace turfline::feedgen {
namespace {

using records::Block;
using records::Field;
using records::RecordView;

// A blank field passes; otherwise the field must be non-empty and hold only 0–9 and uppercase A–F,
// so lowercase hex fails.
bool IsHexOrBlank(const RecordView& view, Field field) {
  if (view.IsBlank(field))
    return true;
  std::string_view text = view.Text(field);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
}

// Finishing positions of one race as its runner records give them.
struct RaceResults {
  // A horse with an abnormality code or position 0 goes into scratched instead, so it never counts
  // as a starter in the payout checks.
  std::map<int, int> position;  // horse number → finishing position (starters only)
  std::set<int> scratched;
  // Bracket of every horse with a numeric position, scratched ones included.
  std::map<int, int> frame;
};

// Holds state across all files of one validation: the problem list, counters, and the results and
// payouts waiting for CheckPayouts.
class Validator {
 public:
  Validator(IFileSystem& fs, size_t max_problems) : fs_(fs), max_problems_(max_problems) {}

  void File(const std::string& path, const std::string& display_name);
  void CheckPayouts();
  ValidationReport& report() { return report_; }
  // Once max_problems is reached, further problems are dropped silently, while the file and record
  // counters keep counting.
  void Problem(const std::string& text) {
    if (report_.problems.size() < max_problems_)
      report_.problems.push_back(text);
  }

 private:
  void Record(const RecordView& view, const std::string& where);
  void Digits(const RecordView& view, Field field, const std::string& where, const char* what,
              bool blank_ok = false);
  void OddsBlock(const RecordView& view, const records::OddsBlock& block, const std::string& where);

  IFileSystem& fs_;
  size_t max_problems_;
  ValidationReport report_;
  // Keyed by race key and creation date: the runner records and the payout record of one delivery.
  std::map<std::string, RaceResults> results_;
  // A later HR record with the same race key and creation date replaces the earlier one.
  std::map<std::string, std::pair<std::string, std::string>> payouts_;  // → (record, where)
};

// blank_ok lets an all-blank field pass, for fields that may be left empty.
void Validator::Digits(const RecordView& view, Field field, const std::string& where, const char* what,
                       bool blank_ok) {
  if (view.IsDigits(field) || (blank_ok && view.IsBlank(field)))
    return;
  Problem(where + ": " + what + " is not digits: \"" + std::string(view.Text(field)) + "\"");
}

// Entries whose whole field is blank are skipped; highest odds is checked only in blocks that
// define that part (length > 0).
void Validator::OddsBlock(const RecordView& view, const records::OddsBlock& block, const std::string& where) {
  for (int i = 0; i < block.block.count; ++i) {
    if (view.IsBlank(block.block.Entry(i)))
      continue;
    Digits(view, block.block.Part(i, block.combination), where, "odds combination");
    Digits(view, block.block.Part(i, block.odds), where, "odds");
    if (block.odds_high.length > 0)
      Digits(view, block.block.Part(i, block.odds_high), where, "highest odds");
    Digits(view, block.block.Part(i, block.popularity), where, "popularity");
  }
}

// Field offsets depend on the type and the exact length, so an unknown type or a wrong length
// stops the checks for that record.
void Validator::Record(const RecordView& view, const std::string& where) {
  namespace c = records::common;
  const std::string type(view.Type());
  const int length = FeedRecordLength(type);
  if (length == 0) {
    Problem(where + ": unknown record type \"" + type + "\"");
    return;
  }
  if (static_cast<int>(view.bytes().size()) != length) {
    Problem(where + ": " + type + " record of " + std::to_string(view.bytes().size()) + " bytes, expected " +
            std::to_string(length));
    return;
  }
  // The record must end in CR LF and hold no other CR or LF; a final record without CR LF is
  // reported here.
  if (view.bytes().substr(view.bytes().size() - 2) != "\r\n" ||
      view.bytes().substr(0, view.bytes().size() - 2).find_first_of("\r\n") != std::string_view::npos) {
    Problem(where + ": line end is not a single CR LF at the end");
  }
  const char kind = view.DataKind();
  // Accepted data kinds are a digit or 'A'.
  if (!((kind >= '0' && kind <= '9') || kind == 'A'))
    Problem(where + ": data kind \"" + std::string(1, kind) + "\"");
  if (!ParseYmd(view.CreationDate()))
    Problem(where + ": creation date \"" + std::string(view.CreationDate()) + "\"");
  // UM, HN and HC records carry no race key, so their date, course, meeting and day are not
  // checked; WE and YS skip only the race number.
  const bool keyed = type != "UM" && type != "HN" && type != "HC";
  if (keyed) {
    if (!ParseYmd(view.Text(c::kDate)))
      Problem(where + ": race date \"" + std::string(view.Text(c::kDate)) + "\"");
    Digits(view, c::kCourse, where, "course");
    Digits(view, c::kMeeting, where, "meeting");
    Digits(view, c::kDay, where, "day");
    if (type != "WE" && type != "YS")
      Digits(view, c::kRaceNumber, where, "race number");
  }

  if (type == "RA") {
    namespace ra = records::ra;
    for (auto [field, what] : {std::pair{ra::kRaceType, "race type"},
                               {ra::kYoungestCondition, "condition"},
                               {ra::kDistance, "distance"},
                               {ra::kTrack, "track"},
                               {ra::kStartTime, "start time"},
                               {ra::kRegisteredRunners, "registered runners"},
                               {ra::kStarters, "starters"},
                               {ra::kWeather, "weather"}}) {
      Digits(view, field, where, what);
    }
    for (int i = 0; i < ra::kPrizes.count; ++i)
      Digits(view, ra::kPrizes.Entry(i), where, "prize");
    for (int i = 0; i < ra::kLapTimes.count; ++i)
      Digits(view, ra::kLapTimes.Entry(i), where, "lap time");
  } else if (type == "SE") {
    namespace se = records::se;
    for (auto [field, what] : {std::pair{se::kBracket, "bracket"},
                               {se::kHorseNumber, "horse number"},
                               {se::kRegistrationNumber, "registration number"},
                               {se::kSex, "sex"},
                               {se::kAge, "age"},
                               {se::kCoat, "coat"},
                               {se::kTrainerCode, "trainer code"},
                               {se::kJockeyCode, "jockey code"},
                               {se::kAbnormality, "abnormality"}}) {
      Digits(view, field, where, what);
    }
    for (auto [field, what] : {std::pair{se::kArrivalOrder, "arrival order"},
                               {se::kFinishPosition, "position"},
                               {se::kRaceTime, "race time"},
                               {se::kWinPopularity, "win popularity"}}) {
      Digits(view, field, where, what, true);
    }
    const char breed = view.Text(se::kBreed).empty() ? ' ' : view.Text(se::kBreed)[0];
    const bool hexadecimal = breed >= 'A' && breed <= 'I';
    for (Field field : {se::kWeightCarried, se::kHorseWeight, se::kWeightChange}) {
      if (hexadecimal ? !IsHexOrBlank(view, field) : !(view.IsDigits(field) || view.IsBlank(field))) {
        Problem(where + ": weight field \"" + std::string(view.Text(field)) + "\" for breed " + breed);
      }
    }
    // Only runners with a numeric position and a data kind of '3' or above, except '9', feed the
    // payout check; 'A' sorts above '3' in ASCII and is included.
    if (view.IsDigits(se::kFinishPosition) && kind != '9' && kind >= '3') {
      // The creation date is part of the key, so each delivery of a race is compared on its own.
      std::string key = std::string(view.MakeRaceKey().view()) + std::string(view.CreationDate());
      RaceResults& race = results_[key];
      int horse = static_cast<int>(view.NumberOr(se::kHorseNumber, 0));
      int position = static_cast<int>(view.NumberOr(se::kFinishPosition, 0));
      race.frame[horse] = static_cast<int>(view.NumberOr(se::kBracket, 0));
      if (view.NumberOr(se::kAbnormality, 0) != 0 || position == 0) {
        race.scratched.insert(horse);
      } else {
        race.position[horse] = position;
      }
    }
  } else if (type == "HR") {
    namespace hr = records::hr;
    Digits(view, hr::kRegisteredRunners, where, "registered runners");
    Digits(view, hr::kStarters, where, "starters");
    // Every entry of the four refund blocks must be a digit flag.
    for (Block block :
         {hr::kRefundByBetType, hr::kRefundedHorses, hr::kRefundedBrackets, hr::kSameBracketRefunds}) {
      for (int i = 0; i < block.count; ++i)
        Digits(view, block.Entry(i), where, "refund flag");
    }
    for (const records::PayoutBlock* block :
         {&hr::kWin, &hr::kPlace, &hr::kBracketQuinella, &hr::kQuinella, &hr::kQuinellaPlace, &hr::kExacta,
          &hr::kTrio, &hr::kTrifecta}) {
      for (int i = 0; i < block->block.count; ++i) {
        // Payout entries are filled from the first one; the first blank combination ends the
        // block.
        if (view.IsBlank(block->block.Part(i, block->combination)))
          break;
        Digits(view, block->block.Part(i, block->combination), where, "payout combination");
        Digits(view, block->block.Part(i, block->payout), where, "payout");
        Digits(view, block->block.Part(i, block->popularity), where, "payout popularity");
      }
    }
    // The whole record is copied because the view points into File's buffer, which is freed when
    // File returns.
    payouts_[std::string(view.MakeRaceKey().view()) + std::string(view.CreationDate())] = {
        std::string(view.bytes()), where};
  } else if (type == "UM") {
    Digits(view, records::um::kRegistrationNumber, where, "registration number");
  } else if (type[0] == 'O') {
    Digits(view, records::odds::kAnnouncementTime, where, "announcement time");
    Digits(view, records::odds::kRegisteredRunners, where, "registered runners");
    Digits(view, records::odds::kStarters, where, "starters");
    if (type == "O1") {
      OddsBlock(view, records::o1::kWin, where);
      OddsBlock(view, records::o1::kPlace, where);
      OddsBlock(view, records::o1::kBracketQuinella, where);
      for (Field votes : {records::o1::kWinVotes, records::o1::kPlaceVotes, records::o1::kBracketVotes}) {
        Digits(view, votes, where, "votes");
      }
    } else {
      static const std::map<std::string, std::pair<const records::OddsBlock*, Field>> kBlocks = {
          {"O2", {&records::o2::kQuinella, records::o2::kVotes}},
          {"O3", {&records::o3::kQuinellaPlace, records::o3::kVotes}},
          {"O4", {&records::o4::kExacta, records::o4::kVotes}},
          {"O5", {&records::o5::kTrio, records::o5::kVotes}},
          {"O6", {&records::o6::kTrifecta, records::o6::kVotes}}};
      auto it = kBlocks.find(type);
      if (it != kBlocks.end()) {
        OddsBlock(view, *it->second.first, where);
        Digits(view, it->second.second, where, "votes");
      }
    }
  } else if (type == "WH") {
    namespace wh = records::wh;
    Digits(view, wh::kAnnouncementTime, where, "announcement time");
    for (int i = 0; i < wh::kHorses.count; ++i) {
      // A horse number may be blank; a weight must be uppercase hex or blank.
      Digits(view, wh::kHorses.Part(i, wh::kHorseNumber), where, "horse number", true);
      if (!IsHexOrBlank(view, wh::kHorses.Part(i, wh::kWeight)))
        Problem(where + ": horse weight");
    }
  } else if (type == "WE") {
    Digits(view, records::we::kAnnouncementTime, where, "announcement time");
    Digits(view, records::we::kChangeKind, where, "change kind");
  } else if (type == "AV") {
    Digits(view, records::av::kAnnouncementTime, where, "announcement time");
    Digits(view, records::av::kHorseNumber, where, "horse number");
    Digits(view, records::av::kReason, where, "reason");
  } else if (type == "JC") {
    Digits(view, records::jc::kAnnouncementTime, where, "announcement time");
    Digits(view, records::jc::kHorseNumber, where, "horse number");
    Digits(view, records::jc::kJockeyCodeAfter, where, "jockey code");
    Digits(view, records::jc::kJockeyCodeBefore, where, "jockey code");
  } else if (type == "TC") {
    Digits(view, records::tc::kAnnouncementTime, where, "announcement time");
    Digits(view, records::tc::kNewStartTime, where, "start time");
    Digits(view, records::tc::kOldStartTime, where, "start time");
  }
}

// A nonzero return from ReadWholeFile counts as failure; a file that cannot be read is reported
// and not counted.
void Validator::File(const std::string& path, const std::string& display_name) {
  std::string bytes;
  if (ReadWholeFile(fs_, path, bytes)) {
    Problem(display_name + ": cannot be read");
    return;
  }
  ++report_.files;
  size_t offset = 0;
  int64_t number = 0;
  while (offset < bytes.size()) {
    size_t end = bytes.find("\r\n", offset);
    // Without a further CR LF, the rest of the file becomes the last record, and Record then
    // reports its line end.
    end = end == std::string::npos ? bytes.size() : end + 2;
    ++number;
    ++report_.records;
    Record(RecordView(std::string_view(bytes).substr(offset, end - offset)),
           display_name + " record " + std::to_string(number));
    offset = end;
  }
}

// A set of horses can be the first |horses| of the finish when every horse placed before the last of
// them is among them, and the last of them finished no lower than the set's size.
bool IsLeadingSet(const RaceResults& race, const std::vector<int>& horses, size_t size) {
  // last becomes the worst position among the horses; a horse that is not a starter fails at once.
  int last = 0;
  for (int horse : horses) {
    auto it = race.position.find(horse);
    if (it == race.position.end())
      return false;
    last = std::max(last, it->second);
  }
  if (last > static_cast<int>(size))
    return false;
  // before counts starters at or above last, so the set must lie within the first size places with
  // enough horses there to fill it. Example: positions 1→1, 2→2, 3→2, size 2: both {1,2} and {1,3}
  // pass (before = 3), but {2,3} fails because horse 1 finished ahead of them.
  size_t before = 0;
  for (const auto& [horse, position] : race.position) {
    if (position < last && std::find(horses.begin(), horses.end(), horse) == horses.end())
      return false;
    if (position <= last)
      ++before;
  }
  return before >= size;
}

// Positions must not decrease along the combination, so horses in a dead heat pass in either
// order. The at() calls need every horse to be a starter, which callers make sure of by running
// IsLeadingSet first.
bool InOrder(const RaceResults& race, const std::vector<int>& horses) {
  for (size_t i = 1; i < horses.size(); ++i) {
    if (race.position.at(horses[i - 1]) > race.position.at(horses[i]))
      return false;
  }
  return true;
}

void Validator::CheckPayouts() {
  namespace hr = records::hr;
  for (const auto& [key, payout] : payouts_) {
    auto found = results_.find(key);
    if (found == results_.end()) {
      // Each payout record needs runner results of the same race key and creation date.
      Problem(payout.second + ": payout record without runner results of the same delivery");
      continue;
    }
    const RaceResults& race = found->second;
    RecordView view(payout.first);
    const std::string& where = payout.second;
    ++report_.payouts_checked;
    // Starters in ascending horse number, taken from the position map.
    std::vector<int> starters;
    for (const auto& [horse, position] : race.position)
      starters.push_back(horse);
    // Eight or more starters pay three places, five to seven pay two, fewer pay none. Example: 6
    // starters gives 2, and quinella-place then uses the first two places as well. With 0, nothing
    // is expected, so any place payout is a mismatch.
    const int place_count = starters.size() >= 8 ? 3 : starters.size() >= 5 ? 2 : 0;

    struct Check {
      const records::PayoutBlock* block;
      int horses;     // horses in a combination
      bool ordered;   // exacta, trifecta
      int leading;    // the combination lies within the first `leading` places
      bool brackets;  // bracket quinella: frames, one digit each
      const char* name;
    };
    const Check checks[] = {
        {&hr::kWin, 1, true, 1, false, "win"},
        {&hr::kPlace, 1, false, place_count, false, "place"},
        {&hr::kBracketQuinella, 2, false, 2, true, "bracket quinella"},
        {&hr::kQuinella, 2, false, 2, false, "quinella"},
        {&hr::kQuinellaPlace, 2, false, place_count == 3 ? 3 : 2, false, "quinella-place"},
        {&hr::kExacta, 2, true, 2, false, "exacta"},
        {&hr::kTrio, 3, false, 3, false, "trio"},
        {&hr::kTrifecta, 3, true, 3, false, "trifecta"}};
    for (const Check& check : checks) {
      const Block& block = check.block->block;
      std::set<std::vector<int>> paid;
      bool not_sold = false;
      for (int i = 0; i < block.count; ++i) {
        Field combination = block.Part(i, check.block->combination);
        // Reading stops at the first blank or non-digit combination.
        if (view.IsBlank(combination) || !view.IsDigits(combination))
          break;
        std::string_view text = view.Text(combination);
        // An all-zero combination sets not_sold, and the comparison for this bet type is skipped.
        if (text.find_first_not_of('0') == std::string_view::npos) {
          not_sold = true;
          break;
        }
        // Horse numbers are two digits and brackets one: "0307" gives {3, 7}, bracket "36" gives
        // {3, 6}; only the first `horses` numbers are read.
        const size_t width = check.brackets ? 1 : 2;
        std::vector<int> numbers;
        for (size_t at = 0; at + width <= text.size() && numbers.size() < static_cast<size_t>(check.horses);
             at += width) {
          numbers.push_back(std::stoi(std::string(text.substr(at, width))));
        }
        paid.insert(numbers);
        // Every listed combination must pay at least 100.
        if (view.NumberOr(block.Part(i, check.block->payout), 0) < 100) {
          Problem(where + ": " + check.name + " payout below 100 yen");
        }
      }
      if (not_sold)
        continue;
      // Every combination the finish allows, from the starters.
      std::set<std::vector<int>> expected;
      // Unordered combinations are sorted so they compare equal to the ascending sets read from
      // the record.
      const auto consider = [&](std::vector<int> horses) {
        if (!check.ordered) {
          // Unordered: some order of them must lead; a set is listed ascending.
          std::sort(horses.begin(), horses.end());
        }
        // Quick reject: no horse of a valid combination can finish below the leading place.
        for (int horse : horses) {
          if (race.position.at(horse) > check.leading)
            return;
        }
        const size_t leading = static_cast<size_t>(check.leading);
        // Quinella-place with three places: a pair counts when some third starter completes a
        // leading set of three with it.
        if (check.horses == 2 && leading == 3) {
          // A pair of the first three: completed by some third horse.
          for (int third : starters) {
            if (third == horses[0] || third == horses[1])
              continue;
            if (IsLeadingSet(race, {horses[0], horses[1], third}, 3)) {
              expected.insert(horses);
              return;
            }
          }
          return;
        }
        // Place: any starter within the paid places counts, so a dead heat for the last paid place
        // pays every tied horse.
        if (check.horses == 1 && leading > 1) {
          if (race.position.at(horses[0]) <= check.leading)
            expected.insert(horses);
          return;
        }
        if (!IsLeadingSet(race, horses, leading))
          return;
        if (check.ordered && !InOrder(race, horses))
          return;
        // Bracket quinella records the sorted frames of the pair; two horses of one frame give
        // e.g. {4, 4}, and pairs with the same frames collapse in the set.
        if (check.brackets) {
          std::vector<int> frames{race.frame.at(horses[0]), race.frame.at(horses[1])};
          std::sort(frames.begin(), frames.end());
          expected.insert(frames);
          return;
        }
        expected.insert(horses);
      };
      // Unordered types visit each set once in ascending order (b > a, c > b); ordered types visit
      // every permutation and rely on InOrder.
      for (int a : starters) {
        if (check.horses == 1) {
          consider({a});
          continue;
        }
        for (int b : starters) {
          if (b == a || (!check.ordered && b < a))
            continue;
          if (check.horses == 2) {
            consider({a, b});
            continue;
          }
          for (int c : starters) {
            if (c == a || c == b || (!check.ordered && c < b))
              continue;
            consider({a, b, c});
          }
        }
      }
      // Compared as sets, so a duplicated paid combination is not reported, but a missing or extra
      // one is.
      if (paid != expected) {
        Problem(where + ": " + check.name + " payouts do not match the finishing positions");
      }
    }
    // Refunds: exactly the scratched horses.
    for (int horse = 1; horse <= hr::kRefundedHorses.count; ++horse) {
      bool flagged = view.Text(hr::kRefundedHorses.Entry(horse - 1)) == "1";
      if (flagged != (race.scratched.count(horse) > 0)) {
        Problem(where + ": refund flag of horse " + std::to_string(horse));
      }
    }
  }
}

}  // namespace

// Function-try-block: an exception anywhere, for instance from stoi or at(), ends validation with
// a fresh report holding only that message, so earlier problems and counts are lost.
ValidationReport ValidateFeed(IFileSystem& fs, const std::string& feed_folder, size_t max_problems) try {
  Validator validator(fs, max_problems);
  std::string manifest;
  // Without the manifest nothing else is checked.
  if (ReadWholeFile(fs, JoinPath(feed_folder, "manifest.tsv"), manifest)) {
    validator.Problem("manifest.tsv: cannot be read");
    return validator.report();
  }
  int line_number = 0;
  ForEachLine(manifest, [&](std::string_view line) {
    ++line_number;
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    const std::string_view path = tab2 == std::string_view::npos ? std::string_view() : line.substr(tab2 + 1);
    // A line needs three tab-separated fields: a first field of exactly four characters, a
    // timestamp and a safe relative path.
    if (tab2 == std::string_view::npos || tab1 != 4 ||
        !ParseTimestamp(line.substr(tab1 + 1, tab2 - tab1 - 1)) || !IsSafeRelativePath(path)) {
      validator.Problem("manifest.tsv line " + std::to_string(line_number) + ": malformed");
      return;
    }
    validator.File(JoinPath(feed_folder, path), std::string(path));
  });
  // Every file in each subfolder of realtime/ is checked; plain files directly in realtime/ are
  // skipped.
  const std::string realtime = JoinPath(feed_folder, "realtime");
  std::vector<DirectoryEntry> kinds;
  // List returns zero on success; a missing realtime folder or subfolder is not reported.
  if (!fs.List(realtime, kinds)) {
    for (const DirectoryEntry& kind : kinds) {
      std::vector<DirectoryEntry> files;
      if (!kind.is_directory || fs.List(JoinPath(realtime, kind.name), files))
        continue;
      for (const DirectoryEntry& file : files) {
        validator.File(JoinPath(JoinPath(realtime, kind.name), file.name),
                       "realtime/" + kind.name + "/" + file.name);
      }
    }
  }
  // Must come after every file has been read, because results and payouts are gathered across
  // files.
  validator.CheckPayouts();
  return validator.report();
} catch (const std::exception& e) {
  ValidationReport report;
  report.problems.push_back(std::string("validation stopped: ") + e.what());
  return report;
}

// Uses its own report, capped at max_problems in the same way.
ValidationReport ValidateWebFolder(IFileSystem& fs, const std::string& web_folder, size_t max_problems) {
  ValidationReport report;
  auto problem = [&](const std::string& text) {
    if (report.problems.size() < max_problems)
      report.problems.push_back(text);
  };
  // Each line must be exactly `length` characters followed by CR LF, and its first `digits`
  // characters must be ASCII digits; the first line of the wrong length ends checking of that
  // file.
  auto check_lines = [&](const std::string& path, const std::string& name, size_t length, size_t digits) {
    std::string bytes;
    if (ReadWholeFile(fs, path, bytes)) {
      problem(name + ": cannot be read");
      return;
    }
    ++report.files;
    size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      ++number;
      ++report.records;
      // A final line without CR LF fails here.
      if (end == std::string::npos || end - start != length) {
        problem(name + " line " + std::to_string(number) + ": not " + std::to_string(length) +
                " characters + CR LF");
        return;
      }
      std::string_view line(bytes.data() + start, digits);
      if (!IsAsciiDigits(line)) {
        problem(name + " line " + std::to_string(number) + ": not digits");
      }
      start = end + 2;
    }
  };
  // Both file kinds are all digits: 18 per line for speedKaisaiInfo.txt and 96 per line for the
  // tqv files.
  check_lines(JoinPath(web_folder, "NAR-VAN/speedKaisaiInfo.txt"), "speedKaisaiInfo.txt", 18, 18);
  const std::string tqv = JoinPath(web_folder, "tqv/newdata1");
  std::vector<DirectoryEntry> files;
  // A missing tqv/newdata1 folder is not reported; every file in it is checked.
  if (!fs.List(tqv, files)) {
    for (const DirectoryEntry& file : files)
      check_lines(JoinPath(tqv, file.name), "tqv/" + file.name, 96, 96);
  }
  return report;
}

}  // namespace turfline::feedgen
