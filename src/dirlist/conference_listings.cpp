/*
 * Builds the areas of the conferences in two passes over one table. The first looks up each name
 * in the conference file and overwrites it with the name of that conference's DIR-list file; the
 * second opens the files so named and then adds the upload areas. The order matters, since
 * confNames changes its meaning between the two.
 */
#include "dirlist/conference_listings.h"

#include <string>

#include "dirlist/dir_list_file.h"
#include "fileio/run_error.h"
#include "util/text.h"

namespace vnt {

namespace {

constexpr size_t kLineCapacity = 100;
constexpr size_t kNameWordWidth = 30;
constexpr size_t kUploadWidth = 60;
constexpr size_t kDirListNameWidth = 40;
constexpr size_t kDirFileWidth = 30;

// Past the end of the file a line is empty.
std::string ReadOrEmpty(SharedTextFile& file) {
  return file.AtEnd() ? std::string() : file.ReadLine(kLineCapacity);
}

// Reads count lines and gives the last of them.
std::string SkipTo(SharedTextFile& file, int count) {
  std::string line;
  for (int k = 0; k < count; ++k) line = ReadOrEmpty(file);
  return line;
}

// Looks for conference c's name line from the top of the file and takes block
// lines 15, 16 and 31 after it; a name without a block keeps its name (false).
bool FindBlock(ConferenceTable& table, SharedTextFile& confFile, size_t c) {
  const std::string wanted = UpperCase(table.confNames[c]);
  while (!confFile.AtEnd()) {
    const std::string line = confFile.ReadLine(kLineCapacity);
    // Only the first word of a line counts, cut to 30 characters, so a wanted name that holds a
    // blank or is longer never matches.
    if (UpperCase(Cut(ExtractWords(1, 1, line), kNameWordWidth)) != wanted) continue;
    table.confUploadDir[c] = Cut(SkipTo(confFile, 14), kUploadWidth);
    table.confUploadPath[c] = Cut(SkipTo(confFile, 1), kUploadWidth);
    table.confNames[c] = Cut(SkipTo(confFile, 15), kDirListNameWidth);
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> FindConferenceBlocks(Run& run, ConferenceTable& table) {
  SharedTextFile confFile(run.files);
  confFile.AssignShared(run.settings.confFile);
  if (uint16_t result = confFile.OpenRead(); result != 0) {
    HaltOnFailedOpen(run, result, run.settings.confFile, kExitFailure);
  }

  const size_t confCount = table.confNames.size();
  // Sized to confNames, so one index serves all three; a conference not found keeps empty upload
  // fields.
  table.confUploadDir.assign(confCount, std::string());
  table.confUploadPath.assign(confCount, std::string());
  table.confAreas.clear();

  std::vector<std::string> notFound;
  for (size_t c = 0; c < confCount; ++c) {
    // The first round uses the file opened above; later ones open it again to start at the top.
    if (c > 0) {
      if (uint16_t result = confFile.OpenRead(); result != 0) RaiseRuntimeError(result, "opening", run.settings.confFile);
    }
    if (!FindBlock(table, confFile, c)) notFound.push_back(table.confNames[c]);
  }
  confFile.Close();
  return notFound;
}

void ReadConferenceAreas(Run& run, ConferenceTable& table) {
  const size_t confCount = table.confNames.size();
  for (size_t c = 0; c < confCount; ++c)
    ReadDirListFile(run.fs, table.confNames[c], table.confAreas);
  for (size_t c = 0; c < confCount; ++c) {
    // An empty upload listing name gives no area.
    if (table.confUploadDir[c].empty()) continue;
    table.confAreas.push_back(Area{Cut(table.confUploadDir[c], kDirFileWidth),
                                   table.confUploadPath[c], "Upload Directory"});
  }
}

void BuildConferenceListings(Run& run) {
  run.progress.Loading(LoadStage::kConferenceFiles);
  FindConferenceBlocks(run, run.table);
  ReadConferenceAreas(run, run.table);
}

}  // namespace vnt
