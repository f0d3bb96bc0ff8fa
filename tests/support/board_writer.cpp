/*
 * Turns an in-memory description of a board into the text and record files a run reads, all under
 * one host directory. Small builders make the lines, blocks and records; the Board methods send
 * the results to disk through WriteBoardFile. Board::Write drives the work: for each area,
 * WriteArea creates the download directory, builds the listing and makes the listed files, with
 * size and date taken from the entry unless it overrides them. DOS names pass through HostPath
 * first, and ages become dates counted from the board's one `today`, so listings and file times
 * agree.
 */
#include "support/board_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vnt::test {
namespace {

constexpr const char* kCrLf = "\r\n";

// Cuts as well as pads, so the result is exactly `width` characters; the fixed-width records rely
// on that. Fitted("Games", 8) gives "Games" and three blanks.
std::string Fitted(const std::string& text, size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  field.resize(width, ' ');
  return field;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal takes no end for b and would read
  // past a shorter one. The casts are needed because tolower does not accept negative char values
  // other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Local noon of a date, so that a time-zone shift never moves it to another day.
tm NoonOf(const CivilDate& date) {
  tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_hour = 12;
  // -1 leaves it to mktime to work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  return t;
}

// Writes `size` bytes of a repeating pattern made from the file's name.
void WriteListedFile(const std::filesystem::path& path, int64_t size) {
  std::string chunk;
  const std::string seed = path.filename().string() + "\n";
  while (chunk.size() < 65536) chunk += seed;
  std::ofstream out;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  out.open(path, std::ios::binary | std::ios::trunc);
  // The last pass writes only what is left. PKARC36.EXE with 202574 bytes has a 12-byte seed and
  // so a 65544-byte chunk: three whole chunks go out, then 5942 bytes. A size of 0 skips the loop
  // and leaves an empty file.
  for (int64_t left = size; left > 0 && out;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, std::ssize(chunk)));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= static_cast<int64_t>(n);
  }
  // Closing flushes the buffer, so a write that fails only at that point still shows in the state
  // tested next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

CivilDate Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilDate DaysBefore(const CivilDate& date, int days) {
  tm t = NoonOf(date);
  // The day may fall to zero or below here: 3 January 2025 less 5 days is day -2 of January, which
  // becomes 29 December 2024.
  t.tm_mday -= days;
  mktime(&t);  // normalises the day of the month into a real date
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

std::string DateFieldText(const CivilDate& date) {
  char text[16];
  // The remainders keep each part to two digits: 5 March 2024 gives "03-05-24".
  snprintf(text, sizeof text, "%02d-%02d-%02d", date.month % 100, date.day % 100, date.year % 100);
  return text;
}

std::string EntryLine(const Entry& entry, const CivilDate& today) {
  std::string line = entry.name;
  if (line.size() < 12) line.resize(12, ' ');
  const std::string size = std::to_string(entry.size);
  // The size ends in column 21; a longer name still keeps one blank before it.
  const size_t used = line.size() + size.size();
  // For OLD.ZIP and 1234, the name fills 12 columns and the size needs 4, so 5 blanks make the
  // size end in column 21. Two blanks, 8 characters of date or mark and two more blanks then put
  // the description at column 34. A name too long for this shifts the rest of the line to the
  // right.
  line += std::string(used < 21 ? 21 - used : 1, ' ');
  line += size;
  line += "  ";
  // A mark wins over the age: when one is set, daysOld does not reach the line. Fitting it to 8
  // characters keeps the description in its column.
  line += entry.mark.empty() ? DateFieldText(DaysBefore(today, entry.daysOld))
                             : Fitted(entry.mark, 8);
  line += "  ";
  line += entry.description;
  return line;
}

std::string ContinuationLine(const std::string& text) {
  // The bar lands in column 32 and the text in column 34, right under the description of the entry
  // line.
  return std::string(31, ' ') + (text.empty() ? "|" : "| " + text);
}

std::string DirListRecordBytes(const std::string& dirFile, const std::string& downloadPath,
                               const std::string& description) {
  // No line ending follows the last byte: WriteAreas joins the records back to back, so record n,
  // counted from 0, starts at byte 96 * n.
  return Fitted(dirFile, 30) + Fitted(downloadPath, 30) + Fitted(description, 35) + '\x01';
}

std::filesystem::path HostPath(const std::filesystem::path& driveC, const std::string& dosName) {
  // "C:\PCB\DIR1" loses its drive, and the rest splits into an empty part, PCB and DIR1. Empty
  // parts are skipped, so doubled or trailing separators change nothing.
  std::string rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(rest[0])) != 'C')
      throw std::invalid_argument("only drive C: is on the board: " + dosName);
    rest.erase(0, 2);
  } else if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
    throw std::invalid_argument("not a full DOS name: " + dosName);
  }
  std::filesystem::path path = driveC;
  size_t at = 0;
  while (at <= rest.size()) {
    const size_t end = std::min(rest.find_first_of("\\/", at), rest.size());
    const std::string part = rest.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    std::string found = part;
    std::error_code ec;
    // The exact spelling is tried first, so only a miss costs a scan of the directory. When
    // nothing matches, `found` keeps the caller's spelling, which is how files still to be created
    // get their names.
    if (!std::filesystem::exists(path / part, ec)) {
      for (const auto& item : std::filesystem::directory_iterator(path, ec)) {
        const std::string name = item.path().filename().string();
        if (SameIgnoringCase(name, part)) {
          found = name;
          break;
        }
      }
    }
    path /= found;
  }
  return path;
}

Area& Area::Line(const std::string& line) {
  items.push_back({false, line, {}});
  return *this;
}

Area& Area::Add(const Entry& entry) {
  items.push_back({true, {}, entry});
  return *this;
}

Area& Conference::AddArea(const std::string& dirFile, const std::string& downloadPath,
                          const std::string& description) {
  areas.push_back({dirFile, downloadPath, description});
  // A deque keeps references to its elements valid when more are appended; a vector could move
  // them and break callers that hold on to an area.
  return areas.back();
}

std::string Config::Text() const {
  std::vector<std::string> lines = {"; vnt configuration"};
  auto add = [&lines](const std::string& keyword, const std::string& value) {
    lines.push_back(value.empty() ? keyword : keyword + " " + value);
  };
  if (!pcb.empty()) add("PCB", pcb);
  if (callerLog) add("CALLERLOG", "");
  // Tests whether a number was set, not its value, so NUMDAYS 0 can be written too.
  if (numDays) add("NUMDAYS", std::to_string(*numDays));
  for (const std::string& dir : dlFiles) add("DLFILE", dir);
  for (const std::string& conf : confs) add("CONFS", conf);
  if (!reportFile.empty()) add("REPORTFILE", reportFile);
  if (!reason.empty()) add("REASON", reason);
  if (!exclude.empty()) add("EXCLUDE", exclude);
  if (!offlineDir.empty()) add("OFFLINE_DIR", offlineDir);
  if (!baks.empty()) add("BAKS", baks);
  if (pipe) add("PIPE", std::to_string(*pipe));
  if (print) add("PRINT", "");
  lines.insert(lines.end(), extraLines.begin(), extraLines.end());
  return CrLf(lines);
}

std::string PcboardDatText(const std::string& callerLogFile, const std::string& confFile,
                           const std::string& callerLogSuffix, const std::string& title) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kPcboardDatLines; ++n) {
    switch (n) {
      case 1: lines.push_back("PCBoard system settings"); break;
      case 2: lines.push_back("SYSOP"); break;
      case 30: lines.push_back(callerLogFile); break;
      case 31: lines.push_back(confFile); break;
      case 32: lines.push_back("C:\\PCB\\PWRD"); break;
      case 33: lines.push_back("C:\\PCB\\FSEC"); break;
      case 34: lines.push_back("C:\\PCB\\UPSEC"); break;
      case 91: lines.push_back(callerLogSuffix); break;
      case 94: lines.push_back(title); break;
      default: lines.push_back(n % 3 == 0 ? "-1" : (n % 3 == 1 ? "0" : "10")); break;
    }
  }
  return CrLf(lines);
}

std::string ConferenceBlockText(const std::string& name, const std::string& uploadDir,
                                const std::string& uploadPath, const std::string& dirList) {
  // Without a blank, find gives npos and the minimum becomes 8, so the folder is never longer than
  // a DOS base name. "Main Board" gives "Main".
  const std::string folder = name.substr(0, std::min(name.find(' '), size_t{8}));
  std::vector<std::string> lines;
  for (int n = 1; n <= kConferenceBlockLines; ++n) {
    switch (n) {
      case 1: lines.push_back(name); break;
      case 2: lines.push_back("0"); break;
      case 5: lines.push_back("C:\\PCB\\MSGS\\" + folder); break;
      case 15: lines.push_back(uploadDir); break;
      case 16: lines.push_back(uploadPath); break;
      case 31: lines.push_back(dirList); break;
      default: lines.push_back(n % 2 == 0 ? "0" : "-1"); break;
    }
  }
  return CrLf(lines);
}

void WriteBoardFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void SetFileDate(const std::filesystem::path& path, const CivilDate& date) {
  tm noon = NoonOf(date);
  const timespec stamp{mktime(&noon), 0};
  // utimensat takes the access time first and the modification time second; both get the same
  // noon.
  const timespec times[2] = {stamp, stamp};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
}

// Members are initialised in the order the class declares them, so configPath is built before
// driveC is moved from. Declaring driveC_ ahead of configPath would build the path from a
// moved-from value.
Board::Board(std::filesystem::path driveC)
    : configPath(driveC / "vnt.cfg"), driveC_(std::move(driveC)) {
  mainUpload.dirFile = "C:\\PCB\\UPLOAD";
  mainUpload.downloadPath = "C:\\FILES\\UPLOAD";
  mainUpload.description = "Upload Directory";
}

Area& Board::AddMainArea(const std::string& dirFile, const std::string& downloadPath,
                         const std::string& description) {
  mainAreas.push_back({dirFile, downloadPath, description});
  return mainAreas.back();
}

Conference& Board::AddConference(const std::string& name, const std::string& dirList,
                                 const std::string& uploadDir, const std::string& uploadPath) {
  Conference conference;
  conference.name = name;
  conference.dirList = dirList;
  conference.upload.dirFile = uploadDir;
  conference.upload.downloadPath = uploadPath;
  conference.upload.description = "Upload Directory";
  conferences.push_back(conference);
  return conferences.back();
}

std::filesystem::path Board::HostPath(const std::string& dosName) const {
  // The qualifier is needed: inside the class, the member of this name hides the free function.
  return test::HostPath(driveC_, dosName);
}

void Board::WriteArea(const Area& area) const {
  if (area.dirFile.empty()) return;
  if (!area.downloadPath.empty()) std::filesystem::create_directories(HostPath(area.downloadPath));
  // Without a listing the download directory still exists, but the entries' files do not, since
  // the loop below makes them.
  if (!area.writeListing) return;
  std::string text;
  for (const Area::Item& item : area.items) {
    if (!item.isEntry) {
      text += item.line + kCrLf;
      continue;
    }
    const Entry& entry = item.entry;
    text += EntryLine(entry, today) + kCrLf;
    for (const std::string& more : entry.continuations) text += ContinuationLine(more) + kCrLf;
    if (!entry.writeFile || area.downloadPath.empty()) continue;
    const std::filesystem::path file = HostPath(area.downloadPath) / entry.name;
    // The date is set after the bytes are written, because writing moves the modification time to
    // now.
    WriteListedFile(file, entry.fileSize.value_or(entry.size));
    SetFileDate(file, DaysBefore(today, entry.fileDaysOld.value_or(entry.daysOld)));
  }
  WriteBoardFile(HostPath(area.dirFile), text);
}

std::string Board::WriteAreas(const std::deque<Area>& areas) const {
  std::string records;
  for (const Area& area : areas) {
    // The record is added even when writeListing is false, so the DIR list can name a listing that
    // does not exist.
    records += DirListRecordBytes(area.dirFile, area.downloadPath, area.description);
    WriteArea(area);
  }
  return records;
}

void Board::Write() {
  WriteBoardFile(HostPath(pcbDat), PcboardDatText(callerLogFile, confFile, callerLogSuffix, title));

  // The main board's block comes first, then the conferences in the order they were added.
  std::string cnames =
      ConferenceBlockText("Main Board", mainUpload.dirFile, mainUpload.downloadPath, mainDirList);
  for (const Conference& conference : conferences)
    cnames += ConferenceBlockText(conference.name, conference.upload.dirFile,
                                  conference.upload.downloadPath, conference.dirList);
  WriteBoardFile(HostPath(confFile), cnames);

  WriteBoardFile(HostPath(mainDirList), WriteAreas(mainAreas));
  WriteArea(mainUpload);

  for (const Conference& conference : conferences) {
    const std::string records = WriteAreas(conference.areas);
    if (conference.writeDirList) WriteBoardFile(HostPath(conference.dirList), records);
    WriteArea(conference.upload);
  }

  if (!config.exclude.empty()) WriteBoardFile(HostPath(config.exclude), CrLf(excludeLines));
  if (!config.offlineDir.empty()) std::filesystem::create_directories(HostPath(config.offlineDir));

  // Written after the board's own listings and files, so an extra file of the same name replaces
  // one of them.
  for (const auto& [name, bytes] : extraFiles) WriteBoardFile(HostPath(name), bytes);

  // Filling in a copy leaves config.pcb empty, so a later Write still follows a changed pcbDat.
  Config written = config;
  if (written.pcb.empty()) written.pcb = pcbDat;
  WriteBoardFile(configPath, written.Text());
}

}  // namespace vnt::test
