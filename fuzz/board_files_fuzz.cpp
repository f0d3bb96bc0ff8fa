// PCBOARD.DAT, the conference file and the main board's DIR-list file: any texts give
// the numbered lines as read, cut to their widths, one area per record (each field
// ending at its first NUL) plus the upload area last; a run stops only for a file that
// is not there.

#include <string>
#include <string_view>
#include <vector>

#include "driver/board_files.h"
#include "fuzz_support.h"
#include "support/test_run.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kPcboardDat = "C:\\PCB\\PCBOARD.DAT";
constexpr const char* kConferenceFile = "C:\\PCB\\CNAMES";
constexpr const char* kDirList = "C:\\PCB\\DIR.LST";

// Line n (from 1) of a file, as read with at most 100 characters; empty past the end.
std::string LineOf(const std::vector<std::string>& lines, size_t n, size_t width) {
  return n <= lines.size() ? lines[n - 1].substr(0, width) : std::string();
}

}  // namespace
}  // namespace vnt::fuzz

// The input holds PCBOARD.DAT, a NUL, the conference file, a NUL and the DIR-list file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> parts = SplitAtNul(bytes, 3);
  test::TestRun t;
  t.fs.AddFile(kPcboardDat, parts[0]);
  t.fs.AddFile(kConferenceFile, parts[1]);
  t.fs.AddFile(kDirList, parts[2]);
  RunSettings& s = t.run.settings;
  s.pcbFile = kPcboardDat;

  const Ending ending = Guarded([&] { LoadPcboardFiles(t.run); });
  const std::vector<std::string> pcb = TextLines(parts[0], 100);
  Check(s.confFile == LineOf(pcb, 31, 40), "the conference file: line 31, 40 characters", bytes);
  Check(s.titleText == LineOf(pcb, 94, 100), "the title: line 94, 100 characters", bytes);
  Check(s.callerLogSuffix == LineOf(pcb, 91, 1), "the caller log suffix: line 91, 1 character",
        bytes);
  const std::string confName = SharedFile::PreparedName(s.confFile);
  if (ending.kind == Ending::kHalted) {
    Check(ending.code == 2 && !t.fs.Exists(confName),
          "only a conference file that is not there stops the run, with exit code 2",
          Described(ending, bytes));
    return 0;
  }

  const std::vector<std::string> conf = TextLines(t.fs.Contents(confName), 100);
  Check(s.callerLogFile == LineOf(pcb, 30, 40), "the caller log: line 30, 40 characters", bytes);
  Check(s.mainDirList == LineOf(conf, 31, 30) && s.mainUploadDir == LineOf(conf, 15, 30) &&
            s.mainUploadPath == LineOf(conf, 16, 60),
        "conference file lines 31, 15 and 16, cut to 30, 30 and 60", bytes);
  if (ending.kind == Ending::kRuntimeError) {
    Check(!t.fs.Exists(s.mainDirList),
          "only a DIR-list file that cannot be opened is a run-time error",
          Described(ending, bytes));
    return 0;
  }

  const AreaList& areas = t.run.table.mainAreas;
  const std::string dirList = t.fs.Contents(s.mainDirList);
  Check(areas.size() == dirList.size() / 96 + 1, "one area per record, and the upload area",
        bytes);
  for (size_t i = 0; i + 1 < areas.size(); ++i) {
    const std::string_view record = std::string_view(dirList).substr(i * 96, 96);
    Check(areas[i].dirFile == TrimmedBlanks(FixedField(record, 0, 30)) &&
              areas[i].downloadPath == TrimmedBlanks(FixedField(record, 30, 30)) &&
              areas[i].description == FixedField(record, 60, 35),
          "record fields end at their first NUL within their widths, the paths trimmed",
          record);
  }
  const Area& upload = areas.back();
  Check(upload.downloadPath == s.mainUploadPath && upload.description == "Upload Directory        " &&
            upload.dirFile == TrimmedBlanks(s.mainUploadDir),
        "the upload area comes last, its listing trimmed", bytes);
  return 0;
}
