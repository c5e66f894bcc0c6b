#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/FileSystem.h"
#include "foundation/IniFile.h"
#include "foundation/UserDialogs.h"
#include "foundation/UserStore.h"

// TConfig: the one settings object. It reads Turfline.ini (Shift-JIS) from the program folder, keeps
// every value in memory for the other rooms, and writes the whole file back atomically. Keys the
// program does not know survive a save. Members carry the key names of the file; texts are UTF-8.
// The operations (load, save, the keys by name, timestamps, balances, bet rules) may be called from a
// job's thread and the window thread at once; the members themselves are read and written by the window
// thread while no job runs, or through these operations. Boxes and the busy cursor are shown without
// holding the settings, so the window thread never waits for a job that waits for it.
namespace turfline {

// One IPAT account slot.
struct IpatAccount {
  std::string name;
  std::string inet_id;
  std::string subscriber_number;
  std::string pin;
  std::string pars_number;

  friend bool operator==(const IpatAccount&, const IpatAccount&) = default;
};

// Marks of the bet rules, in key order.
enum class Mark { kNijumaru, kMaru, kKurosankaku, kSankaku, kBatsu, kChu };

class TConfig {
 public:
  struct Services {
    IFileSystem& fs;
    const IClock& clock;
    IUserDialogs& dialogs;
    IUserValueStore* user_values = nullptr;  // absent: no IPAT accounts
    ITextProtector* protector = nullptr;
  };

  // program_folder: the folder that holds Turfline.ini. Every value starts at its default.
  TConfig(std::string program_folder, Services services);

  // Reads the file; a value that is missing or unreadable keeps its default. Then reads the IPAT
  // account slots. Shows "SYSTEM-ERROR\r\n設定ファイル読込エラー" when the file cannot be read.
  void LoadSettings();
  // Writes every key and flushes. Shows "SYSTEM-ERROR\r\n設定ファイル書込エラー" on failure.
  bool SaveSettings();

  // A key by its section and name, as the file holds it: ValueText gives the current value as it would
  // be written; SetValueText changes that one key as if the file had held `value` when it was read (an
  // unreadable value keeps the current one; a key the program does not know is kept as given) and
  // leaves every other setting as it is in memory.
  std::optional<std::string> ValueText(std::string_view section, std::string_view key);
  void SetValueText(std::string_view section, std::string_view key, std::string_view value);

  // Last-read timestamps of the central kinds TOKU RACE DIFF BLOD SLOP YSCH TCOV RCOV; another kind
  // leaves `timestamp` unchanged (Get) or is ignored (Set).
  void GetLastReadTime(std::string_view kind, std::string& timestamp) const;
  void SetLastReadTime(std::string_view kind, std::string_view timestamp);
  // The same for the local kinds RACE DIFF YSCH.
  void GetLastReadTimeNV(std::string_view kind, std::string& timestamp) const;
  void SetLastReadTimeNV(std::string_view kind, std::string_view timestamp);

  // Reads the five IPAT account slots again (after the account dialog stored them).
  void ReloadIpatAccounts();

  void RecordIpatBalance(int purchases, int payouts, int limit, int purchasable_count);
  void RecordNarBalance(int purchases, int payouts, int limit, int purchasable_count);
  void AddNarPurchase(int purchase, int limit, int purchasable_count);

  // Colours (0x00BBGGRR) of the race card's odds and weight-change cells.
  int OddsEmphasisColor(double odds) const;
  int WeightChangeColor(int weight, std::string_view change_text) const;

  // Bet selection rule: bet type 1–8 except 3 (枠連 has no rule), position 1–3 (ignored for 単勝/複勝).
  bool KaimeRule(int bet_type, Mark mark, int position) const;
  void SetKaimeRule(int bet_type, Mark mark, int position, bool value);
  // The bet rule keys ("KaimeRuleUmarenMaru1", …) in file order: by bet type, mark, position.
  static std::vector<std::string> KaimeRuleKeys();

  const std::string& program_folder() const { return program_folder_; }
  std::string SettingsPath() const { return SettingsPathIn(program_folder_); }
  static std::string SettingsPathIn(const std::string& program_folder);

  // ---- System
  bool LogOutput;
  bool AutoDelete;
  int LogHozonKikan;
  int SokuhoDataHozonKikan;
  int SetupKubunJRA;
  int SetupKubunNAR;
  // ---- Database
  int16_t CommitKensuJV;
  // ---- CurrentInformation
  std::string TOKU, RACE, DIFF, BLOD, SLOP, YSCH, TCOV, RCOV;
  std::string RACENV, DIFFNV, YSCHNV;
  bool NotGetOddsJV;
  bool NotGetOddsNV;
  bool UMImportFlg, RAImportFlg, SEImportFlg, SDImportFlg, HRImportFlg;
  int FormMainTop, FormMainLeft, FormMainHeight, FormMainWidth;
  bool FormMainMaximize;
  bool ChildFormMaximize;
  int FormRaceBrowseHeight, FormRaceBrowseWidth;
  int FormDenmaHeight, FormDenmaWidth;
  int FormShushiKanriHeight, FormShushiKanriWidth;
  int DenmaCommentCellWidth, DenmaCommentCellHeight;
  // ---- CustomSetting: race card and lists
  std::array<int, 8> WakuColor;
  std::array<bool, 8> WakuFontWhite;
  int DisplayOddsKubun;
  int TotalHyosuTansyo, TotalHyosuUmaren, TotalHyosuUmatan, TotalHyosuSanrenpuku, TotalHyosuSanrentan;
  bool MainToolBarVisible;
  std::string RaceBrowseDispArea;
  int SortRaceBrowseIndex;
  int DenmaColBameiWidth;
  std::string DenmaKakeshiki;
  std::string DenmaHoshiki;  // the method last chosen with it; empty: the bet type's default
  bool DenmaGetBataijuOdds;
  std::array<int, 4> DenmaKyochoColorOdds;
  int DenmaKyochoBorderOdds1;
  int DenmaKyochoBorderOdds2_1, DenmaKyochoBorderOdds2_2;
  int DenmaKyochoBorderOdds3_1, DenmaKyochoBorderOdds3_2;
  int DenmaKyochoBorderOdds4;
  int DenmaKyochoColorBataijyu1, DenmaKyochoColorBataijyu2;
  int DenmaKyochoBorderBataijyu1, DenmaKyochoBorderBataijyu2;
  int DenmaFukushoTekiyo, DenmaWideTekiyo;
  // Registration numbers the data provider gives runners not yet named, comma-separated.
  std::string PlaceholderRegistrations;
  int ShushiKanriRaceHeight;
  std::string KakoRaceShowYY, KakoRaceShowMM, KakoRaceShowDD;
  std::string LatestDate;
  // ---- CustomSetting: index-value marks
  std::array<int, 18> TQVToShirushi;
  bool TQVUseAlways;
  bool TQVDispShisusaCheck;
  std::string TQVDispShisusaNum;
  // ---- CustomSetting: bet navigator
  int NaviHaibunType;
  int NaviHaibunTanka;
  int NaviHaibunTotalKingaku;
  std::string NaviJokenOdds, NaviJokenOdds2;
  bool NaviJokenOddsRange;
  bool NaviDefaultHaibunTekiyo;
  int NaviDefaultHaibunType;
  int NaviDefaultHaibunTanka, NaviDefaultHaibunTotalKingaku;
  int NaviHaibunTekichuRitsuKubun;
  bool NagashiMatome;
  std::string NaviNumber1, NaviNumber2;
  bool NaviJokenNumberRange;
  // ---- Value: the probability model of the value columns
  int ValueWinSource;                  // 0 win odds, 1 support shares, 2 index values, 3 marks
  int ValueLambda2;                    // discount exponent of second place, in hundredths
  int ValueLambda3;                    // of third place, in hundredths
  int ValueIndexTemperature;           // index points per factor e of the index values' softmax
  std::array<int, 7> ValueMarkWeight;  // win weight per mark: none, ◎, ○, ▲, △, ×, 注
  bool ValueColumns;                   // the navigator's and the card's value columns shown
  int ValueMarkEv;                     // rows at this expected value per 100 yen or more are marked
  bool ValueAfterStake;                // expected values at the odds after the plan's own stake
  std::string ValueJokenEv;            // the extraction's expected-value edit
  // ---- Staking: the Kelly plan
  int StakeBankroll;       // yen
  int StakeKellyFraction;  // percent of the full Kelly stake
  int StakeRowCap;         // yen per row
  int StakeRaceCap;        // yen per race
  // The account's last purchase limit as the Kelly bankroll instead of StakeBankroll.
  bool StakeKellyBankrollFromBalance;
  // The navigator's plan beside NaviHaibunType: 0 that type, 3 target profit, 4 Kelly.
  int StakeMode;
  int StakeTarget;   // yen of profit on every hit row
  int StakeMinimum;  // yen per bought row
  // ---- Safety: the checks every vote passes (0 switches an amount or a window off)
  bool SafetyConfirm;          // the confirmation before every vote in the window
  int SafetyRaceCap;           // yen per race and day
  int SafetyDayCap;            // yen per day over both racings
  int SafetyStopLoss;          // no votes once the day's judged result is below −this
  int SafetyDuplicateMinutes;  // the same tickets on the same race within this ask again
  bool SafetyPurchaseLimit;    // no more than the account's last purchase limit
  // ---- OddsHistory: the automatic odds refresh and the card's drift arrows
  int OddsRefreshMinutes;  // minutes between refresh rounds; 0: off
  int OddsRefreshWithin;   // a round fetches the races whose voting closes within these minutes
  int OddsDriftPercent;    // an arrow when the odds moved more than this
  int OddsDriftBase;       // 0 since the first snapshot, 1 over the last 10 minutes
  // ---- ColWidths (vote history detail columns)
  int16_t ColShushiKanriDetailUkeNo, ColShushiKanriDetailTime, ColShushiKanriDetailJomei,
      ColShushiKanriDetailRaceNo, ColShushiKanriDetailKaime, ColShushiKanriDetailTensu,
      ColShushiKanriDetailTanka, ColShushiKanriDetailKonyuKingaku, ColShushiKanriDetailTekichu,
      ColShushiKanriDetailHaraimodoshiKingaku, ColShushiKanriDetailHenkanKingaku,
      ColShushiKanriDetailBetShushi;
  // ---- Ipat
  bool AutoZandakaKanri;
  int IpatLatestKaishiKingaku, IpatLatestKonyuKingaku, IpatLatestHaraimodoshiKingaku, IpatLatestGendogaku,
      IpatLatestKonyuKanouKensu;
  std::string IpatLatestUpdateTime;
  DateTime IpatLatestKanriDate;
  // ---- NAR
  int NARLatestKaishiKingaku, NARLatestKonyuKingaku, NARLatestHaraimodoshiKingaku, NARLatestGendogaku,
      NARLatestKonyuKanouKensu;
  std::string NARLatestUpdateTime;
  DateTime NARLatestKanriDate;
  // ---- Platform (our own stand-ins for the outside components)
  std::string CentralFeedFolder, LocalFeedFolder;
  std::string CentralLinkVersion, LocalLinkVersion;
  std::string SandboxFolder;
  std::string MeetingListURL, AddressListURL, DefaultIndexBaseURL;
  int WebConnectTimeout;  // seconds until a web server must accept the connection
  int WebStallTimeout;    // seconds a web transfer may go without receiving a byte
  std::string CentralSid, LocalSid;
  std::string InstallerURL, HelpURL1, HelpURL2;

  // ---- In memory only
  bool central_link_present = false;
  bool local_link_present = false;
  bool local_betting_available = false;
  bool central_link_in_maintenance = false;
  std::array<IpatAccount, 5> ipat_slots;
  int current_ipat_slot = 0;  // 0 = no account in use
  IpatAccount current_ipat_account;

  // A folder setting resolved against the program folder (empty stays empty).
  std::string ResolveFolder(const std::string& folder) const;

 private:
  // Lists every key once with its member and default; now gives the time-based defaults.
  template <class Visitor>
  void VisitSettings(Visitor& visitor, const DateTime& now);
  void ReloadIpatAccountsLocked();

  // Settings objects are moved only before they are shared; the moved-to one has a lock of its own.
  struct Lock {
    Lock() = default;
    Lock(Lock&&) noexcept {}
    Lock& operator=(Lock&&) noexcept { return *this; }
    std::mutex mutex;
  };
  mutable Lock lock_;
  std::string program_folder_;
  Services services_;
  DateTime created_;
  IniFile ini_;  // the file as last read or written, so unknown keys survive
  std::array<std::array<std::array<bool, 3>, 6>, 7> kaime_rule_;
};

}  // namespace turfline
