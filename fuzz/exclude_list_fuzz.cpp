// The exclude file: any text gives the first word of each line with its comment cut,
// upper-cased and at most 60 characters, each of them found, and no other word of a line.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run/exclude_list.h"
#include "fuzz_support.h"
#include "support/test_run.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kExcludeFile = "C:\\PCB\\EXCLUDE.TXT";

// The words of each line of the file, its comment cut and upper-cased, read line by
// line as the text layer gives the lines: the first is the line's name.
std::vector<std::vector<std::string>> WordsIn(std::string_view bytes) {
  std::vector<std::vector<std::string>> lines;
  for (std::string line : TextLines(bytes, 255)) {
    line = line.substr(0, line.find(';'));
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::vector<std::string> words;
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos;
         at = line.find_first_not_of(' ', at)) {
      const size_t end = std::min(line.find(' ', at), line.size());
      words.push_back(line.substr(at, end - at));
      at = end;
    }
    if (!words.empty()) lines.push_back(std::move(words));
  }
  return lines;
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
  const std::vector<std::vector<std::string>> lines = WordsIn(bytes);
  std::set<std::string> names;
  for (const std::vector<std::string>& words : lines) names.insert(words[0].substr(0, 60));
  for (const std::string& name : names) {
    Check(t.run.excludeList.Contains(name), "the first word of each line, cut to 60, is found",
          name);
  }
  // The other words of a line are no names, unless some line begins with them.
  for (const std::vector<std::string>& words : lines) {
    for (size_t k = 1; k < words.size(); ++k) {
      if (names.contains(words[k])) continue;
      Check(!t.run.excludeList.Contains(words[k]), "a later word of a line is not found", words[k]);
    }
  }
  return 0;
}
