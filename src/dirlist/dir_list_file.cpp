#include "dirlist/dir_list_file.h"

#include "fileio/run_error.h"
#include "util/text.h"

namespace vnt {

namespace {

// DOS tools pad a field with NULs as often as with blanks; the field ends at the first.
std::string Field(std::string_view bytes, size_t offset, size_t size) {
  std::string_view field = bytes.substr(offset, size);
  return std::string(field.substr(0, field.find('\0')));
}

}  // namespace

DirListRecord DirListRecord::FromBytes(std::string_view bytes) {
  DirListRecord record;
  record.dirFile = Field(bytes, kDirFileOffset, kDirFileSize);
  record.downloadPath = Field(bytes, kDownloadPathOffset, kDownloadPathSize);
  record.description = Field(bytes, kDescriptionOffset, kDescriptionSize);
  return record;
}

Area DirListRecord::ToArea() const {
  Area area;
  area.dirFile = dirFile;
  TrimBlanks(area.dirFile);
  area.downloadPath = downloadPath;
  TrimBlanks(area.downloadPath);
  area.description = description;
  return area;
}

void ReadDirListFile(FileSystem& fs, const std::string& name, AreaList& areas) {
  DosHandle handle = kNoHandle;
  if (int code = fs.Open(name, 2, handle); code != 0) RaiseRuntimeError(code, "opening", name);

  // Whole records are taken as they arrive; the bytes of a record split across two
  // reads wait in `pending`.
  std::string pending;
  char buffer[DirListRecord::kSize * 64];
  for (;;) {
    size_t got = 0;
    if (int code = fs.Read(handle, buffer, sizeof buffer, got); code != 0) {
      fs.Close(handle);
      RaiseRuntimeError(code, "reading", name);
    }
    if (got == 0) break;
    pending.append(buffer, got);
    size_t used = 0;
    for (; pending.size() - used >= DirListRecord::kSize; used += DirListRecord::kSize) {
      areas.push_back(
          DirListRecord::FromBytes(std::string_view(pending).substr(used, DirListRecord::kSize))
              .ToArea());
    }
    pending.erase(0, used);
  }
  if (int code = fs.Close(handle); code != 0) RaiseRuntimeError(code, "closing", name);
}

}  // namespace vnt
