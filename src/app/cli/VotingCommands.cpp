// vote, balance, deposit, account, history and reconcile: betting through the configured service and the
// vote history from the command line. Account codes never stand on the command line and are never
// echoed, logged or written in the clear.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/cli/CliCommand.h"
#include "app/cli/CliEnvironment.h"
#include "app/cli/TicketRows.h"
#include "betting/TohyoKaime.h"
#include "database/ReadStructure.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"
#include "history/HistoryCsv.h"
#include "history/PaperJudge.h"
#include "history/Reconcile.h"
#include "history/VoteHistory.h"
#include "platform/SandboxBetting.h"
#include "race/VoteDeadline.h"
#include "voting/IpatAccounts.h"
#include "voting/IpatBridge.h"
#include "voting/LocalBridge.h"
#include "voting/NaviVote.h"
#include "workstation/SafetyFigures.h"

namespace turfline::cli {
namespace {

// The betting service with what it needs: the database's payouts for the paper settlement and its race
// records for the deadlines; and the service's record of what it accepted.
class Service {
 public:
  // Members are built in declaration order: payouts_ reads through reader_ and judge_ takes both,
  // so reader_ must stay declared before them.
  explicit Service(CliEnvironment& env)
      : reader_(env.home(), env.fs(), env.log(), env.config()),
        payouts_(reader_),
        judge_(payouts_, &reader_),
        folder_(env.config().ResolveFolder(env.config().SandboxFolder)) {
    // Without a sandbox folder both sandbox_ and record_ stay null, which every command checks and
    // answers with kNoService.
    if (folder_.empty())
      return;
    // The sandbox and its record are built on the same folder, and the sandbox settles through
    // judge_.
    sandbox_ = std::make_unique<TSandboxBetting>(
        folder_, TSandboxBetting::Services{env.fs(), env.clock(), env.protector(), judge_});
    record_ = std::make_unique<TSandboxRecord>(folder_, env.fs());
  }
  TSandboxBetting* sandbox() { return sandbox_.get(); }
  TSandboxRecord* record() { return record_.get(); }
  TReadStructure& reader() { return reader_; }
  TDatabasePayouts& payouts() { return payouts_; }

 private:
  TReadStructure reader_;
  TDatabasePayouts payouts_;
  TPaperJudge judge_;
  std::string folder_;
  std::unique_ptr<TSandboxBetting> sandbox_;
  std::unique_ptr<TSandboxRecord> record_;
};

std::string TohyoLogFolder(const CliRun& run) {
  // Vote logs go in the TohyoLog folder under the home folder.
  return JoinPath(run.home(), "TohyoLog");
}

// Nobody answers a dialog on the command line: the account must be stored first (account central).
class NoAccountDialog final : public IIpatAccountDialog {
 public:
  // Always declines, so a bridge that needs the account dialog gets no account; Vote turns the
  // central bridge's kCancelled into kNoAccount.
  bool Run() override { return false; }
};

constexpr char kNoService[] = "no betting service: set Platform SandboxFolder in Turfline.ini";
constexpr char kNoAccount[] = "no IPAT account in use: store one with account central";

struct VoteOptions {
  std::string date, course;
  int race = 0;
  // Each text is TYPE:N-N-N:YEN and is parsed by ParseTicketRow in Vote.
  std::vector<std::string> rows;
  bool merge = false;
  bool yes = false;                    // send although a check warns
  std::vector<std::string> overrides;  // checks let through
};

// The command line's confirmation: --yes sends, --override lets a check through.
class OptionConfirmation final : public IVoteConfirmation {
 public:
  // Gives every question the same answer, built once from --yes and --override before the verdict
  // is checked.
  explicit OptionConfirmation(VoteConfirmAnswer answer) : answer_(std::move(answer)) {}
  VoteConfirmAnswer Ask(const VoteConfirmation&) override { return answer_; }

 private:
  VoteConfirmAnswer answer_;
};

// Renders a confirmation for the answer; any severity other than kRefuse is shown as warn.
Json ConfirmationJson(const VoteConfirmation& c) {
  Json rows = Json::array();
  for (const VoteConfirmation::Row& row : c.rows)
    rows.push_back({{"bet_type", row.bet_type}, {"combination", row.combination}, {"amount", row.amount}});
  Json checks = Json::array();
  for (const FailedCheck& failed : c.checks)
    checks.push_back({{"check", SafetyCheckName(failed.check)},
                      {"severity", failed.severity == VerdictKind::kRefuse ? "refuse" : "warn"},
                      {"message", failed.message},
                      {"overridden", failed.overridden}});
  return {{"race", c.race},       {"account", c.account}, {"rows", rows},
          {"tickets", c.tickets}, {"total", c.total},     {"checks", checks}};
}

int Vote(CliRun& run, const VoteOptions& options) {
  std::vector<TicketRow> rows;
  // Every row is parsed first, so one bad row fails the whole command as a usage error before
  // anything is opened or sent.
  for (const std::string& text : options.rows) {
    const auto row = ParseTicketRow(text);
    if (!row)
      return run.UsageFail("--rows: " + text + " is not TYPE:N-N-N:YEN");
    rows.push_back(*row);
  }
  VoteConfirmAnswer answer{options.yes, {}};
  // The deadline check is never let through: kDeadline is rejected here along with unknown names.
  for (const std::string& name : options.overrides) {
    const std::optional<SafetyCheck> check = SafetyCheckByName(name);
    if (!check || *check == SafetyCheck::kDeadline)
      return run.UsageFail("--override: " + name +
                           " is not race-cap, day-cap, stop-loss, duplicate or purchase-limit");
    answer.overrides.push_back(*check);
  }
  VotePlan plan;
  std::string message;
  // MakeVotePlan's nonzero code and message end the run before the database or the service is
  // opened.
  if (int code =
          MakeVotePlan({options.date, options.course, options.race}, rows, {}, options.merge, plan, message))
    return run.Fail(code, message);
  // The environment and the service are built only once the rows and options are known to be well
  // formed.
  CliEnvironment env(run.home());
  Service service(env);
  if (!service.sandbox())
    return run.Fail(result::kFailed, kNoService);
  // The post time comes from the database's race record when it has one; otherwise the plan keeps
  // what MakeVotePlan gave it.
  if (const auto post_time = RecordedPostTime(service.reader(), options.date, options.course, options.race))
    plan.post_time = *post_time;
  // bet_count is the number of --rows texts, whatever MakeVotePlan made of them with --merge.
  plan.bet_count = static_cast<int>(rows.size());
  plan.account = VoteAccountText(env.config(), plan.IsLocal());
  // The safety figures give this plan's context, and CheckVotePlan decides its failed checks from
  // it; the plan moves into the verdict, so verdict.plan() is used from here on.
  TSafetyFigures figures({run.home(), env.fs(), env.log(), env.clock(), env.config()});
  const SafetyContext context = figures.ContextFor(plan);
  TVoteVerdict verdict = CheckVotePlan(std::move(plan), context);
  // What stops it: a refusal not let through, else a warning (or a check let through) without --yes.
  std::string stopped;
  // Refusals not named by --override are joined one a line; a refusing stop-loss given with
  // --override stop-loss is left out.
  for (const FailedCheck& failed : verdict.failed())
    if (failed.severity == VerdictKind::kRefuse &&
        std::ranges::find(answer.overrides, failed.check) == answer.overrides.end())
      stopped += (stopped.empty() ? "" : "\n") + failed.message;
  const bool refused = !stopped.empty();
  // With no refusal left, any failed check, whether a warning or a refusal let through, still
  // needs --yes.
  if (!refused && !verdict.failed().empty() && !options.yes)
    stopped = "a safety check warns: give --yes to send";
  OptionConfirmation confirmation(answer);
  // ConfirmVerdict is only asked when nothing stopped the vote here, and its refusal takes the
  // same path as a stop.
  if (!stopped.empty() || !ConfirmVerdict(verdict, false, confirmation, env.log())) {
    const Json shown = ConfirmationJson(ConfirmationOf(verdict));
    const int code = run.Fail(result::kFailed, stopped);
    // A refusal reports verdict refuse; anything else, including ConfirmVerdict's refusal, reports
    // warn, and the checks and confirmation are answered either way.
    run.answer["verdict"] = refused ? "refuse" : "warn";
    run.answer["checks"] = shown["checks"];
    run.answer["confirmation"] = shown;
    return code;
  }
  // The vote log is given the service's record, the same record that reconcile later reads.
  TVoteLogWriter vote_log(TohyoLogFolder(run), env.fs(), env.clock(), env.log(), env.dialogs(),
                          service.record());
  std::vector<TohyoKekkaWork> results;
  int code = 0;
  // A local plan goes through the local bridge; a central one goes through the IPAT bridge, which
  // needs a stored account because the dialog always declines.
  if (verdict.plan().IsLocal()) {
    TLocalBridge bridge({env.config(), env.log(), env.dialogs(), *service.sandbox(), vote_log, env.clock()});
    code = bridge.VoteLocal(verdict, results);
  } else {
    NoAccountDialog dialog;
    TIpatBridge bridge(
        {env.config(), env.log(), env.dialogs(), *service.sandbox(), vote_log, dialog, env.clock()});
    code = bridge.VoteCentral(verdict, results);
    if (code == result::kCancelled)
      return run.Fail(code, kNoAccount);
  }
  // A failure with no block results is answered as a refusal before sending, without the block
  // fields.
  if (code == result::kFailed && results.empty())
    return run.Fail(code, "the vote was refused before sending");
  Json& out = run.answer;
  out["result"] = code;
  out["blocks"] = Json::array();
  int64_t accepted = 0;
  // Blocks are numbered from 1, and values[0] of each result is its accepted yen; blocks of 1000
  // and 500 give accepted_yen 1500.
  for (size_t b = 0; b < results.size(); ++b) {
    out["blocks"].push_back({{"block", b + 1},
                             {"result", results[b].result},
                             {"status", results[b].status},
                             {"accepted_yen", results[b].values[0]}});
    accepted += results[b].values[0];
  }
  out["accepted_yen"] = accepted;
  out["checks"] = ConfirmationJson(ConfirmationOf(verdict))["checks"];
  // A nonzero code after sending keeps the block answers, and the message names the count of
  // blocks reported as where the vote stopped.
  if (code != 0) {
    out["message"] = "the vote stopped at block " + std::to_string(results.size()) + " (see the error log)";
    std::cerr << out["message"].get<std::string>() << '\n';
  }
  return code;
}

// Runs the balance query of a kind and answers the account panel's values.
int AnswerBalance(CliRun& run, CliEnvironment& env, Service& service, bool local) {
  TConfig& c = env.config();
  TVoteLogWriter vote_log(TohyoLogFolder(run), env.fs(), env.clock(), env.log(), env.dialogs());
  NoAccountDialog dialog;
  int code = 0;
  if (local) {
    // Whichever bridge runs, the answer below is read from the configuration's latest figures of
    // that kind after the query.
    code =
        TLocalBridge({c, env.log(), env.dialogs(), *service.sandbox(), vote_log, env.clock()}).QueryBalance();
  } else {
    code = TIpatBridge({c, env.log(), env.dialogs(), *service.sandbox(), vote_log, dialog, env.clock()})
               .QueryBalance();
  }
  // On failure the dialogs' messages are cleared so that only BalanceErrorMessage's text makes the
  // answer.
  if (code != 0) {
    const std::string message = BalanceErrorMessage(code);
    env.dialogs().Clear();  // the message is the answer's
    return run.Fail(code, message);
  }
  Json& out = run.answer;
  out["result"] = 0;
  // Local reads the NAR figures, central the IPAT ones.
  out["balance"] = local ? c.NARLatestGendogaku : c.IpatLatestGendogaku;
  out["purchase_limit"] = local ? c.NARLatestGendogaku : c.IpatLatestGendogaku;
  out["purchased_today"] = local ? c.NARLatestKonyuKingaku : c.IpatLatestKonyuKingaku;
  out["paid_today"] = local ? c.NARLatestHaraimodoshiKingaku : c.IpatLatestHaraimodoshiKingaku;
  return 0;
}

struct MoneyOptions {
  std::string kind;
  int yen = 0;
};

int Balance(CliRun& run, const MoneyOptions& options) {
  CliEnvironment env(run.home());
  Service service(env);
  if (!service.sandbox())
    return run.Fail(result::kFailed, kNoService);
  // Only central needs a stored slot; a current slot of 0 is answered with kNoAccount.
  if (options.kind == "central" && env.config().current_ipat_slot == 0)
    return run.Fail(result::kFailed, kNoAccount);
  return AnswerBalance(run, env, service, options.kind == "local");
}

int Deposit(CliRun& run, const MoneyOptions& options) {
  CliEnvironment env(run.home());
  Service service(env);
  if (!service.sandbox())
    return run.Fail(result::kFailed, kNoService);
  const bool local = options.kind == "local";
  if (!local && env.config().current_ipat_slot == 0)
    return run.Fail(result::kFailed, kNoAccount);
  // The amount is handed to the sandbox before the deposit is asked of the bridge.
  service.sandbox()->SetDepositAmount(options.yen);
  TVoteLogWriter vote_log(TohyoLogFolder(run), env.fs(), env.clock(), env.log(), env.dialogs());
  NoAccountDialog dialog;
  const int code =
      local
          ? TLocalBridge({env.config(), env.log(), env.dialogs(), *service.sandbox(), vote_log, env.clock()})
                .Deposit()
          : TIpatBridge(
                {env.config(), env.log(), env.dialogs(), *service.sandbox(), vote_log, dialog, env.clock()})
                .IpatDeposit();
  // A failed deposit stops here; a successful one answers with a fresh balance query of the same
  // kind.
  if (code != 0)
    return run.Fail(code, "the deposit failed");
  return AnswerBalance(run, env, service, local);
}

struct AccountOptions {
  std::string kind;
  int slot = 0;
  std::string name, inet_id;
  // -1 means standard input.
  int codes_fd = -1;
  std::vector<std::string> refused;  // codes given as options
};

constexpr char kCodesHow[] =
    "account codes are not taken on the command line: give the subscriber number, PIN and P-ARS number "
    "one a line on standard input (typed without echo on a terminal) or through --codes-fd N";

// Reads one line of the codes from fd, without echo when it is a terminal.
bool ReadCodeLine(int fd, std::string& line) {
  // Reads one byte at a time, so nothing past the line's newline is taken from fd; carriage
  // returns are dropped, so CRLF lines read the same as LF lines.
  line.clear();
  char c = 0;
  while (true) {
    const ssize_t got = read(fd, &c, 1);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR)
      continue;
    // At end of input or on an error, a last line without a newline still counts, but an empty one
    // fails.
    if (got <= 0)
      return !line.empty();
    if (c == '\n')
      return true;
    if (c != '\r')
      line += c;
  }
}

// The subscriber number, PIN and P-ARS number from fd; echo is off while a terminal is read.
bool ReadAccountCodes(int fd, std::array<std::string, 3>& codes) {
  // Echo is switched off only for a terminal, and the saved settings are put back after the
  // reading, whether or not every line came.
  const bool terminal = isatty(fd) == 1;
  termios saved{};
  if (terminal && tcgetattr(fd, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  // Prompts go to standard error and only for a terminal, so a piped descriptor is read without
  // prompts.
  const char* prompts[] = {"加入者番号: ", "暗証番号: ", "P-ARS番号: "};
  bool ok = true;
  // Reading stops at the first missing line, and the result is false.
  for (size_t i = 0; i < codes.size() && ok; ++i) {
    if (terminal)
      std::cerr << prompts[i] << std::flush;
    ok = ReadCodeLine(fd, codes[i]);
    // With echo off the typed newline is not shown, so one is written after each answer.
    if (terminal)
      std::cerr << '\n';
  }
  if (terminal)
    tcsetattr(fd, TCSAFLUSH, &saved);
  return ok;
}

int Account(CliRun& run, const AccountOptions& options) {
  // Any of --subscriber, --pin or --pars on the command line is answered with a usage failure that
  // says how to pass the codes.
  if (!options.refused.empty())
    return run.UsageFail(kCodesHow);
  std::array<std::string, 3> codes;
  if (!ReadAccountCodes(options.codes_fd >= 0 ? options.codes_fd : STDIN_FILENO, codes))
    return run.UsageFail("the subscriber number, PIN and P-ARS number are needed, one a line");
  CliEnvironment env(run.home());
  IpatAccountRows rows = IpatAccountRowsOf(env.config());
  // Every slot is marked unused before the given slot is filled and marked for use, so at most
  // that one slot is in use when saved.
  for (auto& row : rows)
    row.use = false;
  // --slot is checked to 1-5, so slot - 1 indexes rows 0 to 4.
  rows[options.slot - 1] = {true, {options.name, options.inet_id, codes[0], codes[1], codes[2]}};
  // The local copies of the codes are overwritten with zero bytes once rows holds them.
  for (std::string& code : codes)
    std::fill(code.begin(), code.end(), '\0');
  IpatAccountFocus focus;
  const bool saved =
      SaveIpatAccounts(rows, env.dialogs(), env.config(), env.user_values(), env.protector(), focus);
  // A failed save answers with the last dialog message shown, or with "not saved" when there was
  // none.
  if (!saved) {
    const std::string message =
        env.dialogs().shown().empty() ? "not saved" : env.dialogs().shown().back().text;
    env.dialogs().Clear();
    return run.Fail(result::kFailed, message);
  }
  run.answer["result"] = 0;
  run.answer["slot"] = options.slot;
  // in_use tells whether the configuration now uses the stored slot.
  run.answer["in_use"] = env.config().current_ipat_slot == options.slot;
  return 0;
}

struct HistoryOptions {
  std::string from, to, area, course, csv;
  int type = 0;
  bool detail = false;
};

// Splits Y/M/D at slashes into at most three parts, and missing parts stay empty: "7/3" gives year
// "7", month "3" and an empty day, and an empty text gives an empty year.
HistoryDateFields DateFields(const std::string& text) {
  HistoryDateFields fields;
  std::string* parts[3] = {&fields.year, &fields.month, &fields.day};
  size_t start = 0;
  for (int k = 0; k < 3 && start <= text.size(); ++k) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos)
      slash = text.size();
    *parts[k] = text.substr(start, slash - start);
    start = slash + 1;
  }
  return fields;
}

Json HitJson(const DetailBetInfo& ticket) {
  // Null for a ticket not yet judged; otherwise true when it paid at least 1.
  if (!ticket.judged)
    return nullptr;
  return ticket.payout >= 1;
}

// The period of --from and --to, or the warning's text.
std::optional<HistoryPeriod> PeriodOf(CliEnvironment& env, const std::string& from, const std::string& to,
                                      std::string& message) {
  HistoryDateField focus;
  auto period = HistoryPeriodOf(DateFields(from), !to.empty(), DateFields(to), env.dialogs(), focus);
  // On a failed period the warning's text is the last dialog shown; the dialogs are cleared either
  // way, so none are left for the search.
  if (!period)
    message = env.dialogs().shown().back().text;
  env.dialogs().Clear();
  return period;
}

int History(CliRun& run, const HistoryOptions& options) {
  CliEnvironment env(run.home());
  std::string message;
  auto period = PeriodOf(env, options.from, options.to, message);
  if (!period)
    return run.UsageFail(message);
  HistoryFilter filter;
  // Any of --area, --course or --type turns the detail conditions on, as --detail does.
  filter.detail = options.detail || !options.area.empty() || !options.course.empty() || options.type != 0;
  filter.area = options.area;
  // A course that does not parse as an integer becomes 0, the same as an empty one.
  filter.course = options.course.empty() ? 0 : ParseInteger(options.course).value_or(0);
  filter.bet_type = options.type;
  Service service(env);
  TVoteHistory history(run.home(), env.fs(), env.log(), env.dialogs(), service.payouts(), service.record());
  history.Search(*period, filter);
  env.dialogs().Clear();  // "nothing found" is an empty answer here

  Json& out = run.answer;
  out["result"] = 0;
  out["races"] = Json::array();
  out["tickets"] = Json::array();
  // In the tickets array each race's tickets follow those of the races before it, so tickets come
  // in race order.
  for (const RaceBetInfo& race : history.races()) {
    out["races"].push_back({{"date", race.race_date},
                            {"course", race.course},
                            {"race", race.race_number},
                            {"votes", race.votes},
                            {"combos", race.combinations},
                            {"purchase", race.purchase},
                            {"refund", race.refund},
                            {"payout", race.payout},
                            {"hit", race.hit},
                            {"judged", race.judged},
                            {"balance", race.balance()}});
    for (const DetailBetInfo& ticket : history.TicketsOf(race)) {
      // units is the unit price in hundreds of yen, so 300 gives 3.
      out["tickets"].push_back({{"date", ticket.race_date},
                                {"course", ticket.course},
                                {"race", ticket.race_number},
                                {"time", ticket.vote_time},
                                {"type", ticket.bet_type},
                                {"method", std::string(1, ticket.method)},
                                {"text", TicketText(ticket)},
                                {"units", ticket.unit_price / 100},
                                {"purchase", ticket.purchase},
                                {"payout", ticket.payout},
                                {"refund", ticket.refund},
                                {"hit", HitJson(ticket)}});
    }
  }
  const HistoryTotals& t = history.totals();
  out["totals"] = {{"purchase", t.purchase},
                   {"refund", t.refund},
                   {"payout", t.payout},
                   {"balance", t.balance()},
                   {"races", t.races},
                   {"hits", t.hit_races},
                   {"rated_races", t.rated_races},
                   {"hit_rate", t.HitRateText()},
                   {"return_rate", t.ReturnRateText()},
                   {"open_races", t.open_races},
                   {"open_purchase", t.open_purchase}};
  out["unfiled"] = history.unfiled_lines();
  // The CSV is written only after the answer is filled, and a write failure still fails the run.
  if (!options.csv.empty()) {
    if (std::error_code ec = WriteHistoryCsv(env.fs(), options.csv, history))
      return run.Fail(result::kFailed, "cannot write " + options.csv + ": " + ec.message());
  }
  return 0;
}

struct ReconcileOptions {
  std::string from, to;
};

int ReconcileCommand(CliRun& run, const ReconcileOptions& options) {
  CliEnvironment env(run.home());
  std::string message;
  auto period = PeriodOf(env, options.from, options.to, message);
  if (!period)
    return run.UsageFail(message);
  Service service(env);
  // Reconcile needs the service's record, which exists only when a sandbox folder is set.
  if (!service.record())
    return run.Fail(result::kFailed, kNoService);
  ReconcileReport report;
  if (int code = Reconcile(run.home(), env.fs(), env.log(), *service.record(), *period, report))
    return run.Fail(code, "the betting service's record cannot be read");
  Json& out = run.answer;
  // A disagreement is a failure both in the answer and in the exit code, so a script can test
  // either.
  out["result"] = report.agrees() ? 0 : result::kFailed;
  out["agrees"] = report.agrees();
  out["accepted_yen"] = report.accepted_yen;
  out["filed_yen"] = report.filed_yen;
  out["not_filed_yen"] = report.not_filed_yen;
  out["not_accepted_yen"] = report.not_accepted_yen;
  out["tickets"] = Json::array();
  for (const ReconcileEntry& e : report.entries) {
    Json waiting = Json::object();
    // Waiting copies are keyed by the name of their line place.
    for (const auto& [place, copies] : e.waiting)
      waiting[std::string(LinePlaceName(place))] = copies;
    out["tickets"].push_back({{"date", e.race_date},
                              {"course", e.course},
                              {"race", e.race_number},
                              {"text", e.ticket},
                              {"units", e.units},
                              {"yen", e.yen_per_copy},
                              {"accepted", e.accepted},
                              {"filed", e.filed},
                              {"not_filed", e.not_filed()},
                              {"not_accepted", e.not_accepted()},
                              {"lost", e.lost()},
                              {"waiting", waiting}});
  }
  std::cerr << ReconcileTable(report);  // the table for the reader, the JSON for scripts
  return report.agrees() ? 0 : result::kFailed;
}

void AddVotingCommands(CliRegistry& cli) {
  // Each command's options live in a shared_ptr captured by its callback, so they outlive this
  // function while CLI11 fills them during parsing.
  auto vote = std::make_shared<VoteOptions>();
  CLI::App& vote_command = cli.Add("vote", "send bets through the configured betting service",
                                   [vote](CliRun& run) { return Vote(run, *vote); });
  AddDateValue(vote_command, "date", vote->date, "race date yyyymmdd");
  AddCourseValue(vote_command, "course", vote->course, "course code CC (01-10 central, above local)");
  AddRaceValue(vote_command, "race", vote->race, "race number RR");
  vote_command
      .add_option("--rows", vote->rows,
                  "rows TYPE:N-N-N:YEN, comma separated (TYPE a bet type's code or name)")
      ->delimiter(',')
      ->required();
  vote_command.add_flag("--merge", vote->merge,
                        "merge tickets into grouped lines (投票は流しに変換して買う)");
  vote_command.add_flag("--yes", vote->yes, "send although a safety check warns");
  vote_command.add_option("--override", vote->overrides,
                          "let a refusing safety check through: race-cap, day-cap, stop-loss, duplicate, "
                          "purchase-limit (repeatable)");

  auto money = std::make_shared<MoneyOptions>();
  CLI::App& balance = cli.Add("balance", "the account balance of a betting service",
                              [money](CliRun& run) { return Balance(run, *money); });
  balance.add_option("kind", money->kind, "central or local")
      ->required()
      ->check(CLI::IsMember({"central", "local"}));
  auto deposit_options = std::make_shared<MoneyOptions>();
  CLI::App& deposit = cli.Add("deposit", "an instant deposit into the betting account",
                              [deposit_options](CliRun& run) { return Deposit(run, *deposit_options); });
  deposit.add_option("kind", deposit_options->kind, "central or local")
      ->required()
      ->check(CLI::IsMember({"central", "local"}));
  // The amount is limited to whole numbers from 1 to 99999999 yen.
  deposit.add_option("yen", deposit_options->yen, "amount in yen")
      ->required()
      ->transform(WholeNumber(1, 99999999));

  auto account = std::make_shared<AccountOptions>();
  // Makes, for each refused option name, a callback that only records the name, so Account fails
  // before any code is read.
  auto refuse_code = [account](const std::string& option) {
    return [account, option](const std::string&) { account->refused.push_back(option); };
  };
  CLI::App& account_command = cli.Add("account", "store an IPAT account slot and use it",
                                      [account](CliRun& run) { return Account(run, *account); });
  account_command.add_option("kind", account->kind, "central")->required()->check(CLI::IsMember({"central"}));
  // The 1-5 range here is what lets Account index the slot rows without a check of its own.
  account_command.add_option("--slot", account->slot, "slot 1-5")->required()->transform(WholeNumber(1, 5));
  account_command.add_option("--name", account->name, "a name for the slot");
  account_command.add_option("--inet-id", account->inet_id, "INET-ID (8 characters)")->required();
  account_command
      .add_option("--codes-fd", account->codes_fd,
                  "read the subscriber number, PIN and P-ARS number, one a line, from this file "
                  "descriptor instead of standard input")
      ->check(CLI::NonNegativeNumber);
  // Codes on the command line stand in the process list and the shell history: refused, saying how.
  for (const char* option : {"--subscriber", "--pin", "--pars"})
    account_command.add_option_function<std::string>(option, refuse_code(option), "refused: see --codes-fd");

  auto history = std::make_shared<HistoryOptions>();
  CLI::App& history_command = cli.Add("history", "the vote history with payouts and totals",
                                      [history](CliRun& run) { return History(run, *history); });
  history_command.add_option("--from", history->from, "first day Y/M/D (parts may be left out)");
  history_command.add_option("--to", history->to, "last day Y/M/D (a range)");
  history_command.add_option("--area", history->area, "中央 or 地方")->check(CLI::IsMember({"中央", "地方"}));
  AddCourseValue(history_command, "--course", history->course, "course code CC");
  history_command.add_option("--type", history->type, BetTypeHelp())->transform(BetTypeValue());
  history_command.add_flag("--detail", history->detail, "apply the 詳細 conditions");
  history_command.add_option("--csv", history->csv, "also write the tickets as a CSV file (UTF-8 with BOM)");

  auto reconcile = std::make_shared<ReconcileOptions>();
  CLI::App& reconcile_command = cli.Add(
      "reconcile", "compare what the betting service accepted with the vote history, ticket by ticket",
      [reconcile](CliRun& run) { return ReconcileCommand(run, *reconcile); });
  reconcile_command.add_option("--from", reconcile->from, "first race day Y/M/D (parts may be left out)");
  reconcile_command.add_option("--to", reconcile->to, "last race day Y/M/D (a range)");
}

// A namespace-scope object that hands AddVotingCommands to the command registrar.
const CliRoomRegistrar voting_commands(AddVotingCommands);

}  // namespace
}  // namespace turfline::cli
