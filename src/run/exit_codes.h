#pragma once
// The exit codes a batch file can test. A run-time error exits with its own number.

namespace vnt {

enum ExitCode : int {
  kExitNormal = 0,
  /// Help shown, a configuration or PCBoard-file failure, a temporary file that cannot be
  /// created, ESC.
  kExitFailure = 1,
  /// The conference file named in PCBOARD.DAT cannot be opened.
  kExitConferenceFileMissing = 2,
  /// A DIR listing cannot be opened.
  kExitListingMissing = 3,
};

}  // namespace vnt
