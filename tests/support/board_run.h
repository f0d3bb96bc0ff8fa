#pragma once
// A board in a temporary directory and headless runs of vnt on it, for whole-program
// tests of what the scans leave in the listings and the files.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {

/// A board with a main-board upload area, NUMDAYS 730, BAKS NO and the report file
/// C:\VNT.RPT unless a test says otherwise; runs vnt on it with its switches.
struct BoardRun {
  BoardRun();

  /// Writes the board (unless write is false) and runs vnt with RETRY_COUNT 1 on a clock
  /// a hundred times faster, so that retry pauses pass quickly; file times are the disk's.
  ProgramResult Run(const std::vector<std::string>& switches, bool write = true);

  std::string Text(const std::string& dosName) const { return ReadFile(board.HostPath(dosName)); }
  bool Exists(const std::string& dosName) const {
    return std::filesystem::exists(board.HostPath(dosName));
  }

  TempDir dir;
  Board board;
  /// More environment for the runs (another drive, say).
  std::map<std::string, std::string> env;
};

/// True when one of the run's printed lines is exactly line.
bool HasLine(const ProgramResult& r, const std::string& line);

}  // namespace vnt::test
