#include "voting/VoteLog.h"

#include <algorithm>
#include <optional>

#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {
namespace {

constexpr size_t kCentralMask = 18;
constexpr size_t kLocalMask = 24;

std::vector<std::string> CommonItems(std::string_view tag, std::string_view ticket,
                                     std::string_view race_date, const DateTime& now) {
  return {std::string(tag),
          FormatYmd(now),
          "0000",
          ZeroPadded(now.hour, 2) + ":" + ZeroPadded(now.minute, 2),
          "00",
          std::string(race_date),
          std::string(ticket.substr(5, 2)),
          std::string(ticket.substr(7, 2))};
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view line) {
  std::vector<std::string> items;
  size_t at = 0;
  while (true) {
    std::string item;
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            item += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += line[at++];
      }
      size_t comma = line.find(',', at);
      at = comma == std::string_view::npos ? line.size() : comma;
    } else {
      size_t comma = line.find(',', at);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      item = line.substr(at, end - at);
      at = end;
    }
    items.push_back(std::move(item));
    if (at >= line.size())
      return items;
    ++at;  // the comma
  }
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string line;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      line += ',';
    const std::string& item = items[i];
    if (item.find_first_of(" ,\"") == std::string::npos) {
      line += item;
      continue;
    }
    line += '"';
    for (char c : item) {
      if (c == '"')
        line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

char CentralBetTypeOfLocal(char local) {
  switch (local) {
    case '4':
      return '9';
    case '5':
      return '4';
    case '7':
      return '5';
    case '8':
      return '7';
    case '9':
      return '8';
    default:
      return local;
  }
}

char CentralMethodOfLocal(char local) {
  switch (local) {
    case '1':
      return '3';
    case '2':
      return '4';
    case '3':
    case '4':
      return '2';
    case '9':
      return '1';
    default:
      return local;
  }
}

std::vector<std::string> IpatLogItems(std::string_view ticket, std::string_view race_date,
                                      const DateTime& now, std::string_view inet_id, int slot) {
  std::vector<std::string> items = CommonItems("XIPATLOG001", ticket, race_date, now);
  items.push_back(std::string(1, ticket[10]));
  items.push_back(std::string(1, ticket[9]));
  items.push_back(std::string(ticket.substr(11, 3 * kCentralMask)));
  items.push_back(std::string(1, ticket[71]));
  items.push_back(std::string(ticket.substr(65, 5)));
  items.push_back(std::string(inet_id.substr(0, 3)) + "*****");
  items.push_back(std::to_string(slot));
  return items;
}

std::vector<std::string> RakutenLogItems(std::string_view ticket, std::string_view race_date,
                                         const DateTime& now) {
  std::vector<std::string> items = CommonItems("XRAKULOG001", ticket, race_date, now);
  const char method = CentralMethodOfLocal(ticket[10]);
  items.push_back(std::string(1, CentralBetTypeOfLocal(ticket[9])));
  items.push_back(std::string(1, method));
  auto mask = [&](int n) { return std::string(ticket.substr(11 + n * kLocalMask, kCentralMask)); };
  std::string masks;
  if (method >= '0' && method <= '2')
    masks = mask(0) + mask(1) + mask(2);
  else if (method >= '3' && method <= '5')
    masks = mask(0) + mask(2) + mask(1);
  else if (method >= '6' && method <= '8')
    masks = mask(0) + mask(1) + mask(2);
  items.push_back(masks);
  items.push_back(std::string(1, ticket[89]));
  items.push_back(std::string(ticket.substr(83, 5)));
  items.push_back("*****");
  items.push_back("0");
  return items;
}

TVoteLogWriter::TVoteLogWriter(std::string folder, IFileSystem& fs, const IClock& clock, TErrorLog& log)
    : folder_(std::move(folder)), fs_(fs), clock_(clock), log_(log) {}

namespace {

// The log lines of the accepted ticket lines of a block: the k-th status character "0" stands for
// ticket line block×50 + k.
template <class ItemsOf>
std::string AcceptedLines(const _TohyoKekkaWork& result, int block, std::span<const std::string> lines,
                          size_t width, ItemsOf items_of) {
  std::string text;
  for (size_t k = 0; k < result.status.size(); ++k) {
    const size_t index = static_cast<size_t>(block) * kLinesPerBlock + k;
    if (result.status[k] == '0' && index < lines.size() && lines[index].size() >= width)
      text += JoinCommaText(items_of(lines[index])) + "\r\n";
  }
  return text;
}

}  // namespace

bool TVoteLogWriter::WriteIpatVoteLog(const _TohyoKekkaWork& result, int block,
                                      std::span<const std::string> lines, std::string_view race_date,
                                      std::string_view inet_id, int slot) {
  const DateTime now = clock_.Now();
  return Write(
      "ipat",
      AcceptedLines(result, block, lines, kCentralTicketLength,
                    [&](std::string_view line) { return IpatLogItems(line, race_date, now, inet_id, slot); }),
      "馬券ナビゲーション - 中央投票ログ出力");
}

bool TVoteLogWriter::WriteRakutenVoteLog(const _TohyoKekkaWork& result, int block, std::string_view race_date,
                                         std::span<const std::string> lines) {
  const DateTime now = clock_.Now();
  return Write("nar",
               AcceptedLines(result, block, lines, kLocalTicketLength,
                             [&](std::string_view line) { return RakutenLogItems(line, race_date, now); }),
               "馬券ナビゲーション - 地方投票ログ出力");
}

bool TVoteLogWriter::Write(std::string_view prefix, std::string_view text, const char* place) {
  if (text.empty())
    return true;
  const std::string stamp = FormatTimestamp(clock_.Now()).substr(2);
  const std::string path = JoinPath(folder_, std::string(prefix) + stamp + ".log");
  const bool created = !fs_.Exists(path);
  std::error_code ec = fs_.CreateDirectories(folder_);
  std::unique_ptr<IFile> file;
  if (!ec)
    ec = fs_.Open(path, OpenMode::kReadWrite, file);
  uint64_t size = 0;
  if (!ec)
    ec = file->Size(size);
  // A line cut off by a crash must not swallow the first new line.
  char last = '\n';
  size_t got = 0;
  if (!ec && size > 0)
    ec = file->ReadAt(size - 1, std::span<char>(&last, 1), got);
  if (!ec && last != '\n')
    ec = file->Append("\r\n");
  if (!ec)
    ec = file->Append(text);
  if (!ec)
    ec = file->Sync();
  if (!ec && created)
    ec = fs_.SyncDirectory(folder_);
  if (ec) {
    log_.LogError(result::kException, place, "ファイル = " + path, ec.message());
    return false;
  }
  return true;
}

}  // namespace turfline
