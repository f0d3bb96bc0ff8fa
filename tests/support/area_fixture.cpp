#include "support/area_fixture.h"

#include <algorithm>
#include <cstdio>

#include "fileio/run_error.h"
#include "support/screen_rows.h"

namespace vnt::test {

Harness::Harness()
    : console(display, clock),
      windows(console),
      files(fs, clock, console, "1"),
      run(Services{fs, clock, console, windows, files, errorBox}) {
  windows.InitWindows();
}

int Harness::Halts(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunHalt& halt) {
    return halt.exitCode;
  } catch (const RuntimeError& error) {
    return 1000 + error.code;
  }
  return -1;
}

std::string Harness::ScreenText(int column, int row, int count) {
  return RowText(console.Screen(), row, column, std::min(column + count - 1, kScreenColumns));
}

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

AreaFixture::AreaFixture() : run(t.run) {
  run.table.mainAreas.push_back(Area{kListing, kDownloadDir, "Area one"});
  run.settings.pipeIndent = std::string(31, ' ');
  run.settings.offlineDir = "C:\\OFFLINE\\";
  t.fs.AddDirectory("C:\\OFFLINE");
  t.fs.AddDirectory("C:\\DL1");
  t.fs.AddDirectory("C:\\PCB");
  // The progress window, so that the log scrolls inside it as in a run.
  t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
}

void AreaFixture::OpenListing(const std::string& text, const std::string& name,
                              DosFileTime stamp) {
  t.fs.AddFile(name, text, stamp);
  vnt::OpenListing& listing = run.listing;
  listing.IsMainBoard = true;
  listing.Slot = 1;
  listing.DirFileName = name;
  listing.TempFileName = name + ".$$$";
  listing.Output.AssignShared(listing.TempFileName);
  listing.Output.OpenWrite();
  listing.Input.AssignShared(name);
  listing.Input.OpenRead();
}

std::string AreaFixture::DaysAgo(int days) {
  const ClockReading now = t.clock.Now();
  int year, month, day;
  CivilFromDays(DaysFromCivil(now.year, now.month, now.day) - days, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", month, day, year % 100);
  return text;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string EntryText(const std::string& name, const std::string& date,
                      const std::string& description) {
  char text[160];
  std::snprintf(text, sizeof text, "%-12s%9d  %-8s  %s", name.c_str(), 1234, date.c_str(),
                description.c_str());
  return text;
}

}  // namespace vnt::test
