/*
 * Holds every program setting in memory, backed by an INI image (ini_) written in CP932.
 * VisitSettings lists each key once with its section and default, and three visitors walk that
 * list: DefaultsVisitor assigns the defaults, LoadVisitor copies parsed file values over them, and
 * SaveVisitor writes members back into the image. The methods shown take lock_.mutex. SaveSettings
 * takes a separate file mutex first, so a caller holding lock_.mutex must release it before
 * saving. Account slots come from per-user stored values, unprotected when a protector is present,
 * and the balance helpers update one panel's fields and then save.
 */
#include "foundation/Config.h"

#include "foundation/Text.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace turfline {
namespace {

constexpr char kSettingsFileName[] = "Turfline.ini";
constexpr char kReadError[] = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
constexpr char kWriteError[] = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

// Bet rule keys: the word of each bet type that has rules, its program number and its positions.
struct RuleBetType {
  const char* word;
  int bet_type;
  int positions;  // 1 = no position digit in the key
};
// bet_type is the number callers pass to KaimeRule; a number not listed here has no rules at all.
constexpr RuleBetType kRuleBetTypes[] = {{"Tansho", 1, 1}, {"Fukusho", 2, 1}, {"Umaren", 4, 2},
                                         {"Wide", 5, 2},   {"Umatan", 6, 2},  {"3renpuku", 7, 3},
                                         {"3rentan", 8, 3}};
// The order matches the mark columns of kRuleDefaults and the Mark index used by KaimeRule;
// ValueMarkWeight uses the same order shifted by one.
constexpr const char* kMarkWords[] = {"Nijumaru", "Maru", "Kurosankaku", "Sankaku", "Batsu", "Chu"};
// Default rules per bet type (row) and mark (column); each digit is one position.
constexpr const char* kRuleDefaults[7][6] = {{"1", "0", "0", "0", "0", "0"},
                                             {"1", "0", "0", "0", "0", "0"},
                                             {"11", "11", "01", "01", "00", "00"},
                                             {"11", "11", "01", "01", "00", "00"},
                                             {"11", "11", "01", "01", "01", "00"},
                                             {"111", "111", "011", "001", "001", "001"},
                                             {"111", "111", "011", "001", "001", "001"}};
// Defaults of TQVToShirushi1 to TQVToShirushi18, in that order.
constexpr int kTqvMarkDefaults[18] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4};

// Maps a program bet-type number to its row in kRuleBetTypes and kRuleDefaults: 4 gives 2, and a
// number not listed gives -1.
int RuleIndex(int bet_type) {
  for (int i = 0; i < 7; ++i) {
    if (kRuleBetTypes[i].bet_type == bet_type)
      return i;
  }
  return -1;
}

// Every setting is listed once, in VisitSettings; these visitors give it its default, read it and
// write it.
struct DefaultsVisitor {
  // One template covers every member type, so the defaults pass needs no per-type overloads.
  template <class T, class D>
  void operator()(const char*, const std::string&, T& member, const D& fallback) {
    member = fallback;
  }
};

// Only keys present in ini change a member; a missing or unparsable value leaves the default or
// current value in place, which SetValueText relies on to update a single key.
struct LoadVisitor {
  const IniFile& ini;

  void operator()(const char* section, const std::string& key, bool& member, bool) {
    // Any nonzero integer reads as true; text that is not an integer leaves the member unchanged.
    if (auto value = Read(section, key))
      member = *value != 0;
  }
  void operator()(const char* section, const std::string& key, int& member, int) {
    if (auto value = Read(section, key))
      member = *value;
  }
  void operator()(const char* section, const std::string& key, int16_t& member, int16_t) {
    auto value = Read(section, key);
    // Out-of-range numbers are ignored, not truncated: 40000 keeps the previous width.
    if (value && *value >= INT16_MIN && *value <= INT16_MAX)
      member = static_cast<int16_t>(*value);
  }
  // Strings are taken as stored, including empty ones, so an empty value in the file overrides a
  // non-empty default.
  void operator()(const char* section, const std::string& key, std::string& member, const std::string&) {
    if (auto value = ini.Get(section, key))
      member = *value;
  }
  void operator()(const char* section, const std::string& key, DateTime& member, const DateTime&) {
    auto text = ini.Get(section, key);
    if (!text)
      return;
    // A timestamp that ParseDateTimeText rejects keeps the default date.
    if (auto value = ParseDateTimeText(*text))
      member = *value;
  }

  // Shared by the numeric overloads: nullopt when the key is absent or ParseInteger fails.
  std::optional<int> Read(const char* section, const std::string& key) const {
    auto text = ini.Get(section, key);
    return text ? ParseInteger(*text) : std::nullopt;
  }
};

// There is no int16_t overload; int16_t members reach the int overload by promotion and are
// written as decimal text.
struct SaveVisitor {
  IniFile& ini;

  void operator()(const char* section, const std::string& key, bool member, bool) {
    // Booleans are stored as 1 and 0, which LoadVisitor reads back through its nonzero test.
    ini.Set(section, key, member ? "1" : "0");
  }
  void operator()(const char* section, const std::string& key, int member, int) {
    ini.Set(section, key, std::to_string(member));
  }
  void operator()(const char* section, const std::string& key, const std::string& member,
                  const std::string&) {
    ini.Set(section, key, member);
  }
  void operator()(const char* section, const std::string& key, const DateTime& member, const DateTime&) {
    ini.Set(section, key, FormatDateTimeText(member));
  }
};

// Settings files are written one at a time, apart from the lock of the values.
std::mutex& SettingsFileMutex() {
  // A function-local static, constructed on first use and shared by every TConfig.
  static std::mutex mutex;
  return mutex;
}

std::string Numbered(const char* stem, size_t index) {
  // Keys are numbered from one: index 0 of WakuColor gives WakuColor1.
  return stem + std::to_string(index + 1);
}

// Row 2, mark 1, position 0 gives KaimeRuleUmarenMaru1; single-position types get no digit, so row
// 0, mark 0 gives KaimeRuleTanshoNijumaru.
std::string KaimeRuleKey(size_t bet_type, size_t mark, int position) {
  std::string key = std::string("KaimeRule") + kRuleBetTypes[bet_type].word + kMarkWords[mark];
  if (kRuleBetTypes[bet_type].positions > 1)
    key += std::to_string(position + 1);
  return key;
}

}  // namespace

// Members hold their defaults before any file is read, so a TConfig is usable without
// LoadSettings.
TConfig::TConfig(std::string program_folder, Services services)
    : program_folder_(std::move(program_folder)), services_(services), created_(services.clock.Now()) {
  DefaultsVisitor defaults;
  VisitSettings(defaults, services_.clock.Now());
}

// Each call passes section, key, member and default to the visitor, so a setting added here gets
// its default, loading and saving together. now only feeds the timestamp and date defaults.
template <class Visitor>
void TConfig::VisitSettings(Visitor& v, const DateTime& now) {
  // Read-time timestamps default to seven days before now, as text; the account-panel dates
  // default to the date part of yesterday.
  const std::string week_ago = FormatTimestamp(AddDays(now, -7));
  const DateTime yesterday = DateOnly(AddDays(now, -1));
  auto s = [](const char* key) { return std::string(key); };

  const char* section = "System";
  v(section, s("LogOutput"), LogOutput, true);
  v(section, s("AutoDelete"), AutoDelete, true);
  v(section, s("LogHozonKikan"), LogHozonKikan, 7);
  v(section, s("SokuhoDataHozonKikan"), SokuhoDataHozonKikan, 14);
  v(section, s("SetupKubunJRA"), SetupKubunJRA, 0);
  v(section, s("SetupKubunNAR"), SetupKubunNAR, 0);

  v("Database", s("CommitKensuJV"), CommitKensuJV, int16_t{500});

  section = "CurrentInformation";
  // Each pair binds a key to its member, so the eleven read-time timestamps share one default.
  for (auto [key, member] : {std::pair{"TOKU", &TOKU},
                             {"RACE", &RACE},
                             {"DIFF", &DIFF},
                             {"BLOD", &BLOD},
                             {"SLOP", &SLOP},
                             {"YSCH", &YSCH},
                             {"TCOV", &TCOV},
                             {"RCOV", &RCOV},
                             {"RACENV", &RACENV},
                             {"DIFFNV", &DIFFNV},
                             {"YSCHNV", &YSCHNV}}) {
    v(section, s(key), *member, week_ago);
  }
  v(section, s("NotGetOddsJV"), NotGetOddsJV, true);
  v(section, s("NotGetOddsNV"), NotGetOddsNV, true);
  for (auto [key, member] : {std::pair{"UMImportFlg", &UMImportFlg},
                             {"RAImportFlg", &RAImportFlg},
                             {"SEImportFlg", &SEImportFlg},
                             {"SDImportFlg", &SDImportFlg},
                             {"HRImportFlg", &HRImportFlg}}) {
    v(section, s(key), *member, false);
  }
  v(section, s("FormMainTop"), FormMainTop, 0);
  v(section, s("FormMainLeft"), FormMainLeft, 0);
  v(section, s("FormMainHeight"), FormMainHeight, 740);
  v(section, s("FormMainWidth"), FormMainWidth, 824);
  v(section, s("FormMainMaximize"), FormMainMaximize, true);
  v(section, s("ChildFormMaximize"), ChildFormMaximize, false);
  v(section, s("FormRaceBrowseHeight"), FormRaceBrowseHeight, 0);
  v(section, s("FormRaceBrowseWidth"), FormRaceBrowseWidth, 0);
  v(section, s("FormDenmaHeight"), FormDenmaHeight, 0);
  v(section, s("FormDenmaWidth"), FormDenmaWidth, 0);
  v(section, s("FormShushiKanriHeight"), FormShushiKanriHeight, 0);
  v(section, s("FormShushiKanriWidth"), FormShushiKanriWidth, 0);
  v(section, s("DenmaCommentCellWidth"), DenmaCommentCellWidth, 200);
  v(section, s("DenmaCommentCellHeight"), DenmaCommentCellHeight, 42);

  section = "CustomSetting";
  constexpr int kWakuColors[8] = {16777215, 0, 255, 16711680, 65535, 39168, 39423, 16711935};
  constexpr bool kWakuWhite[8] = {false, true, true, true, false, true, false, true};
  // Eight entries each: WakuColor1-8 and WakuFontWhite1-8 take the same positions in the two
  // default tables.
  for (size_t i = 0; i < 8; ++i)
    v(section, Numbered("WakuColor", i), WakuColor[i], kWakuColors[i]);
  for (size_t i = 0; i < 8; ++i)
    v(section, Numbered("WakuFontWhite", i), WakuFontWhite[i], kWakuWhite[i]);
  v(section, s("DisplayOddsKubun"), DisplayOddsKubun, 0);
  v(section, s("TotalHyosuTansyo"), TotalHyosuTansyo, 50);
  v(section, s("TotalHyosuUmaren"), TotalHyosuUmaren, 170);
  v(section, s("TotalHyosuUmatan"), TotalHyosuUmatan, 250);
  v(section, s("TotalHyosuSanrenpuku"), TotalHyosuSanrenpuku, 400);
  v(section, s("TotalHyosuSanrentan"), TotalHyosuSanrentan, 1600);
  v(section, s("MainToolBarVisible"), MainToolBarVisible, true);
  v(section, s("RaceBrowseDispArea"), RaceBrowseDispArea, s("中央・地方"));
  v(section, s("SortRaceBrowseIndex"), SortRaceBrowseIndex, 0);
  v(section, s("DenmaColBameiWidth"), DenmaColBameiWidth, 144);
  v(section, s("DenmaKakeshiki"), DenmaKakeshiki, s("３連単"));
  v(section, s("DenmaHoshiki"), DenmaHoshiki, s(""));
  v(section, s("DenmaGetBataijuOdds"), DenmaGetBataijuOdds, false);
  constexpr int kOddsColors[4] = {16711680, 0, 16711935, 255};
  for (size_t i = 0; i < 4; ++i)
    v(section, Numbered("DenmaKyochoColorOdds", i), DenmaKyochoColorOdds[i], kOddsColors[i]);
  v(section, s("DenmaKyochoBorderOdds1"), DenmaKyochoBorderOdds1, 2);
  v(section, s("DenmaKyochoBorderOdds2_1"), DenmaKyochoBorderOdds2_1, 2);
  v(section, s("DenmaKyochoBorderOdds2_2"), DenmaKyochoBorderOdds2_2, 10);
  v(section, s("DenmaKyochoBorderOdds3_1"), DenmaKyochoBorderOdds3_1, 10);
  v(section, s("DenmaKyochoBorderOdds3_2"), DenmaKyochoBorderOdds3_2, 100);
  v(section, s("DenmaKyochoBorderOdds4"), DenmaKyochoBorderOdds4, 100);
  v(section, s("DenmaKyochoColorBataijyu1"), DenmaKyochoColorBataijyu1, 255);
  v(section, s("DenmaKyochoColorBataijyu2"), DenmaKyochoColorBataijyu2, 255);
  v(section, s("DenmaKyochoBorderBataijyu1"), DenmaKyochoBorderBataijyu1, 10);
  v(section, s("DenmaKyochoBorderBataijyu2"), DenmaKyochoBorderBataijyu2, 10);
  v(section, s("DenmaFukushoTekiyo"), DenmaFukushoTekiyo, 0);
  v(section, s("DenmaWideTekiyo"), DenmaWideTekiyo, 0);
  v(section, s("PlaceholderRegistrations"), PlaceholderRegistrations,
    s("2005291001,2008291001,2009291001,2010291001,2010291002,2010291003,2010291004,2010291005,"
      "2011291001,2011291002,2012291001"));
  v(section, s("ShushiKanriRaceHeight"), ShushiKanriRaceHeight, 168);
  v(section, s("KakoRaceShowYY"), KakoRaceShowYY, s(""));
  v(section, s("KakoRaceShowMM"), KakoRaceShowMM, s(""));
  v(section, s("KakoRaceShowDD"), KakoRaceShowDD, s(""));
  // Unlike the timestamps above, LatestDate defaults to one month before created_, not before now,
  // so later reloads do not move it.
  v(section, s("LatestDate"), LatestDate, FormatTimestamp(AddMonths(created_, -1)));

  // Visits 84 rule keys: six marks times the positions of the seven types (1+1+2+2+2+3+3).
  for (size_t b = 0; b < 7; ++b) {
    for (size_t m = 0; m < 6; ++m) {
      for (int p = 0; p < kRuleBetTypes[b].positions; ++p) {
        // Each default digit is one position: "011" leaves position 1 off and turns positions 2
        // and 3 on.
        v(section, KaimeRuleKey(b, m, p), kaime_rule_[b][m][static_cast<size_t>(p)],
          kRuleDefaults[b][m][p] == '1');
      }
    }
  }

  for (size_t i = 0; i < 18; ++i)
    v(section, Numbered("TQVToShirushi", i), TQVToShirushi[i], kTqvMarkDefaults[i]);
  v(section, s("TQVUseAlways"), TQVUseAlways, false);
  v(section, s("TQVDispShisusaCheck"), TQVDispShisusaCheck, false);
  v(section, s("TQVDispShisusaNum"), TQVDispShisusaNum, s("5"));

  v(section, s("NaviHaibunType"), NaviHaibunType, 2);
  v(section, s("NaviHaibunTanka"), NaviHaibunTanka, 100);
  v(section, s("NaviHaibunTotalKingaku"), NaviHaibunTotalKingaku, 10000);
  v(section, s("NaviJokenOdds"), NaviJokenOdds, s(""));
  v(section, s("NaviJokenOdds2"), NaviJokenOdds2, s(""));
  v(section, s("NaviJokenOddsRange"), NaviJokenOddsRange, false);
  v(section, s("NaviDefaultHaibunTekiyo"), NaviDefaultHaibunTekiyo, false);
  v(section, s("NaviDefaultHaibunType"), NaviDefaultHaibunType, 0);
  v(section, s("NaviDefaultHaibunTanka"), NaviDefaultHaibunTanka, 0);
  v(section, s("NaviDefaultHaibunTotalKingaku"), NaviDefaultHaibunTotalKingaku, 0);
  v(section, s("NaviHaibunTekichuRitsuKubun"), NaviHaibunTekichuRitsuKubun, 2);
  v(section, s("NagashiMatome"), NagashiMatome, true);
  v(section, s("NaviNumber1"), NaviNumber1, s(""));
  v(section, s("NaviNumber2"), NaviNumber2, s(""));
  v(section, s("NaviJokenNumberRange"), NaviJokenNumberRange, false);

  section = "Value";
  v(section, s("ValueWinSource"), ValueWinSource, 0);
  v(section, s("ValueLambda2"), ValueLambda2, 81);
  v(section, s("ValueLambda3"), ValueLambda3, 65);
  v(section, s("ValueIndexTemperature"), ValueIndexTemperature, 10);
  constexpr int kMarkWeights[7] = {1, 12, 7, 5, 3, 2, 2};
  // Slot 0 is the no-mark weight; slots 1-6 take kMarkWords[i-1], so slot 1 is
  // ValueMarkWeightNijumaru.
  v(section, s("ValueMarkWeightNone"), ValueMarkWeight[0], kMarkWeights[0]);
  for (size_t i = 1; i < 7; ++i)
    v(section, std::string("ValueMarkWeight") + kMarkWords[i - 1], ValueMarkWeight[i], kMarkWeights[i]);
  v(section, s("ValueColumns"), ValueColumns, false);
  v(section, s("ValueMarkEv"), ValueMarkEv, 100);
  v(section, s("ValueAfterStake"), ValueAfterStake, false);
  v(section, s("ValueJokenEv"), ValueJokenEv, s(""));

  section = "Staking";
  v(section, s("StakeBankroll"), StakeBankroll, 100000);
  v(section, s("StakeKellyFraction"), StakeKellyFraction, 25);
  v(section, s("StakeRowCap"), StakeRowCap, 10000);
  v(section, s("StakeRaceCap"), StakeRaceCap, 30000);
  v(section, s("StakeKellyBankrollFromBalance"), StakeKellyBankrollFromBalance, false);
  v(section, s("StakeMode"), StakeMode, 0);
  v(section, s("StakeTarget"), StakeTarget, 1000);
  v(section, s("StakeMinimum"), StakeMinimum, 100);

  section = "Safety";
  v(section, s("SafetyConfirm"), SafetyConfirm, true);
  v(section, s("SafetyRaceCap"), SafetyRaceCap, 30000);
  v(section, s("SafetyDayCap"), SafetyDayCap, 100000);
  v(section, s("SafetyStopLoss"), SafetyStopLoss, 50000);
  v(section, s("SafetyDuplicateMinutes"), SafetyDuplicateMinutes, 10);
  v(section, s("SafetyPurchaseLimit"), SafetyPurchaseLimit, true);

  section = "OddsHistory";
  v(section, s("OddsRefreshMinutes"), OddsRefreshMinutes, 0);
  v(section, s("OddsRefreshWithin"), OddsRefreshWithin, 30);
  v(section, s("OddsDriftPercent"), OddsDriftPercent, 10);
  v(section, s("OddsDriftBase"), OddsDriftBase, 0);

  section = "ColWidths";
  for (auto [key, member, fallback] :
       {std::tuple{"ColShushiKanriDetailUkeNo", &ColShushiKanriDetailUkeNo, 56},
        {"ColShushiKanriDetailTime", &ColShushiKanriDetailTime, 56},
        {"ColShushiKanriDetailJomei", &ColShushiKanriDetailJomei, 56},
        {"ColShushiKanriDetailRaceNo", &ColShushiKanriDetailRaceNo, 40},
        {"ColShushiKanriDetailKaime", &ColShushiKanriDetailKaime, 178},
        {"ColShushiKanriDetailTensu", &ColShushiKanriDetailTensu, 56},
        {"ColShushiKanriDetailTanka", &ColShushiKanriDetailTanka, 56},
        {"ColShushiKanriDetailKonyuKingaku", &ColShushiKanriDetailKonyuKingaku, 82},
        {"ColShushiKanriDetailTekichu", &ColShushiKanriDetailTekichu, 56},
        {"ColShushiKanriDetailHaraimodoshiKingaku", &ColShushiKanriDetailHaraimodoshiKingaku, 82},
        {"ColShushiKanriDetailHenkanKingaku", &ColShushiKanriDetailHenkanKingaku, 82},
        {"ColShushiKanriDetailBetShushi", &ColShushiKanriDetailBetShushi, 85}}) {
    // The tuple deduces int defaults, which are narrowed to match the int16_t width members that
    // the range-checked loader reads.
    v(section, s(key), *member, static_cast<int16_t>(fallback));
  }

  section = "Ipat";
  v(section, s("AutoZandakaKanri"), AutoZandakaKanri, true);
  v(section, s("IpatLatestKaishiKingaku"), IpatLatestKaishiKingaku, 0);
  v(section, s("IpatLatestKonyuKingaku"), IpatLatestKonyuKingaku, 0);
  v(section, s("IpatLatestHaraimodoshiKingaku"), IpatLatestHaraimodoshiKingaku, 0);
  v(section, s("IpatLatestGendogaku"), IpatLatestGendogaku, 0);
  v(section, s("IpatLatestKonyuKanouKensu"), IpatLatestKonyuKanouKensu, 0);
  v(section, s("IpatLatestUpdateTime"), IpatLatestUpdateTime, s(""));
  v(section, s("IpatLatestKanriDate"), IpatLatestKanriDate, yesterday);

  section = "NAR";
  v(section, s("NARLatestKaishiKingaku"), NARLatestKaishiKingaku, 0);
  v(section, s("NARLatestKonyuKingaku"), NARLatestKonyuKingaku, 0);
  v(section, s("NARLatestHaraimodoshiKingaku"), NARLatestHaraimodoshiKingaku, 0);
  v(section, s("NARLatestGendogaku"), NARLatestGendogaku, 0);
  v(section, s("NARLatestKonyuKanouKensu"), NARLatestKonyuKanouKensu, 0);
  v(section, s("NARLatestUpdateTime"), NARLatestUpdateTime, s(""));
  v(section, s("NARLatestKanriDate"), NARLatestKanriDate, yesterday);

  section = "Platform";
  v(section, s("CentralFeedFolder"), CentralFeedFolder, s(""));
  v(section, s("LocalFeedFolder"), LocalFeedFolder, s(""));
  v(section, s("CentralLinkVersion"), CentralLinkVersion, s("0480"));
  v(section, s("LocalLinkVersion"), LocalLinkVersion, s("0203"));
  v(section, s("SandboxFolder"), SandboxFolder, s("Sandbox"));
  v(section, s("MeetingListURL"), MeetingListURL, s(""));
  v(section, s("AddressListURL"), AddressListURL, s(""));
  v(section, s("DefaultIndexBaseURL"), DefaultIndexBaseURL, s(""));
  v(section, s("WebConnectTimeout"), WebConnectTimeout, 10);
  v(section, s("WebStallTimeout"), WebStallTimeout, 30);
  v(section, s("CentralSid"), CentralSid, s(""));
  v(section, s("LocalSid"), LocalSid, s(""));
  v(section, s("InstallerURL"), InstallerURL, s(""));
  v(section, s("HelpURL1"), HelpURL1, s(""));
  v(section, s("HelpURL2"), HelpURL2, s(""));
}

std::string TConfig::SettingsPathIn(const std::string& program_folder) {
  return JoinPath(program_folder, kSettingsFileName);
}

// Empty and absolute (leading '/') folders pass through unchanged; "Data" becomes the program
// folder joined with Data.
std::string TConfig::ResolveFolder(const std::string& folder) const {
  if (folder.empty() || folder.front() == '/')
    return folder;
  return JoinPath(program_folder_, folder);
}

// Every member is reset to its default first, so a key missing from the file takes its default and
// unsaved changes in memory are lost. If the file is absent, ini_ keeps the image it already held.
void TConfig::LoadSettings() {
  const DateTime now = services_.clock.Now();
  bool unreadable = false;
  {
    const std::lock_guard lock(lock_.mutex);
    // Defaults first: timestamps default to the moment of loading.
    DefaultsVisitor defaults;
    VisitSettings(defaults, now);
    const std::string path = SettingsPath();
    if (services_.fs.Exists(path)) {
      std::string bytes;
      if (ReadWholeFile(services_.fs, path, bytes)) {
        unreadable = true;
      } else {
        // ini_ is replaced only after a successful read, and keys unknown to VisitSettings stay in
        // it and are written back by SaveSettings.
        ini_ = IniFile::ParseCp932(bytes);
        LoadVisitor load{ini_};
        VisitSettings(load, now);
      }
    }
    // Runs under the lock already held here, since the Locked variant takes none itself.
    ReloadIpatAccountsLocked();
  }
  // The dialog is shown only after the lock is released, so other threads can keep reading values
  // while it is open.
  if (unreadable)
    services_.dialogs.Show(DialogKind::kError, kReadError, DialogButtons::kOk);
}

// Lock order is file mutex, then lock_.mutex; a caller still holding lock_.mutex would deadlock
// here, which is why the balance methods unlock before saving.
bool TConfig::SaveSettings() {
  services_.dialogs.SetBusyCursor(true);
  std::error_code ec;
  {
    // The file is written under a lock of its own: a thread that only reads or sets a value (a window
    // painting its colours) never waits for the disk.
    const std::lock_guard writing(SettingsFileMutex());
    std::string bytes;
    {
      const std::lock_guard lock(lock_.mutex);
      SaveVisitor save{ini_};
      VisitSettings(save, services_.clock.Now());
      // Serialising inside the inner lock gives a consistent snapshot, and the disk work below
      // holds only the file mutex.
      bytes = ini_.SerializeCp932();
    }
    // The program folder is created before writing; if that fails, the write is skipped and the
    // same error is reported.
    ec = services_.fs.CreateDirectories(program_folder_);
    if (!ec)
      ec = WriteFileIfChanged(services_.fs, SettingsPath(), bytes);
  }
  services_.dialogs.SetBusyCursor(false);
  // Returns false after showing the write error; the values in memory stay as they were set.
  if (ec) {
    services_.dialogs.Show(DialogKind::kError, kWriteError, DialogButtons::kOk);
    return false;
  }
  return true;
}

// Answers from a copy of the image with the in-memory values saved into it, so a value set but not
// yet saved reads current and ini_ is untouched. Keys that VisitSettings does not list come from
// the file image.
std::optional<std::string> TConfig::ValueText(std::string_view section, std::string_view key) {
  const std::lock_guard lock(lock_.mutex);
  IniFile current = ini_;
  SaveVisitor save{current};
  VisitSettings(save, services_.clock.Now());
  return current.Get(section, key);
}

// The image keeps the text even for keys VisitSettings does not list. For a listed key, a value
// the loader rejects (a non-integer for a number) changes the image but not the member.
void TConfig::SetValueText(std::string_view section, std::string_view key, std::string_view value) {
  const std::lock_guard lock(lock_.mutex);
  ini_.Set(section, key, value);
  // Only this key is read: every other setting keeps what it holds in memory, which may be newer than
  // the file image.
  IniFile one;
  one.Set(section, key, value);
  LoadVisitor load{one};
  VisitSettings(load, services_.clock.Now());
}

void TConfig::ReloadIpatAccounts() {
  const std::lock_guard lock(lock_.mutex);
  ReloadIpatAccountsLocked();
}

// The caller must hold lock_.mutex. All slots and the current account are cleared first, so a
// missing store or an unreadable entry leaves them empty.
void TConfig::ReloadIpatAccountsLocked() {
  current_ipat_slot = 0;
  current_ipat_account = IpatAccount{};
  for (auto& slot : ipat_slots)
    slot = IpatAccount{};
  if (services_.user_values == nullptr)
    return;
  for (size_t i = 0; i < ipat_slots.size(); ++i) {
    // Slots are read as IPATCODE1, IPATCODE2 and so on, up to the size of ipat_slots.
    auto stored = services_.user_values->Read(Numbered("IPATCODE", i));
    if (!stored)
      continue;
    std::optional<std::string> text;
    if (services_.protector != nullptr)
      text = services_.protector->Unprotect(*stored);
    if (!text)
      text = *stored;  // a value stored before protection is still accepted
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
      size_t comma = text->find(',', start);
      // Splits on every comma and keeps empty fields: "a,,b" gives three items, and a trailing
      // comma gives an empty last item.
      items.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos)
        break;
      start = comma + 1;
    }
    // An entry with fewer than six fields leaves its slot empty; fields past the sixth are
    // ignored.
    if (items.size() < 6)
      continue;
    ipat_slots[i] = IpatAccount{items[1], items[2], items[3], items[4], items[5]};
    // A leading "1" marks the current account. The slot number is one-based, and if several
    // entries are marked, the last one wins.
    if (items[0] == "1") {
      current_ipat_slot = static_cast<int>(i) + 1;
      current_ipat_account = ipat_slots[i];
    }
  }
}

namespace {

// Maps a central kind name to its timestamp member; an unknown name gives nullptr, so the getter
// leaves its output unchanged and the setter does nothing.
std::string* CentralTimestamp(TConfig& c, std::string_view kind) {
  for (auto [name, member] : {std::pair{"TOKU", &c.TOKU},
                              {"RACE", &c.RACE},
                              {"DIFF", &c.DIFF},
                              {"BLOD", &c.BLOD},
                              {"SLOP", &c.SLOP},
                              {"YSCH", &c.YSCH},
                              {"TCOV", &c.TCOV},
                              {"RCOV", &c.RCOV}}) {
    if (kind == name)
      return member;
  }
  return nullptr;
}

// Only RACE, DIFF and YSCH have local timestamps; every other name gives nullptr.
std::string* LocalTimestamp(TConfig& c, std::string_view kind) {
  for (auto [name, member] : {std::pair{"RACE", &c.RACENV}, {"DIFF", &c.DIFFNV}, {"YSCH", &c.YSCHNV}}) {
    if (kind == name)
      return member;
  }
  return nullptr;
}

}  // namespace

void TConfig::GetLastReadTime(std::string_view kind, std::string& timestamp) const {
  const std::lock_guard lock(lock_.mutex);
  // const_cast lets the getter share the lookup; the member is only read.
  if (const std::string* value = CentralTimestamp(const_cast<TConfig&>(*this), kind))
    timestamp = *value;
}

void TConfig::SetLastReadTime(std::string_view kind, std::string_view timestamp) {
  const std::lock_guard lock(lock_.mutex);
  if (std::string* value = CentralTimestamp(*this, kind))
    *value = timestamp;
}

void TConfig::GetLastReadTimeNV(std::string_view kind, std::string& timestamp) const {
  const std::lock_guard lock(lock_.mutex);
  if (const std::string* value = LocalTimestamp(const_cast<TConfig&>(*this), kind))
    timestamp = *value;
}

void TConfig::SetLastReadTimeNV(std::string_view kind, std::string_view timestamp) {
  const std::lock_guard lock(lock_.mutex);
  if (std::string* value = LocalTimestamp(*this, kind))
    *value = timestamp;
}

namespace {

// The keys of one account panel ("Ipat" or "NAR").
struct BalancePanel {
  int& starting_balance;
  int& purchases;
  int& payouts;
  int& limit;
  int& purchasable_count;
  std::string& update_time;
  DateTime& day;
};

// Amounts are 32-bit yen; sums that leave that range stop at its ends rather than wrap.
int ClampedSum(int64_t sum) {
  return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The starting balance is derived, not passed in: purchases 3000, limit 7000 and payouts 1000 give
// 9000.
void RecordBalance(const BalancePanel& panel, int purchases, int payouts, int limit, int purchasable_count,
                   const DateTime& now, const DateTime& day) {
  panel.purchases = purchases;
  panel.payouts = payouts;
  panel.limit = limit;
  panel.purchasable_count = purchasable_count;
  panel.starting_balance = ClampedSum(int64_t{purchases} + limit - payouts);
  panel.update_time = FormatMonthDayTime(now);
  panel.day = day;
}

}  // namespace

void TConfig::RecordIpatBalance(int purchases, int payouts, int limit, int purchasable_count) {
  // The clock is read before locking. The Ipat day is RacingDay(now), while the NAR panel below
  // uses the calendar date.
  const DateTime now = services_.clock.Now();
  std::unique_lock lock(lock_.mutex);
  RecordBalance({IpatLatestKaishiKingaku, IpatLatestKonyuKingaku, IpatLatestHaraimodoshiKingaku,
                 IpatLatestGendogaku, IpatLatestKonyuKanouKensu, IpatLatestUpdateTime, IpatLatestKanriDate},
                purchases, payouts, limit, purchasable_count, now, RacingDay(now));
  // Must unlock before SaveSettings, which takes lock_.mutex again; std::mutex is not recursive.
  lock.unlock();
  SaveSettings();
}

void TConfig::RecordNarBalance(int purchases, int payouts, int limit, int purchasable_count) {
  const DateTime now = services_.clock.Now();
  std::unique_lock lock(lock_.mutex);
  RecordBalance({NARLatestKaishiKingaku, NARLatestKonyuKingaku, NARLatestHaraimodoshiKingaku,
                 NARLatestGendogaku, NARLatestKonyuKanouKensu, NARLatestUpdateTime, NARLatestKanriDate},
                purchases, payouts, limit, purchasable_count, now, DateOnly(now));
  lock.unlock();
  SaveSettings();
}

void TConfig::AddNarPurchase(int purchase, int limit, int purchasable_count) {
  const DateTime now = services_.clock.Now();
  const DateTime today = DateOnly(now);
  std::unique_lock lock(lock_.mutex);
  // A purchase on a new calendar day restarts the day's total; otherwise it is added, clamped to
  // 32 bits.
  if (today != DateOnly(NARLatestKanriDate)) {
    NARLatestKonyuKingaku = purchase;
  } else {
    NARLatestKonyuKingaku = ClampedSum(int64_t{NARLatestKonyuKingaku} + purchase);
  }
  NARLatestGendogaku = limit;
  // Payouts are derived from the balance identity: limit 8000 plus purchases 3000 minus a starting
  // balance of 10000 gives 1000.
  NARLatestHaraimodoshiKingaku = ClampedSum(int64_t{limit} + NARLatestKonyuKingaku - NARLatestKaishiKingaku);
  NARLatestKonyuKanouKensu = purchasable_count;
  NARLatestUpdateTime = FormatMonthDayTime(now);
  NARLatestKanriDate = today;
  lock.unlock();
  SaveSettings();
}

// Bands are tried in order and the first match wins. With the defaults (below 2; 2-10; 10-100; 100
// and up), 1.5 gives entry 0, 5 entry 1, 50 entry 2 and 150 entry 3. Borders that leave gaps
// return 0 for values inside them.
int TConfig::OddsEmphasisColor(double x) const {
  if (x < DenmaKyochoBorderOdds1)
    return DenmaKyochoColorOdds[0];
  if (x >= DenmaKyochoBorderOdds2_1 && x < DenmaKyochoBorderOdds2_2)
    return DenmaKyochoColorOdds[1];
  if (x >= DenmaKyochoBorderOdds3_1 && x < DenmaKyochoBorderOdds3_2)
    return DenmaKyochoColorOdds[2];
  if (x >= DenmaKyochoBorderOdds4)
    return DenmaKyochoColorOdds[3];
  return 0;
}

int TConfig::WeightChangeColor(int weight, std::string_view change_text) const {
  // Weights 0 and 4095 get no colour, as does change text that is not an integer.
  if (weight == 0 || weight == 4095)
    return 0;
  auto change = ParseInteger(change_text);
  if (!change)
    return 0;
  // With both borders at 10, a change of +12 gives colour 1, -10 gives colour 2 and +9 gives none.
  if (*change >= DenmaKyochoBorderBataijyu1)
    return DenmaKyochoColorBataijyu1;
  if (*change <= -DenmaKyochoBorderBataijyu2)
    return DenmaKyochoColorBataijyu2;
  return 0;
}

// Same nested order as VisitSettings, 84 keys in all.
std::vector<std::string> TConfig::KaimeRuleKeys() {
  std::vector<std::string> keys;
  for (size_t b = 0; b < 7; ++b) {
    for (size_t m = 0; m < 6; ++m) {
      for (int p = 0; p < kRuleBetTypes[b].positions; ++p)
        keys.push_back(KaimeRuleKey(b, m, p));
    }
  }
  return keys;
}

bool TConfig::KaimeRule(int bet_type, Mark mark, int position) const {
  const std::lock_guard lock(lock_.mutex);
  int index = RuleIndex(bet_type);
  if (index < 0)
    return false;
  const RuleBetType& type = kRuleBetTypes[index];
  // An out-of-range position reads position 1 instead of failing; an unknown bet type reads false.
  if (position < 1 || position > type.positions)
    position = 1;
  return kaime_rule_[static_cast<size_t>(index)][static_cast<size_t>(mark)]
                    [static_cast<size_t>(position - 1)];
}

void TConfig::SetKaimeRule(int bet_type, Mark mark, int position, bool value) {
  const std::lock_guard lock(lock_.mutex);
  int index = RuleIndex(bet_type);
  // Unlike KaimeRule, an invalid bet type or position is ignored rather than mapped to position 1.
  if (index < 0 || position < 1 || position > kRuleBetTypes[index].positions)
    return;
  kaime_rule_[static_cast<size_t>(index)][static_cast<size_t>(mark)][static_cast<size_t>(position - 1)] =
      value;
}

}  // namespace turfline
