/*
 * Turns a vote history into CSV text: a byte order mark, a fixed header, then one CsvLine per
 * ticket, race by race. WriteHistoryCsv hands the whole text to WriteFileAtomically.
 */
#include "history/HistoryCsv.h"

#include "foundation/General.h"

namespace turfline {
namespace {

std::string CsvField(std::string_view field) {
  // A field without a comma, quote or line end passes unchanged; otherwise it is wrapped in quotes
  // with each quote doubled, so a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      line += ',';
    line += CsvField(fields[i]);
  }
  // Every line, the last included, ends in CR LF; an empty field list gives just CR LF.
  return line + "\r\n";
}

std::string HistoryCsvText(const TVoteHistory& history) {
  std::string text(kUtf8Bom);
  text += CsvLine({"日付", "場名", "R", "時刻", "買い目", "点数", "単価", "購入金額", "的中", "払戻金額",
                   "返還金額", "投票収支"});
  for (const RaceBetInfo& race : history.races()) {
    const std::string date = HistoryDateText(race.race_date);
    const std::string course = CourseName(Code(race.course));
    // The date and course texts are built once per race and repeated in each of its ticket rows.
    for (const DetailBetInfo& ticket : history.TicketsOf(race)) {
      text += CsvLine({date, course, std::to_string(ticket.race_number), ticket.vote_time, TicketText(ticket),
                       std::to_string(ticket.combinations), std::to_string(ticket.unit_price),
                       std::to_string(ticket.purchase), HitMark(ticket), std::to_string(ticket.payout),
                       std::to_string(ticket.refund), std::to_string(ticket.balance())});
    }
  }
  return text;
}

std::error_code WriteHistoryCsv(IFileSystem& fs, const std::string& path, const TVoteHistory& history) {
  return WriteFileAtomically(fs, path, HistoryCsvText(history));
}

}  // namespace turfline
