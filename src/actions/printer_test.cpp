/*
 * Runs Printer against real shell commands, chosen to succeed, to exit with an error or to stop
 * reading. A device is started, written to and finished in that order, and the fault 160 may show
 * up in Write or only in Finish. The last test reaches the device through a text file.
 */
#include "actions/printer.h"

#include <gtest/gtest.h>

#include <string>

#include "fileio/run_error.h"
#include "fileio/shared_text_file.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

TEST(Printer, NamesThePrinterInAnyCase) {
  const struct {
    const char* name;
    bool printer;
  } cases[] = {{"PRN", true},      {"prn", true},    {"Prn", true},   {"PRN.TXT", false},
               {"C:\\PRN", false}, {"LPT1", false},  {"PR", false},   {"REPORT", false}};
  for (const auto& c : cases) EXPECT_EQ(IsPrinterName(c.name), c.printer) << c.name;
}

TEST(Printer, CommandDefaultsToLpr) {
  EXPECT_EQ(PrinterCommand(nullptr), "lpr");
  EXPECT_EQ(PrinterCommand(""), "lpr");
  EXPECT_EQ(PrinterCommand("cat > out"), "cat > out");
}

// Quotes a path for the shell; a single quote inside the text would end the quoting early.
std::string Sh(const std::string& text) { return "'" + text + "'"; }

TEST(Printer, BytesReachTheCommandWhole) {
  TempDir dir;
  Printer printer("cat > " + Sh((dir / "printed").string()));
  ASSERT_EQ(printer.Start(), 0);
  // More than a pipe holds, so that the writer has to wait for the command.
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\x0C\r\n";
  size_t written = 0;
  ASSERT_EQ(printer.Write(bytes.data(), bytes.size(), written), 0);
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(printer.Finish(), 0);
  // Finish has waited for the shell, so cat has written the whole file by now.
  EXPECT_EQ(ReadFile(dir / "printed"), bytes);
}

TEST(Printer, FailingCommandIsADeviceWriteFault) {
  Printer printer("cat > /dev/null; exit 3");
  ASSERT_EQ(printer.Start(), 0);
  size_t written = 0;
  // cat reads everything, so the write succeeds; exit status 3 is seen only in Finish.
  EXPECT_EQ(printer.Write("page\r\n", 6, written), 0);
  EXPECT_EQ(printer.Finish(), 160);
  // The shell is already waited for; the failure is remembered until the next Start.
  EXPECT_EQ(printer.Finish(), 160);
}

TEST(Printer, CommandThatStopsReadingGivesAnErrorNotASignal) {
  Printer printer("exit 0");
  ASSERT_EQ(printer.Start(), 0);
  // 1 MiB is far more than a pipe holds by default, so the write cannot complete before the shell
  // exits and closes the reading end.
  const std::string block(1 << 20, 'x');
  size_t written = 0;
  EXPECT_EQ(printer.Write(block.data(), block.size(), written), 160);
  EXPECT_LT(written, block.size());
  EXPECT_EQ(printer.Finish(), 160);
}

TEST(Printer, TextFileOnAFailedPrinterEndsInARunTimeError) {
  FakeFileSystem fs;
  Printer printer("cat > /dev/null; exit 1");
  FakeClock clock;
  RecordingConsole console;
  SharedFile files(fs, clock, console, "1");
  SharedTextFile report(files);
  report.AssignShared("PRN");
  ASSERT_EQ(report.OpenWriteTo(printer), 0);
  report.WriteLine("page one");
  // Stays 0 if Sync throws nothing, and the check below then fails.
  int code = 0;
  try {
    report.Sync();
  } catch (const RuntimeError& error) {
    code = error.code;
  }
  EXPECT_EQ(code, 160);
  EXPECT_EQ(fs.log.size(), 0u);  // the printer is no file
}

}  // namespace
}  // namespace vnt::test
