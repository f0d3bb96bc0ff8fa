// DIR-list records: any bytes, read however the file system cuts its reads, give one
// area per whole 96-byte record with the fields where the record keeps them, each ending
// at its first NUL, and a failed read ends the run without leaving the file open.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dirlist/dir_list_file.h"
#include "fuzz_support.h"
#include "support/fake_file_system.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kDirList = "C:\\PCB\\DIR.LST";

// A file system whose reads bring at most `most` bytes, as a network drive may.
class ChoppedReads : public test::FakeFileSystem {
 public:
  size_t most = 0;  ///< 0: as many as asked
  int Read(DosHandle handle, char* buffer, size_t count, size_t& got) override {
    return FakeFileSystem::Read(handle, buffer, most == 0 ? count : std::min(count, most), got);
  }
};

}  // namespace
}  // namespace vnt::fuzz

// Byte 0: bits 0-6 the most bytes a read brings (0: all asked), bit 7 fails the first
// read. The rest is the DIR-list file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ChoppedReads fs;
  fs.most = data[0] & 0x7F;
  const bool failRead = (data[0] & 0x80) != 0;
  if (failRead) fs.FailNth(test::FsOp::kRead, 1, kAccessDenied);
  fs.AddFile(kDirList, std::string(bytes));

  AreaList areas;
  const Ending ending = Guarded([&] { ReadDirListFile(fs, kDirList, areas); });
  Check(fs.OpenHandles() == 0, "the DIR-list file is closed however the reading ends", bytes);
  if (failRead) {
    Check(ending.kind == Ending::kRuntimeError && ending.code == kAccessDenied,
          "a failed read is a run-time error with its code", Described(ending, bytes));
    return 0;
  }
  Check(ending.kind == Ending::kReturned, "a readable DIR-list file is read to its end",
        Described(ending, bytes));
  Check(areas.size() == bytes.size() / 96, "one area per whole record", bytes);
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::string_view record = bytes.substr(i * 96, 96);
    const std::string_view dirFile = FixedField(record, 0, 30);
    const std::string_view downloadPath = FixedField(record, 30, 30);
    const std::string_view description = FixedField(record, 60, 35);
    const Area& area = areas[i];
    Check(area.dirFile == TrimmedBlanks(dirFile),
          "bytes 0-29 up to their first NUL, trimmed: the listing", record);
    Check(area.downloadPath == TrimmedBlanks(downloadPath),
          "bytes 30-59 up to their first NUL, trimmed: the download path", record);
    Check(area.description == description,
          "bytes 60-94 up to their first NUL, as they stand: the description", record);
    Check(area.dirFile.find('\0') == std::string::npos &&
              area.downloadPath.find('\0') == std::string::npos &&
              area.description.find('\0') == std::string::npos,
          "no field of an area holds a NUL", record);

    const DirListRecord alone = DirListRecord::FromBytes(record);
    Check(alone.dirFile == dirFile && alone.downloadPath == downloadPath &&
              alone.description == description,
          "a record keeps its fields up to their first NUL, untrimmed", record);
    const Area fromRecord = alone.ToArea();
    Check(fromRecord.dirFile == area.dirFile && fromRecord.downloadPath == area.downloadPath &&
              fromRecord.description == area.description,
          "a record taken alone reads as in the file", record);
    std::string otherSort(record);
    otherSort[95] = static_cast<char>(~otherSort[95]);
    const DirListRecord sorted = DirListRecord::FromBytes(otherSort);
    Check(sorted.dirFile == alone.dirFile && sorted.downloadPath == alone.downloadPath &&
              sorted.description == alone.description,
          "byte 95, the sort type, changes no field", record);
  }
  return 0;
}
