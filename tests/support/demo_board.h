#pragma once
// The demo board that `mkboard DIR` writes, and the large benchmark board of
// `mkboard --large DIR`.
//
// Demo board, NUMDAYS 730 (days old in brackets):
//   main board  DIR1 C:\FILES\UTILS    utilities: 1500, 800, 731, 730, 729, 3, and
//                                      KEEPME.ZIP (1000) named in the exclude file
//               DIR2 C:\FILES\GAMES    games: 900, "DELETED ", "OFF-LINE" (its file in
//                                      C:\OFFLINE), 100
//               DIR3 C:\FILES\TEXT     an area named in the exclude file (2000)
//               upload C:\FILES\UPLOAD 1 and 760, and the DLFILE directory
//   SUPPORT     two areas and an upload area
//   ARCHIVE     one area whose listing starts with an empty line, no upload area
// with C:\PCB\VNT.EXC, C:\OFFLINE, report C:\VNT.RPT, BAKS YES, CALLERLOG, in vnt.cfg.

#include <filesystem>

#include "support/board_writer.h"

namespace vnt::test {

/// The demo board on drive C: at driveC, not yet written.
Board DemoBoard(const std::filesystem::path& driveC);

/// Size of the benchmark board.
struct LargeBoardOptions {
  int areas = 200;               ///< half on the main board, half in conference BENCH
  int entries = 5000;            ///< entries per area
  int continuationPercent = 30;  ///< share of entries with a continuation line
  int days = 800;                ///< ages are spread over minDays to this many days
  bool files = false;            ///< also create the listed files, empty unless fileBytes
  int minDays = 0;               ///< the youngest age
  int fileBytes = 0;             ///< bytes in each listed file that files creates
  /// Each listing also has, before its other entries, an entry marked "DELETED " whose
  /// file is not there.
  bool deletedEntry = false;
};

/// Writes the benchmark board at driveC, one listing line at a time.
void WriteLargeBoard(const std::filesystem::path& driveC, const LargeBoardOptions& options);

}  // namespace vnt::test
