// Text-file line reading: whatever the bytes and whatever the block size, the lines
// read are those of the plain reading, and written back they make the same text.

#include <string>
#include <string_view>
#include <vector>

#include "fileio/shared_text_file.h"
#include "fuzz_support.h"
#include "support/test_run.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kText = "C:\\TEXT.TXT";
constexpr const char* kCopy = "C:\\COPY.TXT";

std::vector<std::string> ReadAll(test::TestRun& t, size_t blockSize, size_t capacity) {
  SharedTextFile file(t.files);
  file.AssignShared(kText);
  file.SetBufferSize(blockSize);
  Check(file.OpenRead() == 0, "an existing file opens for reading");
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadLine(capacity));
  file.Close();
  return lines;
}

// The whole lines, each read where it lies in the buffer; a line stays readable while
// the next block is read in.
std::vector<std::string> ReadAllInPlace(test::TestRun& t, size_t blockSize) {
  SharedTextFile file(t.files);
  file.AssignShared(kText);
  file.SetBufferSize(blockSize);
  Check(file.OpenRead() == 0, "an existing file opens for reading");
  std::vector<std::string> lines;
  while (!file.AtEnd()) {
    lines.emplace_back(file.ReadLineView());
    file.AtEnd();
    Check(file.LastLine() == lines.back(), "a line read in place outlasts the next block",
          lines.back());
  }
  file.Close();
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace
}  // namespace vnt::fuzz

// Byte 0 gives the block size (1 to 256), byte 1 the line capacity (0 to 255); the
// rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  if (size < 2) return 0;
  const size_t blockSize = size_t{data[0]} + 1;
  const size_t capacity = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::vector<std::string> want = TextLines(bytes, capacity);

  test::TestRun t;
  t.fs.AddFile(kText, std::string(bytes));
  const Ending ending = Guarded([&] {
    Check(ReadAll(t, blockSize, capacity) == want, "lines read in small blocks", bytes);
    Check(ReadAll(t, kDefaultTextBuffer, capacity) == want, "lines read in large blocks", bytes);
    Check(ReadAllInPlace(t, blockSize) == TextLines(bytes, bytes.size()), "lines read in place",
          bytes);

    SharedTextFile copy(t.files);
    copy.AssignShared(kCopy);
    copy.SetBufferSize(blockSize);
    Check(copy.OpenWriteNew() == 0, "a new file opens for writing");
    for (const std::string& line : want) copy.WriteLine(line);
    copy.Close();
    Check(t.fs.Contents(kCopy) == Joined(want), "lines written end in CR LF, nothing else",
          bytes);
  });
  Check(ending.kind == Ending::kReturned, "reading and writing over sound files never stop",
        Described(ending, bytes));
  return 0;
}
