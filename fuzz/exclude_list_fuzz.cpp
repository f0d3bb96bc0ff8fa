// The exclude file: any text gives, in file order, the first word of each line with
// its comment cut, upper-cased and at most 60 characters, and each of them is found.

#include <string>
#include <string_view>
#include <vector>

#include "dirlist/exclude_list.h"
#include "fuzz_support.h"
#include "support/test_run.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kExcludeFile = "C:\\PCB\\EXCLUDE.TXT";

// The names the file holds, read line by line as the text layer gives the lines.
std::vector<std::string> NamesIn(std::string_view bytes) {
  std::vector<std::string> names;
  for (std::string line : TextLines(bytes, 255)) {
    line = line.substr(0, line.find(';'));
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first);
    line = line.substr(0, line.find(' '));
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    names.push_back(line.substr(0, 60));
  }
  return names;
}

}  // namespace
}  // namespace vnt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  test::TestRun t;
  t.run.settings.excludeFile = kExcludeFile;
  t.fs.AddFile(kExcludeFile, std::string(bytes));

  const Ending ending = Guarded([&] { LoadExcludeList(t.run); });
  Check(ending.kind == Ending::kReturned, "a readable exclude file is read to its end",
        Described(ending, bytes));
  Check(t.run.settings.excludeFile == kExcludeFile, "a readable exclude file stays in use");
  Check(t.run.excludeList.Names() == NamesIn(bytes), "the first word of each line, in file order", bytes);
  for (const std::string& name : t.run.excludeList.Names()) {
    Check(!name.empty() && name.size() <= 60, "a name has 1 to 60 characters", name);
    Check(name.find_first_of(" ;") == std::string::npos, "a name holds no blank and no comment",
          name);
    Check(t.run.excludeList.Contains(name), "every name loaded is found", name);
  }
  return 0;
}
