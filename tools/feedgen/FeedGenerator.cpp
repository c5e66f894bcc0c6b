/*
 * Generates a deterministic synthetic racing feed: seeded Random streams build stables and horse
 * cohorts, each day's races are drawn and run, and the results are encoded as fixed-layout records
 * written under the central and local feed folders and a web folder. Generator::Run drives the
 * pass day by day: CentralDay and LocalDay draw races through FillRace and RunRace, DeliverDay
 * turns them into card, result, final and side-dataspec files listed in each feed's manifest, and
 * WriteRealtime, WriteImages and WriteWeb add real-time, image and web files for the recent days.
 * Separate streams for central, local and names, and their own seeds for cohorts and local race
 * names, keep one part's draws from shifting another's. A write failure sets a sticky error that
 * stops further writes, and a manifest is written only when no error occurred.
 */
#include "feedgen/FeedGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "database/RecordFormats.h"
#include "feedgen/FeedFormats.h"
#include "feedgen/FeedImages.h"
#include "feedgen/RaceModel.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"

namespace turfline::feedgen {
namespace {

using records::Field;
using records::RecordBuilder;

// ---------------------------------------------------------------- names

constexpr const char* kKana[] = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ", "チ",
    "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ",
    "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ガ", "ギ", "グ", "ゲ", "ゴ", "ザ", "ジ",
    "ズ", "ダ", "デ", "ド", "バ", "ビ", "ブ", "ベ", "ボ", "パ", "ピ", "プ", "ペ", "ポ", "ン", "ー"};
constexpr int kKanaStarters = 65;  // "ン" and "ー" never begin a name
constexpr const char* kFamilies[] = {
    "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤", "吉田", "山田",
    "松本", "井上", "木村", "清水", "山崎", "森田", "池田", "橋本", "石川", "前田", "藤田", "後藤",
    "岡田", "村上", "近藤", "石井", "坂本", "遠藤", "青木", "藤井", "西村", "福田", "太田", "三浦",
    "藤原", "岡本", "松田", "中川", "中野", "原田", "小野", "田村", "竹内", "金子", "和田", "石田",
    "上田", "森本", "柴田", "酒井", "工藤", "横山", "宮崎", "宮本", "内田", "高木", "安藤", "島田"};
constexpr const char* kGiven[] = {"一", "二", "三", "健", "誠", "翔", "大", "拓", "直", "裕",
                                  "真", "和", "隆", "浩", "剛", "勇", "学", "光", "亮", "雄"};
constexpr const char* kColours[] = {"青", "赤", "白", "黒", "緑", "黄", "桃", "紫", "水色", "茶", "橙", "灰"};
constexpr const char* kPatterns[] = {"襷",   "縦縞",   "山形",   "一本輪", "二本輪",
                                     "元禄", "菱山形", "格子縞", "星散",   "縦縞"};
constexpr const char* kMargins[] = {"D  ", "H  ", "A  ", "K  ", "1/2", "3/4",
                                    "1  ", "112", "2  ", "3  ", "5  ", "Z  "};

// A random katakana word of min_length to max_length symbols; the first symbol is drawn only from
// the starters, the rest from the whole table. Length counts symbols, not bytes: each entry is one
// UTF-8 character.
std::string KanaWord(Random& random, int min_length, int max_length) {
  int length = random.Uniform(min_length, max_length);
  std::string word = kKana[random.Uniform(0, kKanaStarters - 1)];
  for (int i = 1; i < length; ++i)
    word += kKana[random.Uniform(0, static_cast<int>(std::size(kKana)) - 1)];
  return word;
}

// ---------------------------------------------------------------- people and horses

struct Person {
  // Built from a circuit base plus an index: central jockeys start at 01000, their trainers at
  // 06000.
  std::string code;  // five digits
  std::string name;  // Shift-JIS short name
};

enum class Circuit { kCentral, kLocal, kBanei };

struct Horse {
  // Birth year, a circuit digit or digits, then a serial, ten characters in all; see Cohort.
  std::string registration;  // ten digits
  std::string name;          // Shift-JIS
  std::string owner;
  std::string silks;
  // sex, coat and symbol are feed codes drawn in Cohort: sex 1 for 55% of horses, otherwise 2 or
  // 3.
  int birth_year = 0;
  int sex = 1;
  int coat = 1;
  int symbol = 0;
  // Index into the trainers of the horse's own stable.
  int trainer = 0;
  // A standard normal draw; FillRace turns it into the horse's strength in each race.
  double ability = 0;
  int weight = 0;          // last body weight; 0 before the first run
  // Set by DeliverDay on the horse's first card, so its UM record and pedigree are delivered once
  // per run.
  bool delivered = false;  // its horse record has been delivered
};

struct Stable {
  std::vector<Person> jockeys, trainers;
  // Keyed by birth year so a horse of a given age is found again on later days and keeps its
  // weight between starts.
  std::map<int, std::vector<Horse>> cohorts;  // by birth year
};

// ---------------------------------------------------------------- races

struct RunnerData {
  int number = 0;
  int frame = 0;
  // Points into a cohort vector of the stable; Run clears it once the day is delivered.
  Horse* horse = nullptr;
  int jockey = 0;
  // When a change was drawn, jockey holds the replacement and this the jockey first named;
  // WriteRealtime turns the pair into a JC record.
  int jockey_before = -1;  // a jockey change: the jockey first named
  // Flat example: 565 means 56.5 kg; ban'ei loads are whole kilograms written in hexadecimal by
  // Hex3.
  int carried = 0;         // tenths of a kilogram, ban'ei kilograms
  int body_weight = 0;
  // body_weight minus the previous weight; 0 on a first run.
  int change = 0;
  bool first_run = false;
  bool scratched = false;
  // Finishing position from DrawFinish; equal values are dead heats and share a race time.
  int position = 0;
  int time_tenths = 0;
  // Index into kMargins; -1 for the first finisher, which gets no margin field.
  int margin = 0;
};

struct RaceData {
  std::string date;  // yyyymmdd
  DateTime day;
  Circuit circuit = Circuit::kCentral;
  // meeting and day_number are derived from the date in CentralDay and LocalDay, not counted
  // across days.
  int course = 0, meeting = 0, day_number = 0, number = 0;
  int distance = 0, track = 0, race_type = 13, condition = 5, weight_rule = 1;
  char grade = ' ';
  int edition = 0;
  std::string name, condition_name;  // Shift-JIS
  // Minutes never pass 59: the start times end in 05, 15, 35 or 45 and a start-time change adds
  // only 10.
  int start = 0;                     // hhmm
  int old_start = 0;                 // a start-time change: the time first announced
  int weather = 1, turf_going = 1, dirt_going = 1;
  // Only filled prizes go into RA: five places, shares of the first prize.
  std::array<int64_t, 5> prizes{};
  std::vector<RunnerData> runners;
  int starters = 0;
  bool cancelled = false;
  // Set when the race day falls inside the last recent_days days; recent races get changes, full
  // odds and real-time files.
  bool recent = false;
  RaceField field;
  // The total stake the final pools are scaled from; pre-start odds use a share of it.
  int64_t vote_scale = 0;  // of the final pools
  RaceOdds odds;
  RaceResult result;
  std::vector<int> laps;  // tenths of a second
  std::array<std::string, 4> corners;
};

bool IsCentral(const RaceData& race) {
  return race.circuit == Circuit::kCentral;
}
bool IsBaneiRace(const RaceData& race) {
  return race.circuit == Circuit::kBanei;
}

// Zero-pads to width but never truncates: Digits(7, 3) is "007", Digits(12345, 3) stays "12345".
std::string Digits(int64_t value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

// Three upper-case hexadecimal digits, clamped to 000–FFF: 950 gives "3B6", -5 gives "000".
std::string Hex3(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%03X", std::clamp(value, 0, 0xFFF));
  return buffer;
}

// Announcement-time format of the odds and change records: 9 March 10:37 gives "03091037".
std::string MonthDayHourMinute(const DateTime& moment) {
  return Digits(moment.month, 2) + Digits(moment.day, 2) + Digits(moment.hour, 2) + Digits(moment.minute, 2);
}

// hhmm as the race start: 1535 gives 15:35:00 on that day.
DateTime At(const DateTime& day, int hhmm) {
  return DateTime{day.year, day.month, day.day, hhmm / 100, hhmm % 100, 0};
}

DateTime AddMinutes(const DateTime& moment, int minutes) {
  return AddSeconds(moment, 60LL * minutes);
}

// Payback shares by bet type (index 1–8) of a course.
std::array<double, 9> PaybackOf(Circuit circuit) {
  // Shares of each pool paid back to winning tickets; ComputeOdds and the payouts are based on
  // them, so central and local odds differ for the same field.
  if (circuit == Circuit::kCentral)
    return {0, 0.80, 0.80, 0.775, 0.775, 0.775, 0.75, 0.75, 0.725};
  return {0, 0.80, 0.80, 0.75, 0.75, 0.75, 0.75, 0.725, 0.725};
}

// ---------------------------------------------------------------- the generator

struct Delivery {
  // The manifest's delivery moment, as FormatTimestamp writes it.
  std::string timestamp;  // yyyymmddhhnnss
  std::string path;       // relative to the feed folder
  std::string bytes;
};

struct Feed {
  std::string folder;
  // One line per delivered file, "dataspec TAB timestamp TAB path"; sorted and written at the end
  // of Run.
  std::vector<std::string> manifest;
};

// Central course codes per month, one for each of up to three meetings a day; CentralDay indexes
// it by month - 1 and meeting.
constexpr int kCentralCourses[12][3] = {{6, 8, 7}, {5, 8, 10}, {6, 9, 7}, {6, 9, 3}, {5, 8, 4}, {5, 9, 1},
                                        {3, 7, 2}, {4, 10, 1}, {6, 9, 4}, {5, 8, 3}, {5, 8, 3}, {6, 9, 7}};
// Flat local courses; LocalDay picks from them by a date-derived index, and course 83 holds
// ban'ei.
constexpr int kLocalCourses[] = {30, 35, 36, 42, 43, 44, 45, 46, 47, 48, 50, 51, 54, 55};
constexpr int kBaneiCourse = 83;

class Generator {
 public:
  // Each stream is seeded by mixing the user's seed with its own constant, so the same seed gives
  // the same feed and central, local and name draws never share a sequence.
  Generator(IFileSystem& fs, const FeedOptions& options, FeedStats& stats)
      : fs_(fs),
        options_(options),
        stats_(stats),
        central_random_(MixSeed(options.seed, 1)),
        local_random_(MixSeed(options.seed, 2)),
        names_random_(MixSeed(options.seed, 3)) {}

  int Run(std::string& error);

 private:
  // Setting up
  void MakeStable(Stable& stable, Circuit circuit, int jockeys, Random& random);
  std::vector<Horse>& Cohort(Stable& stable, Circuit circuit, int birth_year);
  std::string JapaneseName(Random& random);

  // Races
  std::vector<RaceData> CentralDay(const DateTime& day);
  std::vector<RaceData> LocalDay(const DateTime& day);
  void FillRace(RaceData& race, Stable& stable, Random& random);
  void NameLocalRace(RaceData& race, bool banei) const;
  void RunRace(RaceData& race, Random& random);

  // Records
  std::string RaRecord(const RaceData& race, char kind, const std::string& created, bool results) const;
  std::string SeRecord(const RaceData& race, const RunnerData& runner, char kind, const std::string& created,
                       bool results) const;
  std::string HrRecord(const RaceData& race, char kind, const std::string& created) const;
  // The odds records of the files named by digit in types ("123456": all six).
  std::vector<std::string> OddsRecords(const RaceData& race, char kind, const std::string& created,
                                       const DateTime& announced, std::string_view types = "123456") const;
  std::string UmRecord(const Horse& horse, char kind, const std::string& created) const;
  RecordBuilder Started(std::string_view type, char kind, const std::string& created,
                        const RaceData& race) const;

  // Output
  void Deliver(Feed& feed, const std::string& dataspec, const DateTime& when, const std::string& path,
               const std::string& bytes);
  void DeliverDay(Feed& feed, std::vector<RaceData>& races, const DateTime& day, bool central);
  void WriteRealtime(Feed& feed, const std::vector<RaceData>& races, const DateTime& day);
  // The silks of the day's runners and the diagrams of its courses under images/, as the link serves them.
  void WriteImages(Feed& feed, const std::vector<RaceData>& races);
  void WriteWeb(const std::vector<RaceData>& recent_races, const std::vector<RaceData>& last_days);
  void WriteFile(const std::string& path, const std::string& bytes);
  bool Published(const DateTime& when) const { return !options_.now || when <= *options_.now; }
  bool Recent(const DateTime& day) const;

  IFileSystem& fs_;
  // Held by reference: the options must outlive the generator, which GenerateFeed ensures by
  // running it inside the call.
  const FeedOptions& options_;
  FeedStats& stats_;
  Random central_random_, local_random_, names_random_;
  Stable central_, local_, banei_;
  std::vector<std::string> graded_names_;
  std::map<int, std::string> condition_names_;
  // The last date of the range; Recent measures the recent window back from it.
  DateTime last_day_;
  // Sticky: once set by WriteFile or the manifest step, WriteFile writes nothing more and the day
  // loop stops.
  int error_ = 0;
  std::string error_text_;
};

// A family name and a one-character given name, converted to Shift-JIS as the records carry names.
std::string Generator::JapaneseName(Random& random) {
  return Utf8ToCp932(std::string(kFamilies[random.Uniform(0, static_cast<int>(std::size(kFamilies)) - 1)]) +
                     kGiven[random.Uniform(0, static_cast<int>(std::size(kGiven)) - 1)]);
}

void Generator::MakeStable(Stable& stable, Circuit circuit, int jockeys, Random& random) {
  // The base spaces the circuits' codes apart: central 01000, local 30000, ban'ei 80000, each
  // trainer 5000 above the jockeys.
  const int base = circuit == Circuit::kCentral ? 1000 : circuit == Circuit::kLocal ? 30000 : 80000;
  for (int i = 0; i < jockeys; ++i)
    stable.jockeys.push_back({Digits(base + i, 5), JapaneseName(random)});
  // Trainer and jockey lists have the same size, so a horse's trainer index is drawn from the same
  // range.
  for (int i = 0; i < jockeys; ++i)
    stable.trainers.push_back({Digits(base + 5000 + i, 5), JapaneseName(random)});
}

// Builds a birth year's horses on first use and returns the same vector afterwards, so a horse
// keeps its weight and delivered flag across races.
std::vector<Horse>& Generator::Cohort(Stable& stable, Circuit circuit, int birth_year) {
  auto it = stable.cohorts.find(birth_year);
  if (it != stable.cohorts.end())
    return it->second;
  // The prefix makes ten-character registrations: central 2020 horse 1 is "2020100001", local
  // "2020300001", ban'ei "2020800001".
  const int size = circuit == Circuit::kCentral ? 4000 : circuit == Circuit::kLocal ? 5000 : 400;
  const std::string prefix = Digits(birth_year, 4) + (circuit == Circuit::kCentral ? "10"
                                                      : circuit == Circuit::kLocal ? "3"
                                                                                   : "8");
  // Seeded by birth year and circuit, not from the shared stream, so a cohort's horses are the
  // same whichever day first asks for them.
  Random random(
      MixSeed(options_.seed, static_cast<uint64_t>(birth_year) * 8 + static_cast<uint64_t>(circuit)));
  std::vector<Horse>& cohort = stable.cohorts[birth_year];
  // The vector is sized once here and never grows, so the Horse pointers held by runners stay
  // valid while the cohort exists.
  cohort.resize(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    Horse& horse = cohort[static_cast<size_t>(i)];
    horse.registration = prefix + Digits(i + 1, 10 - static_cast<int>(prefix.size()));
    horse.name = Utf8ToCp932(KanaWord(random, 3, 9));
    horse.owner = Utf8ToCp932((random.Chance(0.5) ? "（有）" : "（株）") + KanaWord(random, 3, 6));
    horse.silks =
        Utf8ToCp932(std::string(kColours[random.Uniform(0, 11)]) + "，" + kColours[random.Uniform(0, 11)] +
                    kPatterns[random.Uniform(0, 9)] + "，" + kColours[random.Uniform(0, 11)] + "袖");
    horse.birth_year = birth_year;
    // About 55% get sex 1; of the rest 80% get 2 and 20% get 3.
    horse.sex = random.Chance(0.55) ? 1 : random.Chance(0.8) ? 2 : 3;
    horse.coat = random.Uniform(1, 11);
    horse.symbol = random.Chance(0.9) ? 0 : random.Uniform(1, 6);
    horse.trainer = random.Uniform(0, static_cast<int>(stable.trainers.size()) - 1);
    horse.ability = random.Normal();
  }
  return cohort;
}

// A day is recent when it is after last_day_ minus recent_days: with 7 and a last day of the 20th,
// the 14th to the 20th. With 0 no day is recent.
bool Generator::Recent(const DateTime& day) const {
  return DateOnly(day) > AddDays(last_day_, -options_.recent_days);
}

std::vector<RaceData> Generator::CentralDay(const DateTime& day) {
  std::vector<RaceData> races;
  int weekday = DayOfWeek(day);
  // DayOfWeek is 0 for Sunday and 6 for Saturday; weekdays have no central meetings unless
  // central_every_day is set.
  if (weekday != 0 && weekday != 6 && !options_.central_every_day)
    return races;
  Random& random = central_random_;
  for (int m = 0; m < std::min(options_.central_meetings, 3); ++m) {
    // Weather and going are drawn once per meeting, so every race of a course and day shares them;
    // dirt may be one grade heavier, up to 4.
    int weather = random.Chance(0.7) ? 1 : random.Uniform(2, 4);
    int going = weather >= 3 ? random.Uniform(2, 4) : random.Chance(0.8) ? 1 : 2;
    for (int r = 1; r <= options_.races; ++r) {
      RaceData race;
      race.day = day;
      race.date = FormatYmd(day);
      race.circuit = Circuit::kCentral;
      race.course = kCentralCourses[day.month - 1][m];
      // Derived, not counted: 9 March (a Saturday) gives meeting 2 and day 3, from ((9 - 1) / 7) *
      // 2 + 1.
      race.meeting = (day.month + 1) / 2;
      race.day_number = ((day.day - 1) / 7) * 2 + (weekday == 0 ? 2 : 1);
      race.number = r;
      race.weather = weather;
      race.turf_going = going;
      race.dirt_going = std::min(4, going + (random.Chance(0.3) ? 1 : 0));
      FillRace(race, central_, random);
      races.push_back(std::move(race));
    }
  }
  return races;
}

std::vector<RaceData> Generator::LocalDay(const DateTime& day) {
  std::vector<RaceData> races;
  Random& random = local_random_;
  const int weekday = DayOfWeek(day);
  // A date number used only to rotate the local courses: the course index (day_index * 5 + m * 3)
  // mod 14 moves with the date and differs between meetings of a day.
  const long day_index = static_cast<long>(day.year) * 372 + day.month * 31 + day.day;
  const int count = std::clamp(options_.local_meetings, 1, 4);
  // Ban'ei racing runs from Saturday to Monday, at one of the day's meetings.
  const bool banei_today = count >= 2 && (weekday == 6 || weekday == 0 || weekday == 1);
  for (int m = 0; m < count; ++m) {
    const bool banei = banei_today && m == count - 1;
    const int course =
        banei ? kBaneiCourse
              : kLocalCourses[static_cast<size_t>((day_index * 5 + m * 3) % std::size(kLocalCourses))];
    int weather = random.Chance(0.7) ? 1 : random.Uniform(2, 4);
    int going = weather >= 3 ? random.Uniform(2, 4) : random.Chance(0.8) ? 1 : 2;
    // Drawn for every meeting, ban'ei or not, so the local stream advances the same way on every
    // day.
    int moisture = random.Uniform(0x10, 0x60);
    for (int r = 1; r <= options_.races; ++r) {
      RaceData race;
      race.day = day;
      race.date = FormatYmd(day);
      race.circuit = banei ? Circuit::kBanei : Circuit::kLocal;
      race.course = course;
      race.meeting = day.month;
      race.day_number = (day.day - 1) % 6 + 1;
      race.number = r;
      race.weather = weather;
      // Ban'ei courses give the track moisture as two hexadecimal digits in the two going codes.
      race.turf_going = banei ? moisture >> 4 : going;
      race.dirt_going = banei ? moisture & 0xF : going;
      FillRace(race, banei ? banei_ : local_, random);
      races.push_back(std::move(race));
    }
  }
  return races;
}

// Local racing names most races by class and heat ("Ｃ２－３"); the later ones are specials and the
// last is the day's main race. Names come from the race's own key, so the other draws stay as they were.
void Generator::NameLocalRace(RaceData& race, bool banei) const {
  constexpr const char* kClasses[] = {"Ｃ３", "Ｃ２", "Ｃ１", "Ｂ３", "Ｂ２", "Ｂ１", "Ａ２", "Ａ１"};
  constexpr const char* kHeats[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
  const int steps = static_cast<int>(std::size(kClasses));
  // Spreads the eight classes evenly over the day's races: with 12 races, races 1–2 are the first
  // class, race 3 the second, races 4–5 the third, and race 12 the last.
  const int step = (race.number - 1) * steps / options_.races;
  // Position within the class: the class's first race number is (step * races + 7) / 8 rounded
  // down, so with 12 races race 5 (class 3, first race 4) is heat 2.
  const int heat = race.number - (step * options_.races + steps - 1) / steps;  // 1 for the class's first
  const std::string race_class = kClasses[step];
  const bool juveniles = race.race_type == 11;
  // Seeded from date, course and race number, so a race keeps its name whatever else is drawn, and
  // the local stream passed to FillRace is not touched here.
  Random names(
      MixSeed(options_.seed,
              (static_cast<uint64_t>(race.day.year) * 10000 + race.day.month * 100 + race.day.day) * 10000 +
                  static_cast<uint64_t>(race.course) * 100 + static_cast<uint64_t>(race.number)));
  // With 12 races: race 12 takes a graded name, races 9–11 are specials, races 1–8 are named by
  // class and heat; days of fewer than 3 races never get the special names.
  if (race.number == options_.races && race.number >= 3) {
    race.name =
        graded_names_[static_cast<size_t>(names.Uniform(0, static_cast<int>(graded_names_.size()) - 1))];
  } else if (race.number >= options_.races - 3 && race.number >= 3) {
    race.name = Utf8ToCp932(KanaWord(names, 3, 6) + "特別");
  } else if (juveniles) {
    race.name = Utf8ToCp932("２歳新馬");
  } else {
    race.name = Utf8ToCp932(race_class + "－" + kHeats[std::clamp(heat, 1, 9) - 1]);
  }
  race.condition_name = Utf8ToCp932(juveniles ? std::string("サラ系２歳")
                                              : std::string(banei ? "ばんえい　" : "一般　") + race_class);
}

void Generator::FillRace(RaceData& race, Stable& stable, Random& random) {
  const int year = race.day.year;
  const bool central = IsCentral(race);
  const bool banei = IsBaneiRace(race);
  race.recent = Recent(race.day);
  // Conditions by race number: maidens early, classes rising to the open race of the 11th.
  if (central) {
    const bool juveniles = race.day.month >= 6;
    // The open race is the 11th, or the last of a shorter day.
    if (race.number == std::min(11, options_.races)) {
      race.race_type = 13;
      race.condition = 999;
    } else if (race.number <= 3) {
      race.race_type = juveniles && race.number == 1 ? 11 : 12;
      race.condition = 703;
    } else if (race.number == 5 && juveniles) {
      race.race_type = 11;
      race.condition = 701;
    } else if (race.number <= 8) {
      race.race_type = 13;
      race.condition = 5;
    } else if (race.number <= 10) {
      race.race_type = 13;
      race.condition = race.number == 9 ? 10 : 16;
    } else {
      race.race_type = 14;
      race.condition = 10;
    }
  } else {
    race.race_type = race.number == 1 && race.day.month >= 6 ? 11 : 13;
    race.condition = 0;
  }
  // Open races draw a weight rule of 1 to 3; every other race uses 4.
  race.weight_rule = race.condition == 999 ? random.Uniform(1, 3) : 4;
  if (race.condition == 999) {
    // Only open races get a grade letter and edition; the grade marks them for special
    // registrations in DeliverDay.
    race.grade = "ABCL"[random.Uniform(0, 3)];
    race.edition = random.Uniform(1, 80);
    race.name =
        graded_names_[static_cast<size_t>(random.Uniform(0, static_cast<int>(graded_names_.size()) - 1))];
  } else if (central) {
    race.name = condition_names_[race.condition];
  }
  if (central) {
    // The condition names are keyed by race type times 1000, kept apart from the condition codes
    // in the same map.
    race.condition_name = condition_names_[race.race_type * 1000];
  } else {
    // Local races are named after their type is set, since NameLocalRace reads race_type to find
    // juvenile races.
    NameLocalRace(race, banei);
  }
  if (banei) {
    race.track = 90;
    race.distance = 200;
  } else if (central) {
    const bool turf = random.Chance(0.55);
    static constexpr int kTurf[] = {1200, 1400, 1600, 1800, 2000, 2200, 2400, 2500, 3000};
    static constexpr int kDirt[] = {1000, 1150, 1200, 1400, 1600, 1700, 1800, 1900, 2100};
    race.track = turf ? (random.Chance(0.5) ? 11 : 17) : (random.Chance(0.5) ? 23 : 24);
    race.distance = turf ? kTurf[random.Uniform(0, 8)] : kDirt[random.Uniform(0, 8)];
  } else {
    race.track = 24;
    race.distance = 800 + 100 * random.Uniform(0, 16);
  }
  // Two races an hour, at :05 and :35 on central days, from 10:05: race 12 starts at 15:35. Local
  // days run the same from 14:15, race 12 at 19:45.
  race.start = central ? 1005 + (race.number - 1) / 2 * 100 + (race.number - 1) % 2 * 30
                       : 1415 + (race.number - 1) / 2 * 100 + (race.number - 1) % 2 * 30;
  // Only recent races can change start time: the card keeps old_start, the results and a TC record
  // give the new one.
  if (race.recent && random.Chance(0.02)) {
    race.old_start = race.start;
    race.start += 10;
  }
  // Each place gets its share of the first prize in percent: 120000 gives 120000, 48000, 30000,
  // 18000 and 12000.
  const int64_t first_prize = central ? random.Uniform(500, 2000) * 100 : random.Uniform(3, 100) * 100;
  static constexpr int kShares[5] = {100, 40, 25, 15, 10};
  for (int i = 0; i < 5; ++i)
    race.prizes[static_cast<size_t>(i)] = first_prize * kShares[i] / 100;

  // Central fields are 8 plus two draws, 8 to 22, clamped to 18; local fields are 6–14 and ban'ei
  // 6–10.
  const int runners = central ? std::clamp(8 + random.Uniform(0, 10) + random.Uniform(0, 4), 5, 18)
                      : banei ? random.Uniform(6, 10)
                              : random.Uniform(6, 14);
  // Runners by age: the race type decides the cohorts.
  int youngest = race.race_type == 11 ? 2 : race.race_type == 12 ? 3 : race.race_type == 14 ? 4 : 3;
  int oldest = race.race_type == 11 ? 2 : race.race_type == 12 ? 3 : central ? 7 : 10;
  std::vector<Horse*> chosen;
  // Draws until the field is full, dropping any horse already chosen, so no horse runs twice in a
  // race.
  while (static_cast<int>(chosen.size()) < runners) {
    int age = random.Uniform(youngest, oldest);
    std::vector<Horse>& cohort = Cohort(stable, race.circuit, year - age);
    Horse* horse = &cohort[static_cast<size_t>(random.Uniform(0, static_cast<int>(cohort.size()) - 1))];
    if (std::find(chosen.begin(), chosen.end(), horse) == chosen.end())
      chosen.push_back(horse);
  }
  race.field.runners = runners;
  for (int i = 0; i < runners; ++i) {
    RunnerData runner;
    runner.number = i + 1;
    runner.frame = FrameOfHorse(runner.number, runners);
    runner.horse = chosen[static_cast<size_t>(i)];
    runner.jockey = random.Uniform(0, static_cast<int>(stable.jockeys.size()) - 1);
    runner.carried =
        banei ? random.Uniform(600, 900) : random.Uniform(52, 58) * 10 + (random.Chance(0.3) ? 5 : 0);
    // A horse with no stored weight is on its first start: it gets a fresh weight and no change;
    // otherwise the weight moves from the last one, in steps of 2 kg for ban'ei.
    runner.first_run = runner.horse->weight == 0;
    int base = runner.first_run ? (banei ? random.Uniform(850, 1100) : random.Uniform(420, 520))
                                : runner.horse->weight;
    runner.body_weight = base + (runner.first_run ? 0 : random.Uniform(-10, 10) * (banei ? 2 : 1));
    runner.change = runner.body_weight - base;
    runner.scratched = random.Chance(central ? 0.008 : 0.012);
    if (race.recent && random.Chance(0.025)) {
      runner.jockey_before = runner.jockey;
      runner.jockey = (runner.jockey + 1) % static_cast<int>(stable.jockeys.size());
    }
    // The field's arrays are indexed by horse number, from 1; strength rises with ability and has
    // its own noise per race.
    race.field.strength[static_cast<size_t>(runner.number)] =
        std::exp(0.9 * runner.horse->ability + 0.5 * random.Normal());
    race.field.scratched[static_cast<size_t>(runner.number)] = runner.scratched;
    race.field.frame[static_cast<size_t>(runner.number)] = runner.frame;
    race.runners.push_back(runner);
  }
  // Never scratch so many that fewer than five start.
  int scratched = 0;
  for (RunnerData& runner : race.runners) {
    // A scratch is kept only if at least five would still start: with six runners the first
    // scratch stays, a second is undone.
    if (runner.scratched && runners - scratched - 1 < 5)
      runner.scratched = false;
    if (runner.scratched)
      ++scratched;
    // Written again for every runner so the field agrees with any scratch undone above.
    race.field.scratched[static_cast<size_t>(runner.number)] = runner.scratched;
  }
  race.starters = static_cast<int>(std::count_if(race.runners.begin(), race.runners.end(),
                                                 [](const RunnerData& runner) { return !runner.scratched; }));
  race.cancelled = random.Chance(0.0015);
  // Runs even a cancelled race, so the stream advances the same way; the records then leave out
  // its results.
  RunRace(race, random);
}

void Generator::RunRace(RaceData& race, Random& random) {
  const bool central = IsCentral(race);
  race.vote_scale = central ? random.Uniform(2000, 40000) * 100LL : random.Uniform(50, 3000) * 100LL;
  // Odds come from the field before the finish is drawn, so the payouts follow odds the bettors
  // could have seen.
  race.odds = ComputeOdds(race.field, PaybackOf(race.circuit), race.vote_scale, race.recent);
  race.odds.trifecta_sold = central || !random.Chance(0.01);
  std::array<int, kMaxHorses + 1> position = DrawFinish(race.field, random, 0.01);
  race.result = ComputePayouts(race.field, position, race.odds);
  // Race times: the winner's from the distance, the others behind it in order of arrival.
  const double per_metre = IsBaneiRace(race) ? 0.6 : race.track < 23 ? 0.0595 : 0.0625;
  const int winner_time = static_cast<int>(race.distance * per_metre * 10 + random.Uniform(-15, 15));
  std::vector<RunnerData*> by_position;
  for (RunnerData& runner : race.runners) {
    runner.position = position[static_cast<size_t>(runner.number)];
    if (!runner.scratched)
      by_position.push_back(&runner);
  }
  std::sort(by_position.begin(), by_position.end(),
            [](const RunnerData* a, const RunnerData* b) { return a->position < b->position; });
  int time = winner_time;
  for (size_t i = 0; i < by_position.size(); ++i) {
    // Runners with the same position keep the same time; every later position adds 0 to 0.6
    // seconds.
    if (i > 0 && by_position[i]->position != by_position[i - 1]->position)
      time += random.Uniform(0, 6);
    by_position[i]->time_tenths = time;
    by_position[i]->margin = i == 0 ? -1 : random.Uniform(0, static_cast<int>(std::size(kMargins)) - 1);
  }
  if (central) {
    // One lap time per 200 m started: 1600 m gives 8, at most 25 being kept.
    int laps = (race.distance + 199) / 200;
    for (int i = 0; i < laps && i < 25; ++i)
      race.laps.push_back(random.Uniform(110, 130));
    // Races under 1400 m have only the last two corners.
    const int first_corner = race.distance >= 1400 ? 0 : 2;
    for (int c = first_corner; c < 4; ++c) {
      std::vector<RunnerData*> order = by_position;
      // Each corner order is the finish order with adjacent swaps at 40% each; the swaps run
      // forward, so a runner can drift back more than one place.
      for (size_t i = 0; i + 1 < order.size(); ++i) {
        if (random.Chance(0.4))
          std::swap(order[i], order[i + 1]);
      }
      std::string text;
      for (const RunnerData* runner : order)
        text += (text.empty() ? "" : ",") + std::to_string(runner->number);
      // Cut to 70 characters, as the passing-order field is no longer.
      race.corners[static_cast<size_t>(c)] = text.substr(0, 70);
    }
  }
  // The horses remember their weights for their next start.
  for (RunnerData& runner : race.runners) {
    // Scratched horses and cancelled races keep the old weight, so the next start compares with
    // the last weight actually shown.
    if (!runner.scratched && !race.cancelled)
      runner.horse->weight = runner.body_weight;
  }
}

// ---------------------------------------------------------------- records

RecordBuilder Generator::Started(std::string_view type, char kind, const std::string& created,
                                 const RaceData& race) const {
  // Every race record starts the same: the type's feed length, the data kind and creation date,
  // then the race key.
  RecordBuilder builder(type, FeedRecordLength(type));
  builder.SetHeader(kind, created)
      .SetRace(race.date, race.course, race.meeting, race.day_number, race.number);
  return builder;
}

// results false gives the card: the first-announced start time, every registered runner as a
// starter, and zeros for weather, going and laps. Results and cancelled races are told apart by
// the fields written.
std::string Generator::RaRecord(const RaceData& race, char kind, const std::string& created,
                                bool results) const {
  namespace ra = records::ra;
  RecordBuilder b = Started("RA", kind, created, race);
  b.Set(ra::kRaceName, race.name)
      .Set(ra::kGrade, std::string(1, race.grade))
      .SetNumber(ra::kRaceType, race.race_type)
      .SetNumber(ra::kRaceSymbol, 0)
      .SetNumber(ra::kWeightRule, race.weight_rule)
      .SetNumber(ra::kYoungestCondition, race.condition)
      .Set(ra::kConditionName, race.condition_name)
      .SetNumber(ra::kDistance, race.distance)
      .SetNumber(ra::kTrack, race.track)
      .SetNumber(ra::kStartTime, results || race.old_start == 0 ? race.start : race.old_start)
      .SetNumber(ra::kRegisteredRunners, static_cast<int64_t>(race.runners.size()))
      .SetNumber(ra::kStarters, results ? race.starters : static_cast<int64_t>(race.runners.size()));
  if (race.edition > 0)
    b.SetNumber(ra::kEdition, race.edition);
  for (int i = 0; i < 5; ++i)
    b.SetNumber(ra::kPrizes.Entry(i), race.prizes[static_cast<size_t>(i)]);
  // A cancelled race keeps its card-stage zeros even in its results.
  if (!results || race.cancelled) {
    b.SetNumber(ra::kWeather, 0).SetNumber(ra::kTurfGoing, 0).SetNumber(ra::kDirtGoing, 0);
    for (int i = 0; i < ra::kLapTimes.count; ++i)
      b.SetNumber(ra::kLapTimes.Entry(i), 0);
    return b.bytes();
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  b.SetNumber(ra::kWeather, race.weather)
      .Set(ra::kTurfGoing, std::string(1, kHex[race.turf_going]))
      .Set(ra::kDirtGoing, std::string(1, kHex[race.dirt_going]));
  for (int i = 0; i < ra::kLapTimes.count; ++i) {
    b.SetNumber(ra::kLapTimes.Entry(i),
                i < static_cast<int>(race.laps.size()) ? race.laps[static_cast<size_t>(i)] : 0);
  }
  for (int c = 0; c < 4; ++c) {
    // Empty corners were not run (short races), so their blocks stay blank.
    if (race.corners[static_cast<size_t>(c)].empty())
      continue;
    b.SetNumber(ra::kCorners.Part(c, ra::kCornerNumber), c + 1)
        .SetNumber(ra::kCorners.Part(c, ra::kCornerLapCount), 1)
        .Set(ra::kCorners.Part(c, ra::kCornerPassingOrder), race.corners[static_cast<size_t>(c)]);
  }
  return b.bytes();
}

std::string Generator::SeRecord(const RaceData& race, const RunnerData& runner, char kind,
                                const std::string& created, bool results) const {
  namespace se = records::se;
  const bool banei = IsBaneiRace(race);
  // The runner's jockey and trainer indexes point into the stable of the race's own circuit.
  const Stable& stable = IsCentral(race) ? central_ : banei ? banei_ : local_;
  const Horse& horse = *runner.horse;
  const Person& jockey = stable.jockeys[static_cast<size_t>(runner.jockey)];
  const Person& trainer = stable.trainers[static_cast<size_t>(horse.trainer)];
  RecordBuilder b = Started("SE", kind, created, race);
  b.SetNumber(se::kBracket, runner.frame)
      .SetNumber(se::kHorseNumber, runner.number)
      .Set(se::kRegistrationNumber, horse.registration)
      .Set(se::kHorseName, horse.name)
      .SetNumber(se::kHorseSymbol, horse.symbol)
      .SetNumber(se::kSex, horse.sex)
      // Flat breeds are digits; ban'ei breeds are letters, which make the weights hexadecimal.
      .Set(se::kBreed, banei ? "A" : "1")
      .SetNumber(se::kCoat, horse.coat)
      .SetNumber(se::kAge, race.day.year - horse.birth_year)
      .Set(se::kTrainerCode, trainer.code)
      .Set(se::kTrainerName, trainer.name)
      .Set(se::kOwnerName, horse.owner)
      .Set(se::kSilks, horse.silks)
      .Set(se::kWeightCarried, banei ? Hex3(runner.carried) : Digits(runner.carried, 3))
      .SetNumber(se::kBlinkers, horse.ability > 1.2 ? 1 : 0)
      .Set(se::kJockeyCode, jockey.code)
      .Set(se::kJockeyName, jockey.name);
  // On the card the entry fields are all there is; weights and results come with the results.
  if (!results) {
    b.SetNumber(se::kAbnormality, 0);
    return b.bytes();
  }
  // Weights only for a horse that ran; the change and its sign only when there was an earlier
  // weight.
  if (!runner.scratched && !race.cancelled) {
    b.Set(se::kHorseWeight, banei ? Hex3(runner.body_weight) : Digits(runner.body_weight, 3));
    if (!runner.first_run) {
      b.Set(se::kWeightChangeSign, runner.change > 0   ? "+"
                                   : runner.change < 0 ? "-"
                                                       : " ")
          .Set(se::kWeightChange, banei ? Hex3(std::abs(runner.change)) : Digits(std::abs(runner.change), 3));
    }
  }
  if (race.cancelled) {
    b.SetNumber(se::kAbnormality, 0);
    return b.bytes();
  }
  // Scratched runners keep their drawn position value but get abnormality 1, time "0000" and
  // popularity 0.
  b.SetNumber(se::kAbnormality, runner.scratched ? 1 : 0)
      .SetNumber(se::kArrivalOrder, runner.position)
      .SetNumber(se::kFinishPosition, runner.position)
      .Set(se::kRaceTime, runner.scratched ? "0000"
                                           : std::to_string(runner.time_tenths / 600) +
                                                 Digits(runner.time_tenths / 10 % 60, 2) +
                                                 std::to_string(runner.time_tenths % 10))
      .SetNumber(
          se::kWinPopularity,
          runner.scratched ? 0 : race.odds.by_type[kWin][static_cast<size_t>(runner.number - 1)].popularity);
  if (runner.margin >= 0)
    b.Set(se::kMargins.Entry(0), kMargins[runner.margin]);
  return b.bytes();
}

std::string Generator::HrRecord(const RaceData& race, char kind, const std::string& created) const {
  namespace hr = records::hr;
  RecordBuilder b = Started("HR", kind, created, race);
  b.SetNumber(hr::kRegisteredRunners, static_cast<int64_t>(race.runners.size()))
      .SetNumber(hr::kStarters, race.starters);
  b.Set({31, 18}, std::string(18, '0'));  // flags the program does not read
  // Refunds: a scratched horse's tickets are paid back, and so are a frame's when no horse of it runs.
  std::array<int, 9> in_frame{}, running_in_frame{};
  for (const RunnerData& runner : race.runners) {
    ++in_frame[static_cast<size_t>(runner.frame)];
    if (!runner.scratched)
      ++running_in_frame[static_cast<size_t>(runner.frame)];
  }
  bool any_refund = false, frame_refund = false;
  for (int h = 0; h < hr::kRefundedHorses.count; ++h) {
    bool scratched =
        h < static_cast<int>(race.runners.size()) && race.runners[static_cast<size_t>(h)].scratched;
    any_refund = any_refund || scratched;
    b.SetNumber(hr::kRefundedHorses.Entry(h), scratched ? 1 : 0);
  }
  for (int f = 1; f <= 8; ++f) {
    // A frame is refunded when none of its horses runs; a same-frame refund when it had two or
    // more and fewer than two run.
    bool empty = in_frame[static_cast<size_t>(f)] > 0 && running_in_frame[static_cast<size_t>(f)] == 0;
    bool same = in_frame[static_cast<size_t>(f)] >= 2 && running_in_frame[static_cast<size_t>(f)] < 2;
    frame_refund = frame_refund || empty || same;
    b.SetNumber(hr::kRefundedBrackets.Entry(f - 1), empty ? 1 : 0)
        .SetNumber(hr::kSameBracketRefunds.Entry(f - 1), same ? 1 : 0);
  }
  // The refund flags by bet-type slot; slot 5 has no bet type and is always written as 0.
  static constexpr int kRefundTypes[9] = {kWin, kPlace,  kBracket, kQuinella, kWide,
                                          0,    kExacta, kTrio,    kTrifecta};
  for (int i = 0; i < 9; ++i) {
    // A bet type is refunded only if sold: bracket bets on a frame refund, every other type on any
    // scratched horse.
    bool refund = kRefundTypes[i] != 0 && race.result.sold[static_cast<size_t>(kRefundTypes[i])] &&
                  (kRefundTypes[i] == kBracket ? frame_refund : any_refund);
    b.SetNumber(hr::kRefundByBetType.Entry(i), refund ? 1 : 0);
  }
  // Payout blocks indexed by bet type; slot 0 is unused.
  const records::PayoutBlock* blocks[9] = {
      nullptr,      &hr::kWin,  &hr::kPlace,   &hr::kBracketQuinella, &hr::kQuinella, &hr::kQuinellaPlace,
      &hr::kExacta, &hr::kTrio, &hr::kTrifecta};
  for (int type = kWin; type <= kTrifecta; ++type) {
    const records::PayoutBlock& block = *blocks[type];
    // An unsold bet type gets a zero combination, payout and popularity in its first slot.
    if (!race.result.sold[static_cast<size_t>(type)]) {
      b.Set(block.block.Part(0, block.combination),
            std::string(static_cast<size_t>(block.combination.length), '0'))
          .SetNumber(block.block.Part(0, block.payout), 0)
          .SetNumber(block.block.Part(0, block.popularity), 0);
      continue;
    }
    const auto& payouts = race.result.by_type[static_cast<size_t>(type)];
    for (size_t i = 0; i < payouts.size() && static_cast<int>(i) < block.block.count; ++i) {
      const Payout& payout = payouts[i];
      // Horse numbers take two digits and frames one: trifecta 3-12-7 is "031207", bracket 2-5 is
      // "25".
      const int width = type == kBracket ? 1 : 2;
      std::string combination = Digits(payout.combination.first, width);
      if (payout.combination.second > 0)
        combination += Digits(payout.combination.second, width);
      if (payout.combination.third > 0)
        combination += Digits(payout.combination.third, width);
      const int index = static_cast<int>(i);
      b.Set(block.block.Part(index, block.combination), combination)
          .SetNumber(block.block.Part(index, block.payout), payout.yen)
          .SetNumber(block.block.Part(index, block.popularity), payout.popularity);
    }
  }
  return b.bytes();
}

// An odds value in its field; one too long for the field is written as zeros, which stands for the
// longest odds.
std::string OddsText(int odds, int width) {
  std::string text = Digits(odds, width);
  return static_cast<int>(text.size()) > width ? std::string(static_cast<size_t>(width), '0') : text;
}

void FillOdds(RecordBuilder& b, const records::OddsBlock& block, const std::vector<OddsEntry>& entries,
              int width) {
  for (size_t i = 0; i < entries.size() && static_cast<int>(i) < block.block.count; ++i) {
    const OddsEntry& entry = entries[i];
    // Combinations with no chance stay blank in their slot rather than being shifted up.
    if (entry.probability <= 0)
      continue;
    const int index = static_cast<int>(i);
    std::string combination = Digits(entry.combination.first, width);
    if (entry.combination.second > 0)
      combination += Digits(entry.combination.second, width);
    if (entry.combination.third > 0)
      combination += Digits(entry.combination.third, width);
    b.Set(block.block.Part(index, block.combination), combination)
        .Set(block.block.Part(index, block.odds), OddsText(entry.odds, block.odds.length))
        .Set(block.block.Part(index, block.popularity), OddsText(entry.popularity, block.popularity.length));
    if (block.odds_high.length > 0) {
      b.Set(block.block.Part(index, block.odds_high), OddsText(entry.odds_high, block.odds_high.length));
    }
  }
}

std::vector<std::string> Generator::OddsRecords(const RaceData& race, char kind, const std::string& created,
                                                const DateTime& announced, std::string_view types) const {
  // A cancelled race has no odds records; the caller then delivers nothing for it.
  std::vector<std::string> out;
  if (race.cancelled)
    return out;
  // Files are chosen by their digit, the second character of the type: "O3" is wanted when types
  // holds '3'.
  const auto wanted = [types](const char* type) { return types.find(type[1]) != std::string_view::npos; };
  const auto& odds = race.odds;
  auto start = [&](std::string_view type) {
    RecordBuilder b = Started(type, kind, created, race);
    b.Set(records::odds::kAnnouncementTime, MonthDayHourMinute(announced))
        .SetNumber(records::odds::kRegisteredRunners, static_cast<int64_t>(race.runners.size()))
        .SetNumber(records::odds::kStarters, race.starters);
    return b;
  };
  // O1 is always built, since it also carries the sale flags and votes, but kept only when wanted.
  RecordBuilder o1 = start("O1");
  o1.Set(records::o1::kWinSaleFlag, "7")
      .Set(records::o1::kPlaceSaleFlag, odds.place_count > 0 ? "7" : "0")
      .Set(records::o1::kBracketSaleFlag, odds.bracket_sold ? "7" : "0")
      .SetNumber(records::o1::kPlacePayoutKey, odds.place_count)
      .SetNumber(records::o1::kWinVotes, odds.votes[kWin])
      .SetNumber(records::o1::kPlaceVotes, odds.votes[kPlace])
      .SetNumber(records::o1::kBracketVotes, odds.votes[kBracket]);
  FillOdds(o1, records::o1::kWin, odds.by_type[kWin], 2);
  if (odds.place_count > 0)
    FillOdds(o1, records::o1::kPlace, odds.by_type[kPlace], 2);
  if (odds.bracket_sold)
    FillOdds(o1, records::o1::kBracketQuinella, odds.by_type[kBracket], 1);
  if (wanted("O1"))
    out.push_back(o1.bytes());
  struct Other {
    const char* type;
    const records::OddsBlock* block;
    Field votes;
    int bet_type;
  };
  const Other others[] = {{"O2", &records::o2::kQuinella, records::o2::kVotes, kQuinella},
                          {"O3", &records::o3::kQuinellaPlace, records::o3::kVotes, kWide},
                          {"O4", &records::o4::kExacta, records::o4::kVotes, kExacta},
                          {"O5", &records::o5::kTrio, records::o5::kVotes, kTrio},
                          {"O6", &records::o6::kTrifecta, records::o6::kVotes, kTrifecta}};
  for (const Other& other : others) {
    // Trifecta odds are left out of races where trifecta is not sold.
    if ((other.bet_type == kTrifecta && !odds.trifecta_sold) || !wanted(other.type))
      continue;
    RecordBuilder b = start(other.type);
    b.Set(records::odds::kSaleFlag, "7")
        .SetNumber(other.votes, odds.votes[static_cast<size_t>(other.bet_type)]);
    FillOdds(b, *other.block, odds.by_type[static_cast<size_t>(other.bet_type)], 2);
    out.push_back(b.bytes());
  }
  return out;
}

std::string Generator::UmRecord(const Horse& horse, char kind, const std::string& created) const {
  // No length given: UM uses the standard record length, unlike the feed-only types built with
  // their FeedRecordLength.
  RecordBuilder b("UM");
  b.SetHeader(kind, created).Set(records::um::kRegistrationNumber, horse.registration);
  return b.bytes();
}

// ---------------------------------------------------------------- output

void Generator::WriteFile(const std::string& path, const std::string& bytes) {
  if (error_ != 0)
    return;
  // Plain writes: a run that fails leaves no manifest, so a half-written feed is never served.
  std::unique_ptr<IFile> file;
  // Each step runs only if the one before succeeded; the first error is kept with its path for Run
  // to report.
  std::error_code ec = fs_.CreateDirectories(ParentPath(path));
  if (!ec)
    ec = fs_.Open(path, OpenMode::kTruncate, file);
  if (!ec)
    ec = file->Append(bytes);
  if (ec) {
    error_ = result::kFailed;
    error_text_ = path + ": " + ec.message();
    return;
  }
  ++stats_.files;
  stats_.bytes += static_cast<int64_t>(bytes.size());
}

void Generator::Deliver(Feed& feed, const std::string& dataspec, const DateTime& when,
                        const std::string& path, const std::string& bytes) {
  // Empty contents make no file and no manifest line; a moment after options now leaves the
  // delivery out.
  if (bytes.empty() || !Published(when))
    return;
  WriteFile(JoinPath(feed.folder, path), bytes);
  feed.manifest.push_back(dataspec + "\t" + FormatTimestamp(when) + "\t" + path);
  // Records end in CR LF, so counting line feeds counts records.
  stats_.records += static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Turns one kind's races of a day into dated feed files, in the order card, schedules,
// registrations, training, results, odds, finals and covers.
void Generator::DeliverDay(Feed& feed, std::vector<RaceData>& races, const DateTime& day, bool central) {
  if (races.empty())
    return;
  const std::string date = FormatYmd(day);
  const std::string year = date.substr(0, 4);
  // With lean, older days keep only each race's last delivery: the card is skipped, and central
  // day-of results give way to the final ones.
  const bool full_history = !options_.lean || Recent(day);
  // Data kinds: central cards 2, results 5, finals 7; local uses A for both stages, and cancelled
  // races are 9.
  const char card_kind = central ? '2' : 'A';
  const char result_kind = central ? '5' : 'A';
  // Central cards come two days ahead at 17:00, local the day before at 15:00.
  const DateTime card_time = central ? At(AddDays(day, -2), 1700) : At(AddDays(day, -1), 1500);
  const DateTime result_time = central ? At(day, 1800) : At(day, 2200);
  // The next day at noon, or Monday after a Saturday: races of Saturday 9 March get their finals
  // on 11 March.
  const DateTime final_time = At(AddDays(day, DayOfWeek(day) == 6 ? 2 : 1), 1200);
  const std::string card_created = FormatYmd(card_time);
  auto name = [&](const std::string& type, const char* stage, const std::string& dataspec) {
    // A delivery path such as "RACE/2024/RAVD20240309.jvd": dataspec, year, type, stage and date.
    return dataspec + "/" + year + "/" + type + stage + date + ".jvd";
  };

  // The card: race and runner records, the horse records of first-time runners, their pedigrees.
  std::string card_races, card_runners, new_horses, pedigrees;
  for (RaceData& race : races) {
    card_races += RaRecord(race, card_kind, card_created, false);
    for (RunnerData& runner : race.runners) {
      card_runners += SeRecord(race, runner, card_kind, card_created, false);
      // The flag is set even when lean leaves the card out, so a horse's UM record is delivered
      // once and only with its first card.
      if (!runner.horse->delivered) {
        runner.horse->delivered = true;
        new_horses += UmRecord(*runner.horse, central ? '1' : 'A', card_created);
        if (central) {
          RecordBuilder b("HN", hn::kLength);
          b.SetHeader('1', card_created)
              .Set(hn::kBreedingNumber, "1" + runner.horse->registration.substr(1))
              .Set(hn::kName, runner.horse->name);
          pedigrees += b.bytes();
        }
      }
    }
  }
  if (full_history) {
    Deliver(feed, "RACE", card_time, name("RA", "VD", "RACE"), card_races);
    Deliver(feed, "RACE", card_time, name("SE", "VD", "RACE"), card_runners);
  }
  Deliver(feed, "DIFF", card_time, name("UM", "VD", "DIFF"), new_horses);
  Deliver(feed, "BLOD", card_time, name("HN", "VD", "BLOD"), pedigrees);

  // Schedules a week ahead, special registrations of the graded races ten days ahead, training on the
  // Wednesday before.
  std::string schedules, registrations, training;
  for (const RaceData& race : races) {
    // One schedule per meeting, from its first race.
    if (race.number == 1) {
      RecordBuilder b("YS", ys::kLength);
      b.SetHeader('1', FormatYmd(AddDays(day, -6)))
          .Set(records::common::kDate, race.date)
          .SetNumber(records::common::kCourse, race.course)
          .SetNumber(records::common::kMeeting, race.meeting)
          .SetNumber(records::common::kDay, race.day_number)
          .SetNumber(ys::kWeekday, DayOfWeek(day))
          .SetNumber(ys::kRaces, options_.races);
      schedules += b.bytes();
    }
    if (!central)
      continue;
    for (const RunnerData& runner : race.runners) {
      if (race.grade != ' ') {
        RecordBuilder b = Started("TK", '1', FormatYmd(AddDays(day, -10)), race);
        b.Set(tk::kRegistrationNumber, runner.horse->registration).Set(tk::kHorseName, runner.horse->name);
        registrations += b.bytes();
      }
      RecordBuilder b("HC", hc::kLength);
      b.SetHeader('1', FormatYmd(AddDays(day, -3)))
          .SetNumber(hc::kCentre, race.course % 2)
          .Set(hc::kDate, FormatYmd(AddDays(day, -3)))
          .SetNumber(hc::kTime, 600 + runner.number * 3)
          .Set(hc::kRegistrationNumber, runner.horse->registration)
          .SetNumber(hc::kFourFurlongs, 500 + runner.number * 3)
          .SetNumber(hc::kLastFurlong, 120 + runner.number % 7);
      training += b.bytes();
    }
  }
  Deliver(feed, "YSCH", At(AddDays(day, -6), 1000), name("YS", "VD", "YSCH"), schedules);
  if (central) {
    Deliver(feed, "TOKU", At(AddDays(day, -10), 1500), name("TK", "VD", "TOKU"), registrations);
    Deliver(feed, "SLOP", At(AddDays(day, -3), 2000), name("HC", "VD", "SLOP"), training);
  }

  // Results on the day (odds records for the recent days), the final results the next working day.
  const std::string result_created = date;
  std::string ra_result, se_result, hr_result;
  std::array<std::string, 6> odds_files;
  for (const RaceData& race : races) {
    const char kind = race.cancelled ? '9' : result_kind;
    ra_result += RaRecord(race, kind, result_created, true);
    for (const RunnerData& runner : race.runners)
      se_result += SeRecord(race, runner, kind, result_created, true);
    if (!race.cancelled)
      hr_result += HrRecord(race, result_kind, result_created);
    // Recent races get all six odds files; older ones only the history_odds files, none when it is
    // empty.
    if (race.recent || !options_.history_odds.empty()) {
      std::vector<std::string> odds =
          OddsRecords(race, '4', result_created, AddMinutes(At(day, race.start), 2),
                      race.recent ? "123456" : options_.history_odds);
      for (const std::string& record : odds)
        odds_files[static_cast<size_t>(record[1] - '1')] += record;
    }
  }
  // Only central racing has a final delivery, so local day-of results are delivered even with
  // lean.
  const bool final_delivery = central;
  if (full_history || !final_delivery) {
    Deliver(feed, "RACE", result_time, name("RA", "VR", "RACE"), ra_result);
    Deliver(feed, "RACE", result_time, name("SE", "VR", "RACE"), se_result);
    Deliver(feed, "RACE", result_time, name("HR", "VR", "RACE"), hr_result);
  }
  for (int i = 0; i < 6; ++i) {
    Deliver(feed, "RACE", result_time, name("O" + std::to_string(i + 1), "VR", "RACE"),
            odds_files[static_cast<size_t>(i)]);
  }
  if (!final_delivery)
    return;
  const std::string final_created = FormatYmd(final_time);
  std::string ra_final, se_final, hr_final, ra_cover, se_cover, hr_cover;
  for (const RaceData& race : races) {
    const char kind = race.cancelled ? '9' : '7';
    std::string r = RaRecord(race, kind, final_created, true);
    std::string s;
    for (const RunnerData& runner : race.runners)
      s += SeRecord(race, runner, kind, final_created, true);
    std::string h = race.cancelled ? std::string() : HrRecord(race, '7', final_created);
    ra_final += r;
    se_final += s;
    hr_final += h;
    // Now and then a race is delivered once more as a correction.
    if (race.number == std::min(7, options_.races) && race.course == races.front().course) {
      const std::string cover_created = FormatYmd(AddDays(final_time, 2));
      ra_cover += RaRecord(race, kind, cover_created, true);
      for (const RunnerData& runner : race.runners)
        se_cover += SeRecord(race, runner, kind, cover_created, true);
      if (!race.cancelled)
        hr_cover += HrRecord(race, '7', cover_created);
    }
  }
  Deliver(feed, "RACE", final_time, name("RA", "VF", "RACE"), ra_final);
  Deliver(feed, "RACE", final_time, name("SE", "VF", "RACE"), se_final);
  Deliver(feed, "RACE", final_time, name("HR", "VF", "RACE"), hr_final);
  const DateTime cover_time = At(AddDays(final_time, 2), 1000);
  Deliver(feed, "RCOV", cover_time, name("RA", "VC", "RCOV"), ra_cover);
  Deliver(feed, "RCOV", cover_time, name("SE", "VC", "RCOV"), se_cover);
  Deliver(feed, "RCOV", cover_time, name("HR", "VC", "RCOV"), hr_cover);
}

void Generator::WriteImages(Feed& feed, const std::vector<RaceData>& races) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string silks = JoinPath(feed.folder, "images/silks");
  const std::string course = JoinPath(feed.folder, "images/course");
  // Files already present are not rewritten, so each silks and course image is written once per
  // feed.
  if (!fs_.Exists(JoinPath(silks, "default.bmp")))
    WriteFile(JoinPath(silks, "default.bmp"), SilksBitmap(""));
  for (const RaceData& race : races) {
    const std::string diagram =
        JoinPath(course, Digits(race.course, 2) + Digits(race.distance, 4) + Digits(race.track, 2) + ".bmp");
    if (!fs_.Exists(diagram))
      WriteFile(diagram, CourseBitmap(race.distance, race.track));
    for (const RunnerData& runner : race.runners) {
      std::string name;
      // The silks file is named by the hexadecimal bytes of the Shift-JIS silks text, so equal
      // silks share one file.
      for (unsigned char byte : runner.horse->silks) {
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 0x0F]);
      }
      const std::string path = JoinPath(silks, name + ".bmp");
      if (!fs_.Exists(path))
        WriteFile(path, SilksBitmap(runner.horse->silks));
    }
  }
}

// Writes the real-time files of a recent day as they stand at options now: cards, results 10
// minutes after each start, weights an hour before it, morning changes and the odds of each race.
void Generator::WriteRealtime(Feed& feed, const std::vector<RaceData>& races, const DateTime& day) {
  if (races.empty())
    return;
  const std::string date = FormatYmd(day);
  const DateTime morning = At(day, 900);
  std::string cards, results, weights, changes;
  std::map<int, bool> weather_done;
  // Set for each race from its circuit; the change records read the jockeys of that stable.
  const Stable* stable = nullptr;
  for (const RaceData& race : races) {
    const DateTime start = At(day, race.start);
    const bool central = IsCentral(race);
    const bool banei = IsBaneiRace(race);
    stable = central ? &central_ : banei ? &banei_ : &local_;
    const char card_kind = central ? '2' : 'A';
    cards += RaRecord(race, card_kind, FormatYmd(AddDays(day, -1)), false);
    for (const RunnerData& runner : race.runners) {
      cards += SeRecord(race, runner, card_kind, FormatYmd(AddDays(day, -1)), false);
    }
    // With no options now every Published check passes, so everything of the day is written.
    if (Published(AddMinutes(start, 10))) {
      const char kind = race.cancelled ? '9' : central ? '5' : 'A';
      results += RaRecord(race, kind, date, true);
      for (const RunnerData& runner : race.runners)
        results += SeRecord(race, runner, kind, date, true);
      if (!race.cancelled)
        results += HrRecord(race, central ? '5' : 'A', date);
    }
    const DateTime weighed = AddMinutes(start, -60);
    if (Published(weighed) && !race.cancelled) {
      RecordBuilder b = Started("WH", '1', date, race);
      b.Set(records::wh::kAnnouncementTime, MonthDayHourMinute(weighed));
      for (const RunnerData& runner : race.runners) {
        const int i = runner.number - 1;
        b.SetNumber(records::wh::kHorses.Part(i, records::wh::kHorseNumber), runner.number)
            .Set(records::wh::kHorses.Part(i, records::wh::kHorseName), runner.horse->name);
        if (runner.scratched)
          continue;
        b.Set(records::wh::kHorses.Part(i, records::wh::kWeight),
              banei ? Hex3(runner.body_weight) : Digits(runner.body_weight, 3));
        if (!runner.first_run) {
          b.Set(records::wh::kHorses.Part(i, records::wh::kChangeSign), runner.change > 0   ? "+"
                                                                        : runner.change < 0 ? "-"
                                                                                            : " ")
              .Set(records::wh::kHorses.Part(i, records::wh::kChange),
                   banei ? Hex3(std::abs(runner.change)) : Digits(std::abs(runner.change), 3));
        }
      }
      weights += b.bytes();
    }
    // Weather, scratch, jockey and start-time changes are announced at 09:00, so none is written
    // before then.
    if (!Published(morning))
      continue;
    // One weather record per course and day.
    if (!weather_done[race.course]) {
      weather_done[race.course] = true;
      RecordBuilder b("WE");
      static constexpr char kHex[] = "0123456789ABCDEF";
      b.SetHeader('1', date)
          .Set(records::common::kDate, race.date)
          .SetNumber(records::common::kCourse, race.course)
          .SetNumber(records::common::kMeeting, race.meeting)
          .SetNumber(records::common::kDay, race.day_number)
          .Set(records::we::kAnnouncementTime, MonthDayHourMinute(morning))
          .SetNumber(records::we::kChangeKind, 1)
          .SetNumber(records::we::kWeather, race.weather)
          .Set(records::we::kTurfGoing, std::string(1, kHex[race.turf_going]))
          .Set(records::we::kDirtGoing, std::string(1, kHex[race.dirt_going]))
          .SetNumber(records::we::kWeatherBefore, 0)
          .SetNumber(records::we::kTurfGoingBefore, 0)
          .SetNumber(records::we::kDirtGoingBefore, 0);
      changes += b.bytes();
    }
    for (const RunnerData& runner : race.runners) {
      if (runner.scratched) {
        RecordBuilder b = Started("AV", '1', date, race);
        b.Set(records::av::kAnnouncementTime, MonthDayHourMinute(morning))
            .SetNumber(records::av::kHorseNumber, runner.number)
            .Set(records::av::kHorseName, runner.horse->name)
            .SetNumber(records::av::kReason, 1);
        changes += b.bytes();
      }
      if (runner.jockey_before >= 0) {
        const Person& after = stable->jockeys[static_cast<size_t>(runner.jockey)];
        const Person& before = stable->jockeys[static_cast<size_t>(runner.jockey_before)];
        const std::string carried = banei ? Hex3(runner.carried) : Digits(runner.carried, 3);
        RecordBuilder b = Started("JC", '1', date, race);
        b.Set(records::jc::kAnnouncementTime, MonthDayHourMinute(morning))
            .SetNumber(records::jc::kHorseNumber, runner.number)
            .Set(records::jc::kHorseName, runner.horse->name)
            .Set(records::jc::kWeightCarriedAfter, carried)
            .Set(records::jc::kJockeyCodeAfter, after.code)
            .Set(records::jc::kJockeyNameAfter, after.name)
            .SetNumber(records::jc::kApprenticeAfter, 0)
            .Set(records::jc::kWeightCarriedBefore, carried)
            .Set(records::jc::kJockeyCodeBefore, before.code)
            .Set(records::jc::kJockeyNameBefore, before.name)
            .SetNumber(records::jc::kApprenticeBefore, 0);
        changes += b.bytes();
      }
    }
    if (race.old_start != 0) {
      RecordBuilder b = Started("TC", '1', date, race);
      b.Set(records::tc::kAnnouncementTime, MonthDayHourMinute(morning))
          .SetNumber(records::tc::kNewStartTime, race.start)
          .SetNumber(records::tc::kOldStartTime, race.old_start);
      changes += b.bytes();
    }
  }
  auto write = [&](const char* dataspec, const std::string& key, const std::string& bytes) {
    if (!bytes.empty())
      WriteFile(JoinPath(feed.folder, std::string("realtime/") + dataspec + "/" + key + ".jvd"), bytes);
  };
  // Cards appear once the day before 15:00 has passed; results, weights and changes are written
  // whenever not empty.
  if (Published(At(AddDays(day, -1), 1500)))
    write("0B15", date, cards);
  write("0B12", date, results);
  write("0B11", date, weights);
  write("0B14", date, changes);
  // Odds of every race: final once the race has started, otherwise as of now.
  for (const RaceData& race : races) {
    const DateTime start = At(day, race.start);
    DateTime announced = AddMinutes(start, 2);
    char kind = '4';
    // Published is false only when options now is set, so *options_.now is read only when it holds
    // a value.
    if (!Published(start)) {
      // Before the cards there are no odds either.
      if (!Published(At(AddDays(day, -1), 1500)))
        continue;
      announced = *options_.now;
      kind = '1';
    }
    // Before the start the pools are smaller and the odds those of that moment, moving toward the final.
    RaceData moment = race;
    if (kind == '1') {
      // Minutes to the start: now 10:00 and a start at 10:35 gives 35.0.
      const double before = static_cast<double>(SecondsBetween(announced, start)) / 60;
      // Pre-start odds come from a field drawn toward the final one and from a share of the pool,
      // at least 100.
      moment.odds = ComputeOdds(
          MorningField(race.field, before, MixSeed(options_.seed, race.number * 100 + race.course)),
          PaybackOf(race.circuit),
          std::max<int64_t>(100, static_cast<int64_t>(race.vote_scale * PoolShareBefore(before))),
          race.recent);
      // Trifecta sales stay as the race has them, so the pre-start files carry the same record
      // types as the final ones.
      moment.odds.trifecta_sold = race.odds.trifecta_sold;
    }
    std::string bytes;
    for (const std::string& record : OddsRecords(moment, kind, date, announced))
      bytes += record;
    // One file per race, keyed by date, two-digit course and two-digit race number.
    write("0B30", race.date + Digits(race.course, 2) + Digits(race.number, 2), bytes);
  }
}

void Generator::WriteWeb(const std::vector<RaceData>& recent_races, const std::vector<RaceData>& last_days) {
  const std::string web = JoinPath(options_.out, "web");
  std::string meetings;
  for (const RaceData& race : last_days) {
    // Each meeting-list line is date, course, race, start time and runner count:
    // "202403090601100512" is 9 March, course 06, race 01, 10:05, 12 runners.
    meetings += race.date + Digits(race.course, 2) + Digits(race.number, 2) + Digits(race.start, 4) +
                Digits(static_cast<int64_t>(race.runners.size()), 2) + "\r\n";
  }
  WriteFile(JoinPath(web, "NAR-VAN/speedKaisaiInfo.txt"), meetings);
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(web, ec).lexically_normal().string();
  // Falls back to the path as given when the absolute path cannot be found.
  WriteFile(JoinPath(web, "URL.txt"), "file://" + (ec ? web : absolute) + "/\r\n");

  // Index values: one line per race of a course and day, higher for the stronger horses.
  std::map<std::string, std::string> files;
  for (const RaceData& race : recent_races) {
    const DateTime deadline = AddMinutes(At(race.day, race.start), -10);
    // "2" once the deadline, 10 minutes before the start, has passed, otherwise "1".
    std::string line = Published(deadline) ? "2" : "1";
    line += Digits(race.number, 2);
    for (int i = 0; i < 18; ++i) {
      if (i < static_cast<int>(race.runners.size()) && !race.runners[static_cast<size_t>(i)].scratched) {
        const double p = race.odds.by_type[kWin][static_cast<size_t>(i)].probability;
        // Each of 18 slots is horse number and value; the value is 30 + 150 times the win
        // probability, rounded and held to 1–99: p = 0.2 gives "01060". Scratched and unused slots
        // are "00000".
        line += Digits(i + 1, 2) + Digits(std::clamp(static_cast<int>(std::lround(30 + 150 * p)), 1, 99), 3);
      } else {
        line += "00000";
      }
    }
    line += Digits(60 + race.number * 3, 3);
    // One file per course and day, lines in race order.
    files[race.date + Digits(race.course, 2)] += line + "\r\n";
  }
  for (const auto& [key, bytes] : files)
    WriteFile(JoinPath(web, "tqv/newdata1/" + key + ".txt"), bytes);
}

int Generator::Run(std::string& error) {
  // Days are counted from from: from 6 January with 3 days ends on 8 January.
  last_day_ = DateOnly(AddDays(options_.from, options_.days - 1));
  // Shared names, converted once.
  Random& random = names_random_;
  // All names and stables come from the names stream, before any race is drawn, so they depend on
  // the seed alone.
  for (int i = 0; i < 200; ++i)
    graded_names_.push_back(Utf8ToCp932(KanaWord(random, 3, 6) + (i % 3 == 0 ? "Ｓ" : "賞")));
  condition_names_ = {{701, Utf8ToCp932("２歳新馬")},        {703, Utf8ToCp932("３歳未勝利")},
                      {5, Utf8ToCp932("１勝クラス")},        {10, Utf8ToCp932("２勝クラス")},
                      {16, Utf8ToCp932("３勝クラス")},       {11000, Utf8ToCp932("サラ系２歳")},
                      {12000, Utf8ToCp932("サラ系３歳")},    {13000, Utf8ToCp932("サラ系３歳以上")},
                      {14000, Utf8ToCp932("サラ系４歳以上")}};
  MakeStable(central_, Circuit::kCentral, 150, random);
  MakeStable(local_, Circuit::kLocal, 400, random);
  MakeStable(banei_, Circuit::kBanei, 40, random);

  Feed central{JoinPath(options_.out, "central"), {}};
  Feed local{JoinPath(options_.out, "local"), {}};
  // A feed generated here before is replaced as a whole, so no file of it is served again. Only a
  // folder holding our marker is removed; another folder in the way stops the run, before anything is
  // touched, unless it is empty.
  const std::string web = JoinPath(options_.out, "web");
  std::vector<std::string> folders = {web};
  if (options_.central)
    folders.push_back(central.folder);
  if (options_.local)
    folders.push_back(local.folder);
  // The output folder is an earlier feed (a folder of ours with its marker) or holds nothing but the
  // feed's folders: a program folder or any other folder given by mistake is left alone.
  std::vector<DirectoryEntry> out_entries;
  // The file system calls return an error code: a true value is a failure here.
  if (fs_.Exists(options_.out) && fs_.List(options_.out, out_entries)) {
    error = options_.out + ": cannot list";
    return result::kFailed;
  }
  // A marker in any subfolder of the output folder marks it as an earlier feed; otherwise it may
  // hold only central, local and web.
  const bool earlier_feed =
      std::any_of(out_entries.begin(), out_entries.end(), [&](const DirectoryEntry& entry) {
        return fs_.Exists(JoinPath(JoinPath(options_.out, entry.name), kFeedMarker));
      });
  for (const DirectoryEntry& entry : out_entries) {
    if (!earlier_feed && entry.name != "central" && entry.name != "local" && entry.name != "web") {
      error =
          options_.out + ": is not empty and is not a feed of turfline-feedgen (it holds " + entry.name + ")";
      return result::kFailed;
    }
  }
  // Every check runs before any removal, so a refused run changes nothing. A folder is refused
  // when it exists, has no marker and holds something or cannot be listed.
  for (const std::string& folder : folders) {
    std::vector<DirectoryEntry> entries;
    if (!fs_.Exists(JoinPath(folder, kFeedMarker)) && fs_.Exists(folder) &&
        (fs_.List(folder, entries) || !entries.empty())) {
      error = folder + ": exists and was not made by turfline-feedgen";
      return result::kFailed;
    }
  }
  for (const std::string& folder : folders) {
    // Only a folder holding the marker is removed whole; a folder without one is reused as it is,
    // being empty.
    if (fs_.Exists(JoinPath(folder, kFeedMarker)) && fs_.RemoveTree(folder)) {
      error = folder + ": cannot remove the earlier feed";
      return result::kFailed;
    }
    // The marker comes first, so even a run that fails half-way leaves a folder the next run replaces.
    if (fs_.CreateDirectories(folder) ||
        WriteFileAtomically(fs_, JoinPath(folder, kFeedMarker), "turfline-feedgen\n")) {
      error = folder + ": cannot write the feed marker";
      return result::kFailed;
    }
  }
  std::vector<RaceData> recent_races;
  // Holds at most two days; days without races are skipped, so these are the last two racing days.
  std::vector<std::vector<RaceData>> racing_days;  // the last two days with races, for the meeting list
  // The loop stops at the first write error, leaving the remaining days undrawn.
  for (int d = 0; d < options_.days && error_ == 0; ++d) {
    const DateTime day = DateOnly(AddDays(options_.from, d));
    std::vector<RaceData> day_races;
    for (int kind = 0; kind < 2; ++kind) {
      const bool is_central = kind == 0;
      if (is_central ? !options_.central : !options_.local)
        continue;
      std::vector<RaceData> races = is_central ? CentralDay(day) : LocalDay(day);
      Feed& feed = is_central ? central : local;
      DeliverDay(feed, races, day, is_central);
      // Real-time and image files are written only for recent days.
      if (Recent(day)) {
        WriteRealtime(feed, races, day);
        WriteImages(feed, races);
      }
      for (const RaceData& race : races) {
        ++stats_.races;
        stats_.runners += static_cast<int64_t>(race.runners.size());
      }
      day_races.insert(day_races.end(), std::make_move_iterator(races.begin()),
                       std::make_move_iterator(races.end()));
    }
    if (day_races.empty())
      continue;
    // Only the fields the web files need are kept beyond the day.
    for (RaceData& race : day_races) {
      // Horse pointers are cleared since the kept races outlive their use and WriteWeb reads no
      // horse.
      for (RunnerData& runner : race.runners)
        runner.horse = nullptr;
      // Win odds are kept, as WriteWeb reads their probabilities; the other bet types' entries are
      // dropped to save memory.
      race.odds.by_type[kPlace].clear();
      for (int type = kBracket; type <= kTrifecta; ++type)
        race.odds.by_type[static_cast<size_t>(type)].clear();
    }
    if (Recent(day))
      recent_races.insert(recent_races.end(), day_races.begin(), day_races.end());
    racing_days.push_back(std::move(day_races));
    if (racing_days.size() > 2)
      racing_days.erase(racing_days.begin());
  }
  std::vector<RaceData> last_days;
  for (const auto& races : racing_days)
    last_days.insert(last_days.end(), races.begin(), races.end());
  WriteWeb(recent_races, last_days);

  for (Feed* feed : {&central, &local}) {
    if (feed == &central ? !options_.central : !options_.local)
      continue;
    // Sorting orders the lines by dataspec, then delivery time, then path, so the same feed gives
    // the same manifest bytes.
    std::sort(feed->manifest.begin(), feed->manifest.end());
    std::string manifest;
    for (const std::string& line : feed->manifest)
      manifest += line + "\n";
    // Skipped once an error occurred, so a failed run leaves no manifest.
    if (error_ == 0 && fs_.CreateDirectories(feed->folder)) {
      error_ = result::kFailed;
      error_text_ = feed->folder + ": cannot create";
    }
    if (error_ == 0 && WriteFileAtomically(fs_, JoinPath(feed->folder, "manifest.tsv"), manifest)) {
      error_ = result::kFailed;
      error_text_ = feed->folder + "/manifest.tsv: cannot write";
    }
  }
  error = error_text_;
  return error_;
}

}  // namespace

// Checks every range before generating: days 1–40000, races 1–12, central meetings 1–3, local 1–4,
// a racing kind chosen, history_odds only the digits 1–6 and a valid from date.
int GenerateFeed(IFileSystem& fs, const FeedOptions& options, FeedStats& stats, std::string& error) {
  stats = FeedStats{};
  if (options.out.empty() || options.days < 1 || options.days > 40000 || options.races < 1 ||
      options.races > 12 || options.central_meetings < 1 || options.central_meetings > 3 ||
      options.local_meetings < 1 || options.local_meetings > 4 || options.recent_days < 0 ||
      (!options.central && !options.local) ||
      options.history_odds.find_first_not_of("123456") != std::string::npos ||
      !IsValidCivilDate(options.from.year, options.from.month, options.from.day)) {
    error = "an option is out of range";
    return result::kFailed;
  }
  try {
    Generator generator(fs, options, stats);
    return generator.Run(error);
  } catch (const std::exception& e) {
    error = e.what();
    return result::kException;
  }
}

}  // namespace turfline::feedgen
