#pragma once
// DIR-list files: PCBoard's table of a board's file areas, one 96-byte record per
// area with no header. The main board and every conference have one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "run/run.h"

namespace vnt {

/// The fixed record of a DIR-list file, its fields as stored (blank-padded), each ending
/// at its first NUL.
struct DirListRecord {
  static constexpr size_t kSize = 96;
  static constexpr size_t kDirFileOffset = 0, kDirFileSize = 30;
  static constexpr size_t kDownloadPathOffset = 30, kDownloadPathSize = 30;
  static constexpr size_t kDescriptionOffset = 60, kDescriptionSize = 35;
  // Byte 95 is PCBoard's sort type; nothing here uses it.

  std::string dirFile;       ///< path of the area's DIR listing
  std::string downloadPath;  ///< directory of the area's files
  std::string description;

  /// The record held in the first kSize bytes of bytes.
  static DirListRecord FromBytes(std::string_view bytes);
  /// The area it describes: both paths trimmed at both ends, the description kept as it is.
  Area ToArea() const;
};

/// Appends one area per whole record of the named DIR-list file, in file order; a
/// trailing partial record is ignored. The file is opened directly for reading and
/// writing (no retries); a failed open, read or close is a run-time error with its code.
void ReadDirListFile(FileSystem& fs, const std::string& name, AreaList& areas);

}  // namespace vnt
