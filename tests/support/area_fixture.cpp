/*
 * Prepares a run in memory, on a fake file system and clock, up to the point where a listing is
 * processed. The constructor sets up the area, directories and window; OpenListing then adds a
 * listing and opens its temporary file for writing and the listing for reading. DaysAgo supplies
 * date fields for EntryText, so entry ages follow the fake clock.
 */
#include "support/area_fixture.h"

#include <cstdio>

namespace vnt::test {

void SetUpAreaOne(TestRun& t) {
  t.run.table.mainAreas.push_back(
      vnt::Area{AreaFixture::kListing, AreaFixture::kDownloadDir, "Area one"});
  t.run.settings.pipeIndent = std::string(31, ' ');
  t.run.settings.offlineDir = "C:\\OFFLINE\\";
  t.fs.AddDirectory("C:\\OFFLINE");
  t.fs.AddDirectory("C:\\DL1");
  t.fs.AddDirectory("C:\\PCB");
  // The progress window, so that the log scrolls inside it as in a run.
  t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
}

AreaFixture::AreaFixture(bool testRun) : t(false, testRun), run(t.run) { SetUpAreaOne(t); }

void AreaFixture::OpenListing(const std::string& text, const std::string& name,
                              DosFileTime stamp) {
  t.fs.AddFile(name, text, stamp);
  vnt::OpenListing& listing = run.listing;
  listing.IsMainBoard = true;
  listing.Slot = 1;
  listing.DirFileName = name;
  listing.TempFileName = name + ".$$$";
  listing.Output.AssignShared(listing.TempFileName);
  listing.Output.OpenWriteNew();
  listing.Input.AssignShared(name);
  listing.Input.OpenRead();
}

std::string AreaFixture::DaysAgo(int days) {
  const ClockReading now = t.clock.Now();
  return DateFieldText(DaysBefore(CivilDate{now.year, now.month, now.day}, days));
}

std::string EntryText(const std::string& name, const std::string& date,
                      const std::string& description) {
  // The buffer holds 159 characters and the fields before the description take 33, so a
  // description over 126 characters is cut.
  char text[160];
  std::snprintf(text, sizeof text, "%-12s%9d  %-8s  %s", name.c_str(), 1234, date.c_str(),
                description.c_str());
  return text;
}

}  // namespace vnt::test
