// The configuration file: any text either stops the run with exit code 1 after its
// message or fills the settings within their widths, numbers never negative, with the
// CONFS names in file order and the last PCB line winning.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "driver/configuration.h"
#include "fuzz_support.h"
#include "support/test_run.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kConfigFile = "C:\\PCB\\VNT.CFG";

bool HasLowerCase(std::string_view text) {
  return text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
}

// Only blanks count here, so a tab at either end passes, and an empty text is trimmed by
// definition.
bool Trimmed(std::string_view text) {
  return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

// Takes one line as TextLines gives it and checks the two halves that SplitConfigLine returns,
// whatever the keyword is.
void CheckSplit(const std::string& raw) {
  const ConfigLine line = SplitConfigLine(raw);
  Check(line.keyword.find_first_of(" ;") == std::string::npos && !HasLowerCase(line.keyword),
        "a keyword is one upper-case word before any comment", raw);
  Check(Trimmed(line.value) && line.value.find(';') == std::string::npos,
        "a value is trimmed and ends before any comment", raw);
  // The extra 1 stands for the separator between the halves: PCB with a 36-character value counts
  // 3 + 1 + 36 = 40.
  Check(line.keyword.size() + (line.value.empty() ? 0 : 1 + line.value.size()) <= 100,
        "keyword and value come from the first 100 characters", raw);
  Check(!line.keyword.empty() || line.value.empty(), "no value without a keyword", raw);
}

}  // namespace
}  // namespace vnt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  test::TestRun t;
  t.fs.AddFile(kConfigFile, std::string(bytes));
  // These files are in place before the load, so that a configuration naming them can find
  // something.
  t.fs.AddFile("C:\\DL1\\FIRST.ZIP", "1");
  t.fs.AddFile("C:\\DL1\\SECOND.ZIP", "2");
  t.fs.AddFile("C:\\PCB\\EXCLUDE.TXT", "KEEP.ZIP\r\n");
  t.run.args = {kConfigFile};

  const std::vector<std::string> lines = TextLines(bytes, 100);
  // This runs outside Guarded, so an exception thrown by the split itself is not turned into an
  // Ending.
  for (const std::string& line : lines) CheckSplit(line);

  const Ending ending = Guarded([&] { LoadConfiguration(t.run); });
  if (ending.kind == Ending::kHalted) {
    Check(ending.code == 1, "a configuration that is refused ends the run with exit code 1",
          Described(ending, bytes));
    // A halt can come part-way through the file, so the settings are not judged after one.
    return 0;
  }
  Check(ending.kind == Ending::kReturned, "reading a configuration is no run-time error",
        Described(ending, bytes));

  const RunSettings& s = t.run.settings;
  Check(s.pcbFile.size() <= 40 && s.reportFile.size() <= 100 && s.reason.size() <= 40 &&
            s.excludeFile.size() <= 60 && s.offlineDir.size() <= 60,
        "every text setting fits its width", bytes);
  Check(!HasLowerCase(s.offlineDir), "OFFLINE_DIR is upper-cased", s.offlineDir);
  Check(s.baks == "YES" || s.baks == "NO", "BAKS is YES or NO once the file is read", s.baks);
  Check(s.numDays >= 0 && s.pipe >= 0, "NUMDAYS and PIPE are never negative", bytes);

  // The expected values are built by replaying the lines. Each PCB line overwrites the one before,
  // even with an empty value, and a file without one leaves the name empty; each CONFS line adds
  // an entry, so duplicates stay.
  std::string pcbFile;
  std::vector<std::string> confNames;
  for (const std::string& raw : lines) {
    const ConfigLine line = SplitConfigLine(raw);
    if (line.keyword == "PCB") pcbFile = line.value.substr(0, 40);
    if (line.keyword == "CONFS") confNames.push_back(line.value.substr(0, 40));
  }
  Check(s.pcbFile == pcbFile, "the last PCB line wins", bytes);
  Check(t.run.table.confNames == confNames, "CONFS names in file order", bytes);
  std::vector<std::string> existing;
  for (const std::string& file : t.fs.FileNames()) {
    // Keeps what follows the last backslash, so C:\DL1\FIRST.ZIP becomes FIRST.ZIP. A name without
    // a backslash stays whole, because npos + 1 wraps to 0.
    existing.push_back(file.substr(file.find_last_of('\\') + 1));
  }
  // Names are compared without their directory, and an empty list passes.
  for (const std::string& name : t.run.downloadFiles) {
    Check(std::find(existing.begin(), existing.end(), name) != existing.end(),
          "DLFILE finds only files that exist", name);
  }
  return 0;
}
