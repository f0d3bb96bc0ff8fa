#pragma once
// Runs the built vnt (VNT_BINARY) headless, as cron would: stdin from /dev/null,
// stdout and stderr captured, in a chosen directory with extra environment variables.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vnt::test {

struct ProgramResult {
  int exitCode = -1;   ///< the process's exit status, or -1 when it did not exit normally
  std::string out;     ///< everything written to stdout (UTF-8 lines)
  std::string err;     ///< everything written to stderr
  /// stdout split into lines, line ends removed.
  std::vector<std::string> Lines() const;
};

/// text split into lines, line ends (LF or CR LF) removed.
std::vector<std::string> SplitLines(const std::string& text);

/// The test's own environment with env on top: "NAME=value" entries, where a name
/// given an empty value is removed.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env);

/// Runs VNT_BINARY with args in directory cwd; env entries are set (or, with an empty
/// value, removed) on top of the test's own environment.
ProgramResult RunVnt(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& env = {});

/// The libfaketime library to preload (LD_PRELOAD) for a run on a fake clock; empty when
/// it is not installed.
std::string FakeTimeLibrary();

/// The smallest board a run gets through, under dir standing for drive C:
/// (VNT_DRIVE_C=dir): C:\PCB\PCBOARD.DAT titled "Test Board", its conference file
/// C:\PCB\CNAMES, an empty DIR-list file C:\PCB\DIR.LST and an empty upload listing
/// C:\PCB\UPLOAD.DIR for the files in C:\FILES\UPLOAD.
void WriteSmallBoard(const std::filesystem::path& dir);

/// The 25 text lines of a VNT_SCREEN_DUMP file, as UTF-8.
std::vector<std::string> DumpText(const std::filesystem::path& dump);
/// The 25 attribute lines of a VNT_SCREEN_DUMP file: two upper-case hex digits per cell.
std::vector<std::string> DumpAttributes(const std::filesystem::path& dump);

}  // namespace vnt::test
