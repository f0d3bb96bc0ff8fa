#pragma once
// Shared file access with retries: opens that deny other programs nothing, a one-line
// report for every failed call, and repeated opens and reads with 3-second pauses.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console_output.h"
#include "platform/file_system.h"

namespace vnt {

/// A device that takes a written text in place of a file: the printer.
class TextDevice {
 public:
  virtual ~TextDevice() = default;
  /// Starts taking a text: 0 or a DOS code.
  virtual int Start() = 0;
  /// Hands count bytes over: 0, or a DOS code with written set.
  virtual int Write(const char* buffer, size_t count, size_t& written) = 0;
  /// Ends the text and waits until the device has taken all of it: 0 or a DOS code.
  virtual int Finish() = 0;
};

class SharedFile {
 public:
  /// retryCountText is the value of RETRY_COUNT, or nullptr when it is unset.
  SharedFile(FileSystem& fs, Clock& clock, ConsoleOutput& console, const char* retryCountText);

  FileSystem& Fs() { return fs_; }
  Clock& Time() { return clock_; }

  /// Opens an existing file (access 0 read, 2 read and write); -1 on failure.
  DosHandle OpenShared(std::string_view name, int access);
  /// A handle the caller opened for reading on the name itself, taken on as if
  /// OpenShared had given it: the name becomes the current one.
  DosHandle AdoptShared(std::string_view name, DosHandle handle);
  /// Creates a file that must not exist yet, never through a link; -1 on failure.
  /// quiet: a failure is not reported (the caller looks, and tries again).
  DosHandle CreateSharedNew(std::string_view name, bool quiet = false);
  /// Creates `temporary` for a file that takes `name` once it is written, never through a
  /// link: what stands at name must be nothing or a regular file with no other name, and a
  /// file left at temporary by an earlier run is removed first. A failure is reported as a
  /// failed creation of name; -1.
  DosHandle CreateSharedBeside(std::string_view name, std::string_view temporary);
  /// Opens a file to append to, never through a link: one that exists must be a regular
  /// file with no other name (5, reported once, when it is not); a missing one is created
  /// where nothing stands, with the owner and group of its directory. created: the file was
  /// missing and a creation was made, whether or not it succeeded. -1 on failure.
  DosHandle OpenSharedToAppend(std::string_view name, bool& created);
  /// As CreateSharedNew for the device that the name stands for; false on failure.
  bool StartDevice(std::string_view name, TextDevice& device);
  /// As WriteShared, the bytes going to the device.
  bool WriteDevice(TextDevice& device, const char* buffer, uint32_t count);
  /// Bytes read, or -1; retried while access is denied.
  int32_t ReadShared(DosHandle handle, char* buffer, uint32_t count);
  /// Writes count bytes; false when the write failed or stored fewer bytes.
  bool WriteShared(DosHandle handle, const char* buffer, uint32_t count);
  /// Moves the file pointer. False on failure.
  bool SeekShared(DosHandle handle, int32_t offset, int origin);
  void CloseShared(DosHandle handle);
  /// action 0 gets, 1 sets the packed time and date. False on failure.
  bool FileTimes(DosHandle handle, int action, uint16_t& time, uint16_t& date);
  /// As above with the full stamp, so that a copy keeps its source's precision.
  bool FileTimes(DosHandle handle, int action, DosFileTime& stamp);
  /// The same for a handle the caller opened on name: a failure's line names it.
  bool FileTimesOf(std::string_view name, DosHandle handle, int action, DosFileTime& stamp);
  /// True when a directory entry matches the name (wildcards allowed).
  bool FileExists(std::string_view name);
  /// The kind and identity of the named entry itself: 0, or 2 or 3 when nothing has the
  /// name; any other failure (a directory that cannot be searched) gets the error line.
  int IdentifyShared(std::string_view name, FileIdentity& identity);
  /// Positions a file opened for appending over a trailing Ctrl-Z.
  void SeekToEndMarker(DosHandle handle);
  /// The console line " DOS error [..] on file [..] during [..]" and a 3-second pause.
  void ReportDosError(int code, int operation);
  /// Waits on the tick clock; ends early at midnight.
  void PauseMs(int32_t ms);

  /// The DOS code of the last open or creation that failed (0 after a success).
  int LastOpenError() const { return lastOpenError_; }
  /// A name as the layer uses it: trailing blanks and controls removed, never cut.
  static std::string PreparedName(std::string_view name);

 private:
  bool PrepareName(std::string_view name);
  DosHandle Created(int code, DosHandle handle);
  bool NeverAFile(const std::string& name, int access);
  /// Closes a handle the program will not use and reports why; -1.
  DosHandle Refused(DosHandle handle, int code, int operation);
  /// A file the program has just created takes the owner and group of its directory.
  int GiveDirectoryOwner(DosHandle handle);

  FileSystem& fs_;
  Clock& clock_;
  ConsoleOutput& console_;
  int16_t retryCount_ = 5;
  std::string currentFileName_;
  int32_t lastPosition_ = 0;  // where the last seek left the file pointer
  int lastOpenError_ = 0;
};

/// Index of each operation's name in the error line.
enum SharedOperation : int {
  kOpOpen = 0, kOpCreate = 1, kOpClose = 2, kOpTimes = 3, kOpRead = 4,
  kOpWrite = 5, kOpRSeek = 6, kOpLSeek = 7, kOpLock = 8, kOpUnlock = 9,
};

}  // namespace vnt
