/*
 * Builds conference files and DIR-list files on a fake file system, runs BuildConferenceListings
 * on the names in confNames and checks the areas, the table's fields and how a run ends. The
 * helpers lay out the two formats: Block gives the lines of one conference, Join puts blocks into
 * one file, and Record gives the bytes of one DIR-list record. DirFiles turns the resulting areas
 * into strings, so that a whole list, order included, is compared at once.
 */
#include "dirlist/conference_listings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/screen.h"
#include "support/area_fixture.h"
#include "support/board_writer.h"

namespace vnt {
namespace {

using test::AreaFixture;
using test::CrLf;

// Cuts or pads with blanks to an exact width, as descriptions read from a record keep the blanks
// that fill their field.
std::string Field(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

const auto Record = test::DirListRecordBytes;

// A conference's block: line 1 its name line, 15 and 16 its upload area, 31 its DIR-list.
std::vector<std::string> Block(const std::string& nameLine, const std::string& uploadDir,
                               const std::string& uploadPath, const std::string& dirList) {
  std::vector<std::string> lines(33, " filler");
  lines[0] = nameLine;
  lines[14] = uploadDir;
  lines[15] = uploadPath;
  lines[30] = dirList;
  return lines;
}

// The blocks follow each other with nothing between them; a search finds the next one only by its
// name line.
std::string Join(std::vector<std::vector<std::string>> blocks) {
  std::vector<std::string> all;
  for (auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return CrLf(all);
}

std::vector<std::string> DirFiles(const Run& run) {
  std::vector<std::string> out;
  for (const Area& a : run.table.confAreas)
    out.push_back(a.dirFile + "|" + a.downloadPath + "|" + a.description);
  return out;
}

// The Main Board block is in the file but not among the names, so none of its areas may appear.
// "ALPHA 1 2" is found by its first word alone.
TEST(BuildConferenceListings, AreasOfEachConferenceThenTheUploadAreas) {
  AreaFixture f;
  f.run.settings.confFile = "C:\\PCB\\CNAMES";
  f.t.fs.AddFile("C:\\PCB\\CNAMES",
                 Join({Block("Main Board", "C:\\PCB\\UP", "C:\\UP\\", "C:\\PCB\\DIR.LST"),
                       Block("ALPHA 1 2", "C:\\A\\UPLOAD.DIR", "C:\\A\\UP\\", "C:\\A\\DIR.LST"),
                       Block("Beta", "C:\\B\\UPLOAD.DIR", "C:\\B\\UP\\", "C:\\B\\DIR.LST"),
                       Block("GAMMA", "", "", "C:\\G\\DIR.LST")}));
  // The blanks around the two paths are expected to be gone from the area.
  f.t.fs.AddFile("C:\\A\\DIR.LST", Record("  C:\\A\\DIR1 ", " C:\\A\\F1\\", "A one ") +
                                       Record("C:\\A\\DIR2", "C:\\A\\F2\\", "A two"));
  f.t.fs.AddFile("C:\\B\\DIR.LST", Record("C:\\B\\DIR1", "C:\\B\\F1\\", "B one") +
                                       Record("C:\\B\\DIR2", "C:\\B\\F2\\", "B two"));
  f.t.fs.AddFile("C:\\G\\DIR.LST", Record("C:\\G\\DIR1", "C:\\G\\F1\\", "G one"));
  // Matched in any letter case; GAMMA has no upload listing.
  f.run.table.confNames = {"alpha", "BETA", "Gamma"};

  BuildConferenceListings(f.run);

  const std::string a1desc = Field("A one ", 35);
  // The records of all conferences come first, in the order of the names, and only then the upload
  // areas. GAMMA's upload line is empty and adds none, which leaves five records and two upload
  // areas.
  EXPECT_EQ(DirFiles(f.run),
            (std::vector<std::string>{"C:\\A\\DIR1|C:\\A\\F1\\|" + a1desc,
                                      "C:\\A\\DIR2|C:\\A\\F2\\|" + Field("A two", 35),
                                      "C:\\B\\DIR1|C:\\B\\F1\\|" + Field("B one", 35),
                                      "C:\\B\\DIR2|C:\\B\\F2\\|" + Field("B two", 35),
                                      "C:\\G\\DIR1|C:\\G\\F1\\|" + Field("G one", 35),
                                      "C:\\A\\UPLOAD.DIR|C:\\A\\UP\\|Upload Directory",
                                      "C:\\B\\UPLOAD.DIR|C:\\B\\UP\\|Upload Directory"}));
  EXPECT_EQ(f.run.table.confNames,
            (std::vector<std::string>{"C:\\A\\DIR.LST", "C:\\B\\DIR.LST", "C:\\G\\DIR.LST"}));
  // GAMMA keeps its place with an empty string, so that the index of a conference stays the same
  // in all the lists.
  EXPECT_EQ(f.run.table.confUploadDir,
            (std::vector<std::string>{"C:\\A\\UPLOAD.DIR", "C:\\B\\UPLOAD.DIR", ""}));
  EXPECT_EQ(f.run.table.confUploadPath,
            (std::vector<std::string>{"C:\\A\\UP\\", "C:\\B\\UP\\", ""}));
  EXPECT_EQ(f.t.recorded.events, std::vector<std::string>{"loading conference files"});
}

TEST(BuildConferenceListings, EachConferenceIsSoughtFromTheTopOfTheFile) {
  // CONFS need not follow the file's order, and a name may be given twice.
  AreaFixture f;
  f.run.settings.confFile = "C:\\PCB\\CNAMES";
  f.t.fs.AddFile("C:\\PCB\\CNAMES",
                 Join({Block("ALPHA", "C:\\A\\UPLOAD.DIR", "C:\\A\\UP\\", "C:\\A\\DIR.LST"),
                       Block("BETA", "", "", "C:\\B\\DIR.LST")}));
  f.t.fs.AddFile("C:\\A\\DIR.LST", Record("C:\\A\\DIR1", "C:\\A\\F1\\", "A one"));
  f.t.fs.AddFile("C:\\B\\DIR.LST", Record("C:\\B\\DIR1", "C:\\B\\F1\\", "B one"));
  // BETA's block is the later one, so ALPHA is found after it only if the file is read from the
  // top again. The second ALPHA needs the same.
  f.run.table.confNames = {"BETA", "ALPHA", "ALPHA"};
  BuildConferenceListings(f.run);
  EXPECT_EQ(f.run.table.confNames,
            (std::vector<std::string>{"C:\\B\\DIR.LST", "C:\\A\\DIR.LST", "C:\\A\\DIR.LST"}));
  // The repeated name is not merged: its record and its upload area both appear twice.
  EXPECT_EQ(DirFiles(f.run),
            (std::vector<std::string>{"C:\\B\\DIR1|C:\\B\\F1\\|" + Field("B one", 35),
                                      "C:\\A\\DIR1|C:\\A\\F1\\|" + Field("A one", 35),
                                      "C:\\A\\DIR1|C:\\A\\F1\\|" + Field("A one", 35),
                                      "C:\\A\\UPLOAD.DIR|C:\\A\\UP\\|Upload Directory",
                                      "C:\\A\\UPLOAD.DIR|C:\\A\\UP\\|Upload Directory"}));
}

TEST(BuildConferenceListings, UnmatchedNamesAndMissingFiles) {
  // A name that matches no block is its own DIR-list file; one with a blank never matches.
  AreaFixture f;
  f.run.settings.confFile = "C:\\PCB\\CNAMES";
  f.t.fs.AddFile("C:\\PCB\\CNAMES",
                 Join({Block("TWO WORDS", "C:\\T\\UP", "C:\\T\\", "C:\\T\\DIR.LST")}));
  // Stands under the very name given in confNames, which is kept when no block matches and then
  // opened as a DIR-list file.
  f.t.fs.AddFile("C:\\OWN.LST", Record("C:\\OWN\\DIR1", "C:\\OWN\\", "Own"));
  f.run.table.confNames = {"C:\\OWN.LST"};
  BuildConferenceListings(f.run);
  ASSERT_EQ(f.run.table.confAreaCount(), 1);
  EXPECT_EQ(f.run.table.confAreas[0].dirFile, "C:\\OWN\\DIR1");

  AreaFixture blank;
  blank.run.settings.confFile = "C:\\PCB\\CNAMES";
  blank.t.fs.AddFile("C:\\PCB\\CNAMES", Join({Block("TWO WORDS", "", "", "C:\\T\\DIR.LST")}));
  // The name line gives just "TWO" to compare, so the block is not found and "TWO WORDS" is itself
  // taken as the file to open.
  blank.run.table.confNames = {"TWO WORDS"};
  // No file of that name: the DIR-list open fails, a run-time error.
  EXPECT_GT(blank.t.Halts([&] { BuildConferenceListings(blank.run); }), 1000);

  // A missing conference file: its console line and exit code 1.
  AreaFixture missing;
  missing.run.settings.confFile = "C:\\PCB\\NOCNAMES";
  missing.run.table.confNames = {"ALPHA"};
  // The first open of the conference file has its own way out, with exit code 1 instead of a
  // run-time error's number above 1000.
  EXPECT_EQ(missing.t.Halts([&] { BuildConferenceListings(missing.run); }), 1);
  EXPECT_EQ(missing.t.recorded.Lines("notice"),
            std::vector<std::string>{"notice failed call: DOS ERROR: File not found C:\\PCB\\NOCNAMES "
                                     "(at C:\\PCB\\NOCNAMES)"});
  // The notice has to come before the halt, or it would not be shown.
  EXPECT_EQ(missing.t.recorded.events.back(), "halting");
}

TEST(BuildConferenceListings, BlockLinesPastTheEndAreEmpty) {
  AreaFixture f;
  f.run.settings.confFile = "C:\\PCB\\CNAMES";
  // The block stops after line 15: no upload path, no DIR-list name.
  std::vector<std::string> cut = Block("SHORT", "C:\\S\\UPLOAD.DIR", "x", "y");
  cut.resize(15);
  f.t.fs.AddFile("C:\\PCB\\CNAMES", CrLf(cut));
  f.run.table.confNames = {"SHORT"};
  // The empty DIR-list name cannot be opened.
  EXPECT_GT(f.t.Halts([&] { BuildConferenceListings(f.run); }), 1000);
  // The table can be checked after the stop because the blocks are all looked up before the first
  // DIR-list file is opened.
  EXPECT_EQ(f.run.table.confUploadDir[0], "C:\\S\\UPLOAD.DIR");
  EXPECT_EQ(f.run.table.confUploadPath[0], "");
  EXPECT_EQ(f.run.table.confNames[0], "");
}

}  // namespace
}  // namespace vnt
