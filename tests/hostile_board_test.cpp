// Whole runs of vnt on boards that hold what a board should not: NUL-padded records,
// links, pipes and directories in place of files, one directory by several spellings,
// long lines and names, text after Ctrl-Z. Nothing is lost, nothing outside is touched.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kListing = "C:\\PCB\\DIR1";
const char* kFiles = "C:\\FILES\\ONE\\";
const char* kStale = "C:\\PCB\\DIR1.$$$";

// A DIR-list record as DOS tools write it: every field padded with NULs.
std::string NulPaddedRecord(const std::string& dirFile, const std::string& downloadPath,
                            const std::string& description) {
  std::string record(96, '\0');
  record.replace(0, dirFile.size(), dirFile);
  record.replace(30, downloadPath.size(), downloadPath);
  record.replace(60, description.size(), description);
  return record;
}

// One area with an expired entry and a kept one; the listing's bytes before the run.
struct OneArea : BoardRun {
  OneArea() {
    Area& area = board.AddMainArea(kListing, kFiles, "One");
    area.Heading(" Files of area one");
    area.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old one"});
    area.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "New one"});
  }
  fs::path Host(const std::string& dosName) const { return board.HostPath(dosName); }
};

TEST(HostileBoard, NulPaddedRecordsNameTheirListingAndDownloadDirectory) {
  OneArea b;
  b.board.Write();
  WriteFile(b.Host(b.board.mainDirList), NulPaddedRecord(kListing, kFiles, "One"));
  const std::string before = b.Text(kListing);

  const ProgramResult r = b.Run({"/REPORT"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text(kListing), before);
  EXPECT_FALSE(b.Exists(kStale));
  EXPECT_TRUE(HasLine(r, "Reporting File -> OLD.ZIP *** 800 Days Old ***")) << r.out;

  // The download path ends at its NUL too: /REMOVE finds and deletes the file.
  const ProgramResult removed = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(b.Exists(std::string(kFiles) + "OLD.ZIP"));
  EXPECT_TRUE(b.Exists(std::string(kFiles) + "NEW.ZIP"));
}

TEST(HostileBoard, StaleTemporaryFileIsRemovedNotFollowed) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& stale, const fs::path& listing, const fs::path& outside);
  };
  const Case cases[] = {
      {"link to the listing",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_symlink(listing, stale);
       }},
      {"link to a file outside the board",
       [](const fs::path& stale, const fs::path&, const fs::path& outside) {
         fs::create_symlink(outside, stale);
       }},
      {"second name of the listing",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_hard_link(listing, stale);
       }},
      {"dangling link",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_symlink(listing.string() + ".gone", stale);
       }},
      {"old text", [](const fs::path& stale, const fs::path&, const fs::path&) {
         WriteFile(stale, "half a listing\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneArea b;
    b.board.Write();
    const fs::path outside = b.dir / "outside.txt";
    WriteFile(outside, "not the board's\r\n");
    c.make(b.Host(kStale), b.Host(kListing), outside);
    const std::string before = b.Text(kListing);

    const ProgramResult r = b.Run({"/REMOVE"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(outside), "not the board's\r\n");
    const std::string after = b.Text(kListing);
    EXPECT_EQ(after.find("OLD.ZIP"), std::string::npos) << after;
    EXPECT_NE(after.find("NEW.ZIP"), std::string::npos) << after;
    EXPECT_EQ(after, before.substr(0, before.find("OLD.ZIP")) +
                         before.substr(before.find("NEW.ZIP")));
    EXPECT_FALSE(fs::is_symlink(b.Host(kListing)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.Host(kStale))));
  }
}

}  // namespace
}  // namespace vnt::test
