/*
 * Runs the stored-data import without its window, shaped by one of two ImportProfile tables,
 * central or local. The Set*Params methods turn the user's choices into a table of entries, and
 * RunEntries walks that table in order. For each enabled entry, ImportData calls DownloadData to
 * open the link and poll the download, then ReadData to pass records through FilterRecordType to
 * the record reflector, then CloseLink. choices_ is refreshed at the start of every run, because
 * the parameter setters and the record filter read it rather than their arguments. refused_ counts
 * refused records and link notices across one run, and CleanUp resets the window's bars and panels
 * on every exit from RunEntries.
 */
#include "acquisition/ImportDriver.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "database/RecordFormats.h"
#include "foundation/DateTime.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"

namespace turfline {

// The differences between the central and the local import; everything not here is shared.
struct ImportProfile {
  // Caption used as the source of every log_.AddInfo line.
  const char* caption;
  const char* form_place;     // error places "FormJVLink - …"
  const char* import_place;   // exception place of one entry
  const char* open_info;      // information line before the open
  const char* close_place;    // error place of a failed close
  const char* read_place;     // error place of what the link refused or failed on
  const char* status_prefix;  // status panel 1
  const char* start_line;
  // Lines written to the window log when a run starts and when it completes.
  const char* end_line;
  const char* check_open_info;
  // Row count of params_; the constructor and every Set*Params call size the table to it.
  int entries;
  std::array<int, 2> sabun_entries;            // entries of RACE and DIFF in kind 0
  std::array<int, kBoxCount> kobetsu_entries;  // entry per 個別設定 kind, -1 when not offered
  int kobetsu_boxes;                           // 個別設定 kinds offered, from RACE on
  int setup_boxes;                             // セットアップ kinds offered, from RACE on
  bool option_setup_offered;                   // chkOptionSetup shown in kind 1
  // Lowest start year SetSetupParams accepts; start_year below is only the initial text of the
  // field.
  int first_setup_year;
  const char* start_year;
  const char* setup_year_message;
  // How many days before now CheckOpen's probe open starts.
  int check_open_days;
  // Selects the local config keys and error texts, the from-time fallback in StoreTimestamp, the
  // probe's presence flag and the exclusion of HN/SK records.
  bool local;
};

// Central rows: entries 1 and 2 carry RACE and DIFF in kind 0, and each of the five offered 個別設定
// kinds has its own row below 8.
const ImportProfile kCentralImport = {
    "JRA-VAN Data Lab.データ インポート処理",
    "FormJVLink",
    "FormJVLink - ImportJVData",
    "JVLink - JVOpen実行(",
    "JV-Link JVClose()",
    "JV-Link JVRead()",
    "JV-Link : ",
    "JRA-VAN Data Lab.蓄積系データ インポート開始",
    "JRA-VAN Data Lab.蓄積系データ インポート終了",
    "CheckJVOpen 例外発生",
    8,
    {1, 2},
    {1, 2, 3, 4, 7},
    5,
    4,
    true,
    1986,
    "1986",
    "開始年は1986年以降である必要があります",
    7,
    false,
};

// Local rows: only three entries, and kobetsu_boxes is 2, so the -1 slots for BLOD, SLOP and RCOV
// are never used as indexes by the loops bounded by kobetsu_boxes.
const ImportProfile kLocalImport = {
    "地方競馬データ インポート処理",
    "FormNVLink",
    "FormNVLink - ImportNVData",
    "NVLink - NVOpen実行(",
    "NV-Link NVClose()",
    "NV-Link NVRead()",
    "UmaConn : ",
    "地方競馬 蓄積系データ インポート開始",
    "地方競馬 蓄積系データ インポート終了",
    "CheckNVOpen 例外発生",
    3,
    {0, 1},
    {0, 1, -1, -1, -1},
    2,
    2,
    false,
    2005,
    "2005",
    "開始年は2005年以降である必要があります",
    2,
    true,
};

namespace {

// Indexed by DataKindBox, so the order must stay RACE, DIFF, BLOD, SLOP, RCOV; setup concatenates
// them, e.g. RACE and DIFF give "RACEDIFF".
constexpr const char* kBoxSpecs[kBoxCount] = {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"};
constexpr const char* kNoKindText = "取得対象データ種別が指定されていません";
// Both values go into the identification string the link is initialised with.
constexpr const char* kProductWord = "Turfline";
constexpr const char* kProductVersion = "1.1.3";

// Parses the whole text as a decimal int, allowing one leading '+', which from_chars alone
// rejects.
bool ParseInt(std::string_view text, int& value) {
  // "+12" gives 12 and true. "+" alone becomes empty after this step and fails.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "12a" fails because ptr stops before end. Out-of-range text fails through ec.
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Pads to at least two digits: 4 gives "04", 12 gives "12", 123 stays "123".
std::string FormatTwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

// The error texts of both links; the local link replaces a few rows.
const char* LinkErrorText(int code, bool local) {
  // Local codes are looked up here first; any code not listed falls through to the shared table
  // below.
  if (local) {
    switch (code) {
      case -3:
        return "NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。";
      case -201:
        return "NVInitが行われていない";
      case -202:
        return "前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない";
      case -203:
        return "NVOpenが行われていない";
      case -401:
        return "UmaConn内部エラー";
      default:
        break;
    }
  }
  // Codes absent from this table all map to "その他エラー".
  switch (code) {
    case 0:
      return "正常";
    case -1:
      return "該当データなし";
    case -2:
      return "セットアップダイアログでキャンセルが押された";
    case -100:
      return "パラメタが不正あるいはレジストリへの保存に失敗";
    case -101:
      return "sidが設定されていない";
    case -102:
      return "sidが64byteを超えている";
    case -103:
      return "sidが不正";
    case -111:
      return "dataspecパラメタが不正";
    case -112:
      return "fromdateパラメタが不正";
    case -113:
      return "todateパラメタが不正";
    case -114:
      return "keyパラメタが不正";
    case -115:
      return "optionパラメタが不正";
    case -116:
      return "dataspecとoptionの組み合わせが不正";
    case -201:
      return "JVInitが行われていない";
    case -202:
      return "前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない";
    case -203:
      return "JVOpenが行われていない";
    case -211:
      return "レジストリ内容が不正";
    case -401:
      return "JV-Link内部エラー";
    case -402:
      return "ダウンロードしたファイルが異常（サイズ=0）";
    case -403:
      return "ダウンロードしたファイルが異常（データ内容）";
    case -411:
      return "サーバエラー（HTTPステータス404NotFound）";
    case -412:
      return "サーバエラー（HTTPステータス403Forbidden）";
    case -413:
      return "サーバエラー（HTTPステータス200,403,404以外）";
    case -421:
      return "サーバエラー（サーバの応答が不正）";
    case -431:
      return "サーバエラー（サーバアプリケーション内部エラー）";
    case -501:
      return "セットアップ処理においてCD-ROMが無効";
    case -502:
      return "ダウンロード失敗";
    case -503:
      return "ファイルが見つからない";
    case -504:
      return "サーバメンテナンス中";
    case -999:
      return "Ridgeway固有のエラー";
    default:
      return "その他エラー";
  }
}

}  // namespace

// Delegates to DateTextInParens; ReadData uses it in error lines about a delivered file.
std::string DeliveredFileDisplayName(std::string_view file_name) {
  return DateTextInParens(file_name);
}

TImportDriver::TImportDriver(const ImportProfile& profile, Services services)
    : profile_(profile),
      link_(services.link),
      reflector_(services.reflector),
      config_(services.config),
      log_(services.log),
      dialogs_(services.dialogs),
      fs_(services.fs),
      sink_(services.sink),
      finisher_(services.finisher) {
  // The table exists at full size before any run, so params() can be read right after
  // construction.
  params_.resize(static_cast<size_t>(profile_.entries));
}

// Builds an error place as the profile's form place, " - " and the operation.
std::string TImportDriver::Place(std::string_view operation) const {
  return std::string(profile_.form_place) + " - " + std::string(operation);
}

// Text of status panel 1, the profile's prefix followed by the link version in dotted form.
std::string TImportDriver::VersionText() const {
  return profile_.status_prefix + DottedLinkVersion(link_.Version());
}

bool TImportDriver::SetupOffered() const {
  // Compares version strings character by character, which orders four-digit zero-padded versions:
  // "0202" is refused, "0210" accepted. The central profile always offers setup.
  return !profile_.local || link_.Version() >= "0203";
}

ImportChoices TImportDriver::FormCreate(intptr_t main_window) {
  log_.AddInfo(profile_.caption, "生成");
  // The link is initialised before its version is read for the parent-window decision.
  link_.Init(IdentificationText());
  if (!profile_.local && link_.Version() >= "0200")
    link_.SetParentWindow(main_window);
  ImportChoices choices;
  // RACE and DIFF start checked in both groups; FilterRecordType reads the 個別設定 boxes for every
  // processing kind.
  choices.kobetsu[kBoxRACE].checked = true;
  choices.kobetsu[kBoxDIFF].checked = true;
  choices.setup[kBoxRACE] = true;
  choices.setup[kBoxDIFF] = true;
  RefreshTimestampFields(choices);
  sink_.SetStatus(1, VersionText());
  sink_.SetStatus(2, "");
  sink_.SetStatus(3, "");
  cancel_requested_ = false;
  choices.start_year = profile_.start_year;
  choices.start_month = "1";
  choices.kind = ShoriKubun::kSabun;
  // Each profile keeps its own odds setting; FormClose writes back to the same one.
  choices.not_get_odds = profile_.local ? config_.NotGetOddsNV : config_.NotGetOddsJV;
  // Stored so that code reading choices_ before the first run sees the defaults.
  choices_ = choices;
  return choices;
}

void TImportDriver::FormClose(const ImportChoices& choices) {
  (profile_.local ? config_.NotGetOddsNV : config_.NotGetOddsJV) = choices.not_get_odds;
  config_.SaveSettings();
}

// Only the kinds the profile offers are refreshed; the rest keep what the caller had.
void TImportDriver::RefreshTimestampFields(ImportChoices& choices) const {
  for (int box = 0; box < profile_.kobetsu_boxes; ++box) {
    std::string timestamp;
    if (profile_.local)
      config_.GetLastReadTimeNV(kBoxSpecs[box], timestamp);
    else
      config_.GetLastReadTime(kBoxSpecs[box], timestamp);
    // A stored "20240316123045" splits into date "20240316" and time "123045". A timestamp of
    // eight characters or fewer gives an empty time.
    choices.kobetsu[box].date = timestamp.substr(0, 8);
    choices.kobetsu[box].time = timestamp.size() > 8 ? timestamp.substr(8, 6) : std::string();
  }
}

// Shows the warning, then records which control it concerns so the window can focus it; the caller
// returns kFailed.
int TImportDriver::Warn(std::string_view text, RefusedChoice choice) {
  dialogs_.Show(DialogKind::kWarning, text, DialogButtons::kOk);
  refused_choice_ = choice;
  return result::kFailed;
}

// ---- Parameter table

int TImportDriver::SetSabunParams() {
  try {
    // Every call starts from a blank table, so entries left from a previous kind are never run
    // again.
    params_.assign(static_cast<size_t>(profile_.entries), ImportPara{});
    for (int box : {kBoxRACE, kBoxDIFF}) {
      // The profile maps RACE and DIFF to their rows, central 1 and 2, local 0 and 1. The row
      // index decides their run order.
      ImportPara& para = params_[static_cast<size_t>(profile_.sabun_entries[static_cast<size_t>(box)])];
      para.dataspec = kBoxSpecs[box];
      if (profile_.local)
        config_.GetLastReadTimeNV(para.dataspec, para.from_time);
      else
        config_.GetLastReadTime(para.dataspec, para.from_time);
      // Option 1 with the last stored read time fetches only what came since the last import.
      para.option = 1;
      para.enabled = true;
    }
    return result::kOk;
  } catch (const std::exception& e) {
    log_.ReportError(result::kException, Place("差分取得パラメタ設定"), "", e.what());
    return result::kFailed;
  }
}

int TImportDriver::SetKobetsuParams() {
  try {
    params_.assign(static_cast<size_t>(profile_.entries), ImportPara{});
    bool any = false;
    for (int box = 0; box < profile_.kobetsu_boxes; ++box)
      any = any || choices_.kobetsu[box].checked;
    // With nothing checked the run is refused, and the warning points at the RACE box.
    if (!any)
      return Warn(kNoKindText, {ImportChoiceField::kKobetsuKinds, kBoxRACE});
    for (int box = 0; box < profile_.kobetsu_boxes; ++box) {
      const ImportChoices::Kobetsu& field = choices_.kobetsu[box];
      // The bound kobetsu_boxes keeps this index inside the rows the profile offers.
      ImportPara& para = params_[static_cast<size_t>(profile_.kobetsu_entries[box])];
      para.dataspec = kBoxSpecs[box];
      para.enabled = field.checked;
      // Date and time are joined as typed, e.g. "20240316" and "000000" give "20240316000000".
      para.from_time = field.date + field.time;
      // RCOV always uses option 2. The other kinds use option 3 only when the profile offers setup
      // mode and the user chose it, otherwise 1.
      para.option = box == kBoxRCOV ? 2 : (profile_.option_setup_offered && choices_.option_setup ? 3 : 1);
    }
    // Every offered kind, checked or not, must have a 14-character from-time. The first box that
    // fails is reported.
    for (int box = 0; box < profile_.kobetsu_boxes; ++box) {
      if (params_[static_cast<size_t>(profile_.kobetsu_entries[box])].from_time.size() != 14)
        return Warn("日付・時刻の指定が不正です", {ImportChoiceField::kKobetsuDate, box});
    }
    return result::kOk;
  } catch (const std::exception& e) {
    log_.ReportError(result::kException, Place("個別取得パラメタ設定"), "", e.what());
    return result::kFailed;
  }
}

int TImportDriver::SetSetupParams() {
  try {
    params_.assign(static_cast<size_t>(profile_.entries), ImportPara{});
    int year = 0, month = 0;
    if (!ParseInt(choices_.start_year, year))
      return Warn("開始年の指定が不正です", {ImportChoiceField::kStartYear});
    if (!ParseInt(choices_.start_month, month))
      return Warn("開始月の指定が不正です", {ImportChoiceField::kStartMonth});
    // The year is range-checked; the month is only checked for being an integer.
    if (year < profile_.first_setup_year)
      return Warn(profile_.setup_year_message, {ImportChoiceField::kStartYear});
    std::string dataspec;
    for (int box = 0; box < profile_.setup_boxes; ++box) {
      if (choices_.setup[static_cast<size_t>(box)])
        dataspec += kBoxSpecs[box];
    }
    if (dataspec.empty())
      return Warn(kNoKindText, {ImportChoiceField::kSetupKinds, kBoxRACE});
    // Setup uses a single row carrying all chosen kinds in one dataspec; the other rows stay
    // disabled.
    ImportPara& para = params_[0];
    para.dataspec = dataspec;
    // Year 2010 and month 4 give "20100401000000", the first day of the month at midnight.
    para.from_time = std::to_string(year) + FormatTwoDigits(month) + "01" + "000000";
    // Setup always uses option 3, independent of the check box used in kind 1.
    para.option = 3;
    para.enabled = true;
    return result::kOk;
  } catch (const std::exception& e) {
    log_.ReportError(result::kException, Place("セットアップ取得パラメタ設定"), "", e.what());
    return result::kFailed;
  }
}

// ---- Runs

int TImportDriver::RunImport(ImportChoices& choices) {
  // Setup runs only when the link offers it. A local link older than "0203" with kind 2 falls
  // through to the incremental path and, not being kind 1, gets the kind 0 table.
  const int code = choices.kind == ShoriKubun::kSetup && SetupOffered() ? RunSetupImport(choices)
                                                                        : RunIncrementalImport(choices);
  // The main window's "設定変更の即時反映" follows in the window layer.
  return code;
}

int TImportDriver::RunIncrementalImport(ImportChoices& choices) {
  // The parameter setters and FilterRecordType read choices_, so it must be set before the table
  // is filled.
  choices_ = choices;
  refused_choice_ = {};
  log_.AddInfo(profile_.caption, "「ダウンロード実行」ボタン");
  const int filled = choices_.kind == ShoriKubun::kKobetsu ? SetKobetsuParams() : SetSabunParams();
  // A refused table ends the run before anything is opened, and the caller's fields are not
  // refreshed.
  if (filled != result::kOk)
    return filled;
  const int code = RunEntries(false);
  // Successful entries may have advanced their timestamps, so the caller's date and time fields
  // are reloaded.
  RefreshTimestampFields(choices);
  return code;
}

int TImportDriver::RunSetupImport(ImportChoices& choices) {
  choices_ = choices;
  refused_choice_ = {};
  log_.AddInfo(profile_.caption, "「ダウンロード実行」ボタン");
  if (const int filled = SetSetupParams(); filled != result::kOk)
    return filled;
  const int code = RunEntries(true);
  RefreshTimestampFields(choices);
  return code;
}

int TImportDriver::RunEntries(bool setup) {
  // Holds the first non-OK entry code. For example kRefused followed by kOk still yields kRefused.
  int run_result = result::kOk;
  // Refusals are counted per run; refused_records() reports them afterwards.
  refused_ = 0;
  try {
    Line(profile_.start_line);
    dialogs_.SetBusyCursor(true);
    if (finisher_ != nullptr)
      finisher_->Recover(sink_, *this);
    // Append mode is on only for setup, and CleanUp always turns it off again.
    reflector_.SetAppendMode(setup);
    if (setup && finisher_ != nullptr)
      finisher_->PrepareSorts();
    bool completed = true;
    for (const ImportPara& para : params_) {
      if (!para.enabled)
        continue;
      const int code = ImportData(para);
      if (run_result == result::kOk)
        run_result = code;
      // Link-fatal and exception results stop the run in any kind. Setup also stops on kFailed,
      // while the incremental kinds go on to the next entry.
      if (code == result::kFatalLink || code == result::kException || (setup && code == result::kFailed)) {
        run_result = code;
        completed = false;
        break;
      }
    }
    // Every entry's data is on the disk when its pass ends: one save of their timestamps instead of one
    // per entry. A crash before it costs the entries' fetch again, never a record.
    config_.SaveSettings();
    if (completed) {
      if (setup && finisher_ != nullptr)
        finisher_->SortAndRebuild(sink_, *this);
      Line("");
      Line(profile_.end_line);
      // A second save follows the sort and rebuild, so settings changed after the first save are
      // stored as well.
      config_.SaveSettings();
    }
  } catch (const std::exception& e) {
    log_.ReportError(result::kException, Place("ダウンロード実行"), "Exception", e.what());
    run_result = result::kException;
  }
  // Reached after success, early stop and exception alike, so the window never keeps a busy cursor
  // or stale bars.
  CleanUp();
  return run_result;
}

void TImportDriver::CleanUp() {
  // Turned off here so that later reads, such as real-time passes, do not keep appending.
  reflector_.SetAppendMode(false);
  sink_.SetStatus(2, "");
  sink_.SetStatus(3, "");
  // Bars keep their last maxima and go back to position 0.
  sink_.SetDownloadBar(files_to_download_, 0);
  sink_.SetReadBar(read_bar_maximum_, 0);
  dialogs_.SetBusyCursor(false);
  sink_.ClearCounts();
}

void TImportDriver::StoreTimestamp(const ImportPara& para) {
  if (profile_.local) {
    // The local link may report no timestamp; the entry's own from-time is then kept so the next
    // import starts from the same point.
    config_.SetLastReadTimeNV(para.dataspec,
                              last_file_timestamp_.empty() ? para.from_time : last_file_timestamp_);
  } else {
    config_.SetLastReadTime(para.dataspec, last_file_timestamp_);
  }
}

int TImportDriver::ImportData(const ImportPara& para) {
  // Refusals logged while downloading or reading this entry are detected by comparing against this
  // snapshot.
  const int64_t refused_before = refused_;
  try {
    sink_.SetStatus(2, "データ種別：" + para.dataspec + "を処理中");
    Line("");
    Line("データ種別：" + para.dataspec);
    const int downloaded = DownloadData(para);
    // Records are read only after a successful download, but the link is closed in every case.
    int read = downloaded == result::kOk ? ReadData(false) : result::kOk;
    CloseLink();
    switch (downloaded) {
      case result::kOk:
        // Notices logged during the download raise refused_ even when the read pass itself was
        // clean.
        if (read == result::kOk && refused_ > refused_before)
          read = result::kRefused;  // files the link refused before the pass
        if (read != result::kOk && read != result::kRefused) {
          Line("DBに反映されなかったデータがあります");
          Line("読込処理エラーコード = " + std::to_string(read));
          if (const std::string cause = reflector_.storage_error(); !cause.empty())
            Line("書込エラー：" + cause);
          // Any other read failure, a cancel included, leaves the timestamp unchanged, so the next
          // run fetches this entry again.
          return result::kCancelled;
        }
        // Refused records and files are in the error log; fetching them again would not change them.
        if (read == result::kRefused)
          Line("DBに反映されなかったレコードがあります（" + std::to_string(refused_ - refused_before) +
               "件、エラーログ参照）");
        else
          Line("全件DBに反映されました");
        // Reached for kOk and kRefused alike: refused data is logged and the timestamp advances.
        StoreTimestamp(para);  // saved once after the last entry (Run)
        return read;
      case result::kException:
      case result::kFatalLink:
        Line("処理を中止します");
        return downloaded;
      case result::kNothing:
        Line("新規データはありません");
        // Nothing new is not an error, and the timestamp is not touched.
        return result::kOk;
      case result::kFailed:
        Line("ダウンロード処理を中止します");
        return result::kFailed;
      default:
        Line("ダウンロードできませんでした");
        Line("ダウンロード・エラーコード = " + std::to_string(downloaded));
        return result::kFailed;
    }
  } catch (const std::exception& e) {
    log_.ReportError(result::kException, profile_.import_place, "Exception", e.what());
    Line("DBに反映されなかったデータがあります");
    return result::kFailed;
  }
}

int TImportDriver::DownloadData(const ImportPara& para) {
  log_.AddInfo(profile_.caption, profile_.open_info + para.dataspec + ")");
  // Cleared so that a 中止 aimed at an earlier entry does not cancel this one.
  cancel_requested_ = false;
  Line("");
  Line("> ダウンロード開始");
  const std::string sid = IdentificationText();
  int code = 0;
  files_to_read_ = 0;
  files_to_download_ = 0;
  try {
    link_.Init(sid);
    // Cleared before Open so StoreTimestamp never sees a value left from a previous entry.
    last_file_timestamp_.clear();
    code = link_.Open(para.dataspec, para.from_time, para.option, files_to_read_, files_to_download_,
                      last_file_timestamp_);
    if (profile_.local && code != link::kOk) {
      log_.AddInfo(profile_.caption, "NVLink - NVOpen実行結果(" + para.dataspec + ")：" + ErrorText(code) +
                                         "／" + "FromTime：" + para.from_time + "／" + "Option：" +
                                         std::to_string(para.option));
    }
  } catch (const std::exception&) {
    if (profile_.local) {
      log_.AddInfo(profile_.caption, "蓄積系ダウンロード　例外発生：リターンコード：" + std::to_string(code));
      Line("> 蓄積系ダウンロード　例外発生：" + std::to_string(code));
    } else {
      log_.AddInfo(profile_.caption, "蓄積系ダウンロード 例外発生");
    }
    // The link is initialised again so the next entry's Open starts from a fresh state.
    link_.Init(sid);
    return result::kException;
  }
  LogLinkNotices();
  sink_.SetDownloadBar(files_to_download_, 0);
  read_bar_maximum_ = files_to_read_;
  sink_.SetReadBar(files_to_read_, 0);
  if (code == link::kOk) {
    if (files_to_download_ > 0) {
      int status = 0;
      // Polls every 500 ms while the status check returns 1. Its final 0, negative link code or
      // kCancelled becomes the open code.
      while ((status = CheckDownloadStatus()) == 1)
        sink_.Sleep(500);
      code = status;
    } else {
      // With nothing to download the bar is shown full at 1 of 1.
      sink_.SetDownloadBar(1, 1);
    }
  }
  LogLinkNotices();
  int outcome;
  // Link codes collapse to result codes here: OK, no data, fatal (logged with its text) and
  // everything else as kFailed.
  if (code == link::kOk) {
    outcome = result::kOk;
  } else if (code == link::kNoData) {
    outcome = result::kNothing;
  } else if (IsFatalError(code)) {
    Line("> ダウンロード・エラー：" + ErrorText(code));
    outcome = result::kFatalLink;
  } else {
    outcome = result::kFailed;
  }
  Line("> ダウンロード終了");
  return outcome;
}

int TImportDriver::CheckDownloadStatus() {
  // Lets the window deliver 中止 before the link is queried.
  sink_.ProcessMessages();
  if (cancel_requested_) {
    link_.Cancel();
    Line("> ダウンロード キャンセル");
    return result::kCancelled;
  }
  const int downloaded = link_.Status();
  if (downloaded < 0)
    return downloaded;
  int answer;
  // Fewer files than announced means keep waiting (1). Exactly as many means done (0). More than
  // announced fails.
  if (downloaded < files_to_download_) {
    sink_.SetDownloadBar(files_to_download_, downloaded);
    answer = 1;
  } else if (downloaded == files_to_download_) {
    sink_.SetDownloadBar(files_to_download_, files_to_download_);
    answer = 0;
  } else {
    return result::kFailed;
  }
  // A second pump lets the bar redraw before the caller sleeps.
  sink_.ProcessMessages();
  return answer;
}

int TImportDriver::ReadData(bool silent) {
  if (!silent)
    Line("> 読込処理開始");
  // The bar's position below is the bytes read so far divided by 1000.
  read_bar_maximum_ = link_.TotalReadSize();
  sink_.SetReadBar(read_bar_maximum_, 0);
  int64_t in_file = 0;
  int64_t finished = 0;
  int64_t bytes_read = 0;
  bool first_of_file = true;
  sink_.SetTotalCount(0);
  sink_.SetCurrentCount(0);
  std::string target, target2;
  std::string record, file_name;
  reflector_.ResetCounts();
  const int64_t refused_before = refused_;
  // Closes both output targets and finishes the pass; only the end-of-data path acts on
  // FinishPass's result.
  auto close_targets = [&] {
    reflector_.CloseOutFile();
    reflector_.CloseOutFile2();
    return reflector_.FinishPass();
  };
  auto advance_bytes = [&] {
    // Files of 1500 and 2600 bytes move the position to 1 and then to 4.
    bytes_read += link_.CurrentFileSize();
    sink_.SetReadBar(read_bar_maximum_, bytes_read / 1000);
  };
  for (;;) {
    sink_.ProcessMessages();
    if (cancel_requested_) {
      Line("> 読込処理 キャンセル");
      close_targets();
      return result::kCancelled;
    }
    const int n = link_.Read(record, file_name);
    if (n > 0) {
      // The record is the text up to the first zero byte, as the fixed buffer held it.
      const size_t length = std::min(record.size(), static_cast<size_t>(n));
      const std::string_view text = std::string_view(record.data(), length)
                                        .substr(0, std::string_view(record.data(), length).find('\0'));
      // Shorter records give a shorter type; empty records are caught just below before the type
      // is used.
      const std::string type(text.substr(0, 2));
      if (text.empty() || text == "\r\n") {
        // An empty line is not a record: the records after it are read as usual.
        Line("> " + file_name + " " + std::to_string(in_file + 1) + "件目 空行を読み飛ばしました");
        continue;
      }
      // Panel 3 and the per-file count change on the first real record of each file; skipped blank
      // lines do not trigger it.
      if (first_of_file) {
        sink_.SetStatus(3, file_name);
        sink_.SetCurrentCount(0);
        first_of_file = false;
      }
      if (FilterRecordType(type) == result::kSkipped) {
        Line("> " + file_name + " (" + type + ") スキップ");
        // Skips the rest of the current file. Its size still moves the bar, but its records are
        // not added to the total.
        link_.Skip();
        advance_bytes();
        in_file = 0;
        first_of_file = true;
        continue;
      }
      // The reflector names a target per record. An output file is reopened only when that name
      // changes, so consecutive records share one open file.
      if (std::string path = reflector_.TargetPath(text, 0); path != target) {
        reflector_.CloseOutFile();
        reflector_.OpenOutFile(text, path);
        target = std::move(path);
      }
      // SE records also have a second target, kept open the same way.
      if (type == "SE") {
        if (std::string path = reflector_.TargetPath(text, 1); path != target2) {
          reflector_.CloseOutFile2();
          reflector_.OpenOutFile2(text, path);
          target2 = std::move(path);
        }
      }
      ++in_file;
      sink_.SetCurrentCount(in_file);
      const int reflected = reflector_.ReflectRecord(text);
      // kNotReflected counts as a normal outcome. Any other code ends the pass after notices are
      // logged and targets closed.
      if (reflected != result::kOk && reflected != result::kNotReflected) {
        LogLinkNotices();
        Line("> " + DeliveredFileDisplayName(file_name) + " " + std::to_string(in_file) + "件目でエラー");
        close_targets();
        return reflected;
      }
    } else if (n == link::kNoData) {
      finished += in_file;
      sink_.SetTotalCount(finished);
      advance_bytes();
      if (!silent)
        Line("> " + file_name + " " + std::to_string(in_file) + "件");
      in_file = 0;
      first_of_file = true;
    } else if (n == link::kEndOfData) {
      LogLinkNotices();
      // A pass whose records did not all reach the disk and the indexes is not complete.
      if (const int stored = close_targets(); stored != result::kOk)
        return stored;
      sink_.SetReadBar(read_bar_maximum_, read_bar_maximum_);
      if (!silent)
        Line("> 読込処理終了");
      if (const int64_t records = reflector_.refused_records(); records > 0) {
        refused_ += records;
        Line("> 反映できなかったレコード " + std::to_string(records) + "件");
      }
      // Refusals include link notices logged during the download, so a pass with no refused
      // records of its own can still return kRefused.
      return refused_ > refused_before ? result::kRefused : result::kOk;
    } else {
      LogLinkNotices();
      close_targets();
      Line("> " + DeliveredFileDisplayName(file_name) + " エラー" + std::to_string(n));
      // The file behind the code, so the user knows what to delete or fetch again.
      log_.LogError(n, profile_.read_place, file_name, ErrorText(n));
      return n;
    }
  }
}

void TImportDriver::LogLinkNotices() {
  for (const std::string& notice : link_.TakeNotices()) {
    // Each notice counts as one refused file.
    ++refused_;
    log_.LogError(result::kRefused, profile_.read_place, notice, "配信ファイルを読み込めません");
    Line("> " + notice);
  }
}

int TImportDriver::ReadRealtimeData() {
  cancel_requested_ = false;
  // Set only for this pass so FilterRecordType accepts every type; stored imports keep filtering.
  realtime_pass_ = true;
  const int read = ReadData(true);
  realtime_pass_ = false;
  return read;
}

std::string TImportDriver::IdentificationText() const {
  // Each profile has its own sid setting.
  return IdentificationString(profile_.local ? config_.LocalSid : config_.CentralSid, kProductWord,
                              kProductVersion);
}

int TImportDriver::FilterRecordType(std::string_view type) const {
  // A real-time pass carries only what its dataspec asked for.
  if (realtime_pass_)
    return result::kOk;
  const bool race = choices_.kobetsu[kBoxRACE].checked;
  const bool diff = choices_.kobetsu[kBoxDIFF].checked;
  // Types not named in the chain below are skipped.
  bool take = false;
  // UM is taken only with DIFF; RA, SE and HR with either RACE or DIFF.
  if (type == "UM")
    take = diff;
  else if (type == "RA" || type == "SE" || type == "HR")
    take = race || diff;
  else if (!profile_.local && (type == "HN" || type == "SK"))
    take = choices_.kobetsu[kBoxBLOD].checked;
  else if (records::IsOddsType(type))
    take = race && !choices_.not_get_odds;  // "オッズを取得しない" keeps odds out of the stored import
  else if (type == "WH" || type == "WE" || type == "AV" || type == "JC" || type == "TC" || type == "CC")
    take = true;
  // For example, with RACE checked and DIFF unchecked, RA is taken and UM is skipped.
  return take ? result::kOk : result::kSkipped;
}

int TImportDriver::CloseLink() {
  // A failed close is logged but does not change the entry's result.
  const int code = link_.Close();
  if (code != link::kOk)
    log_.ReportError(code, profile_.close_place, ErrorText(code), "終了エラー");
  return code;
}

std::string TImportDriver::ErrorText(int code) const {
  // Code -1 becomes "-1 （該当データなし）", with the local texts replacing the shared ones where both
  // exist.
  return std::to_string(code) + " （" + LinkErrorText(code, profile_.local) + "）";
}

bool TImportDriver::IsFatalError(int code) {
  return link::IsFatalCode(code);
}

int TImportDriver::CheckOpen(const IClock& clock) {
  dialogs_.SetBusyCursor(true);
  sink_.ProcessMessages();
  try {
    // The probe opens RACE from check_open_days before now: 7 days central, 2 local.
    const std::string from_time = FormatTimestamp(AddDays(clock.Now(), -profile_.check_open_days));
    link_.Init(IdentificationText());
    int to_read = 0, to_download = 0;
    std::string timestamp;
    const int code = link_.Open("RACE", from_time, 1, to_read, to_download, timestamp);
    CloseLink();
    dialogs_.SetBusyCursor(false);
    if (profile_.local)
      config_.local_link_present = code == link::kOk || code == link::kMaintenance;
    return code;
  } catch (const std::exception&) {
    log_.AddInfo(profile_.caption, profile_.check_open_info);
    dialogs_.SetBusyCursor(false);
    // An exception is logged as information only, and the probe reports kOk.
    return result::kOk;
  }
}

// ---- Pictures for the race card

int TImportDriver::SilksImage(std::string_view silks_description, std::string& path) {
  // The picture goes under the program folder's FukuImage folder, named after the description.
  path = JoinPath(JoinPath(config_.program_folder(), "FukuImage"), SilksImageName(silks_description));
  const int code = link_.SilksImage(silks_description, path);
  // A failed request may leave a stale picture under a specific name; the plain "f.bmp" is kept.
  if (code == -1 && fs_.Exists(path) && path.find("f.bmp") == std::string::npos)
    fs_.Remove(path);
  return code;
}

int TImportDriver::CourseImage(std::string_view date, std::string_view course, int distance, int track,
                               std::string& path) {
  char numbers[16];
  // Distance 1600 with track 3 gives "160003": four and two digits.
  std::snprintf(numbers, sizeof numbers, "%.4d%.2d", distance, track);
  const std::string key = std::string(date) + std::string(course) + numbers;
  std::string explanation;
  std::string image;
  const int code = link_.CourseImage(key, image, explanation);
  // When the link request fails, path is left untouched.
  if (code != link::kOk)
    return code;
  path = image;
  const std::string copy = CourseImagePath(config_.program_folder(), image);
  // Without a copy path, path keeps the link's picture and the call fails.
  if (copy.empty())
    return result::kFailed;
  const int copied = link_.CourseImageCopy(key, copy);
  // If the copy fails, path stays at the link's picture and the copy's code is returned.
  if (copied == link::kOk)
    path = copy;
  return copied;
}

}  // namespace turfline
