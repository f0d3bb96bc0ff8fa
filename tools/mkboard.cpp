// mkboard: writes a PCBoard board tree for trying vnt out or timing it.
//
//   mkboard DIR                      the demo board, configuration in DIR/vnt.cfg
//   mkboard --large DIR [--areas N] [--entries N] [--continuation PERCENT] [--days N]
//           [--min-days N] [--files] [--file-bytes N] [--deleted-entry]
//                                    a benchmark board, written one line at a time: entry
//                                    ages spread over --min-days (0) to --days (800), the
//                                    listed files created with --files (empty, or of
//                                    --file-bytes bytes), and with --deleted-entry one
//                                    entry marked DELETED in each listing, its file absent
//
// DIR stands for drive C:; the line printed on stdout is the environment a run needs.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "support/demo_board.h"

namespace {

int Usage() {
  std::fputs(
      "usage: mkboard DIR\n"
      "       mkboard --large DIR [--areas N] [--entries N] [--continuation PERCENT]"
      " [--days N]\n"
      "               [--min-days N] [--files] [--file-bytes N] [--deleted-entry]\n",
      stderr);
  return 2;
}

bool Number(const char* text, int& value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 0 || n > 100000000) return false;
  value = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  std::string dir;
  vnt::test::LargeBoardOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* number = arg == "--areas"          ? &options.areas
                  : arg == "--entries"      ? &options.entries
                  : arg == "--continuation" ? &options.continuationPercent
                  : arg == "--days"         ? &options.days
                  : arg == "--min-days"     ? &options.minDays
                  : arg == "--file-bytes"   ? &options.fileBytes
                                            : nullptr;
    if (number != nullptr) {
      if (++i == argc || !Number(argv[i], *number)) return Usage();
    } else if (arg == "--large") {
      large = true;
    } else if (arg == "--files") {
      options.files = true;
    } else if (arg == "--deleted-entry") {
      options.deletedEntry = true;
    } else if (arg.starts_with("-") || !dir.empty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Usage();

  try {
    std::filesystem::create_directories(dir);
    const std::filesystem::path root = std::filesystem::absolute(dir).lexically_normal();
    if (large) {
      vnt::test::WriteLargeBoard(root, options);
    } else {
      vnt::test::Board board = vnt::test::DemoBoard(root);
      board.Write();
    }
    std::printf("VNT_DRIVE_C=%s\n", root.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkboard: %s\n", e.what());
    return 1;
  }
  return 0;
}
