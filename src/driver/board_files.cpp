/*
 * Follows the chain of PCBoard files: PCBOARD.DAT names the conference file, which names the
 * DIR-list file, whose records become the main-board areas. Values are picked by line number, and
 * each pick reopens its file and counts from the top, so picks may come in any order. A refused
 * open of either text file ends the run.
 */
#include "driver/board_files.h"

#include "dirlist/dir_list_file.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr size_t kLineWidth = 100;

/// Line n of the file counted from its first line, at most 100 characters; a line past
/// the end is empty. The file is reopened first; a refused reopen ends the run.
std::string ReadLineN(Run& run, SharedTextFile& file, const std::string& name, int n,
                      int exitCode) {
  if (uint16_t result = file.OpenRead(); result != 0) {
    HaltOnFailedOpen(run, result, name, exitCode);
  }
  for (int line = 1; line < n && !file.AtEnd(); ++line) file.ReadLine(kLineWidth);
  if (file.AtEnd()) return {};
  return file.ReadLine(kLineWidth);
}

}  // namespace

void LoadPcboardFiles(Run& run) {
  RunSettings& settings = run.settings;
  run.progress.Loading(LoadStage::kBoardFiles);

  SharedTextFile pcboardDat(run.files);
  pcboardDat.AssignShared(settings.pcbFile);
  auto pcbLine = [&](int n) {
    return ReadLineN(run, pcboardDat, settings.pcbFile, n, kExitFailure);
  };
  settings.confFile = Cut(pcbLine(31), 40);
  settings.titleText = Cut(pcbLine(94), 255);
  settings.callerLogSuffix = Cut(pcbLine(91), 1);

  // This first open gives a missing conference file its own exit code; a later refusal inside
  // confLine ends with kExitFailure.
  SharedTextFile confFile(run.files);
  confFile.AssignShared(settings.confFile);
  if (uint16_t result = confFile.OpenRead(); result != 0) {
    HaltOnFailedOpen(run, result, settings.confFile, kExitConferenceFileMissing);
  }
  settings.callerLogFile = Cut(pcbLine(30), 40);
  pcboardDat.Close();

  auto confLine = [&](int n) {
    return ReadLineN(run, confFile, settings.confFile, n, kExitFailure);
  };
  settings.mainDirList = Cut(confLine(31), 30);
  settings.mainUploadDir = Cut(confLine(15), 30);
  settings.mainUploadPath = Cut(confLine(16), 60);
  confFile.Close();

  run.table.mainAreas.clear();
  ReadDirListFile(run.fs, settings.mainDirList, run.table.mainAreas);

  Area upload;
  upload.dirFile = settings.mainUploadDir;
  // Only the area's copy is trimmed; settings.mainUploadDir keeps its blanks.
  TrimBlanks(upload.dirFile);
  upload.downloadPath = settings.mainUploadPath;
  upload.description = "Upload Directory        ";
  run.table.mainAreas.push_back(upload);
}

}  // namespace vnt
