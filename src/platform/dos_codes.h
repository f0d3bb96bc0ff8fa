#pragma once
// The DOS error codes that the file services answer with and that the run reports,
// named once.

namespace vnt {

inline constexpr int kInvalidFunction = 1;  ///< the platform cannot (no links, no kernel copy)
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
/// "Path not found" because the name leads out of its drive's directory (a link there):
/// told by the looks at a name, and never taken for a missing file.
inline constexpr int kPathLeadsOut = 0x100 | kPathNotFound;
inline constexpr int kAccessDenied = 5;
inline constexpr int kBadHandle = 6;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kLockViolation = 33;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskFull = 101;  ///< a write that failed or stored fewer bytes
inline constexpr int kFileNotOpen = 103;
inline constexpr int kDriveNotReady = 152;

/// True for the codes that say a name does not exist: the file or its directory.
constexpr bool IsNotFound(int code) { return code == kFileNotFound || code == kPathNotFound; }

}  // namespace vnt
