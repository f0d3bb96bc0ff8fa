#pragma once
// The printer device "PRN". A report sent to the printer goes through a pipe into
// a print command (VNT_PRINTER, lpr by default), run by /bin/sh as the operator
// configured it; the bytes are those a report file would hold.

#include <string>
#include <string_view>
#include <sys/types.h>

#include "fileio/shared_file.h"

namespace vnt {

/// True for the device name "PRN", in any letter case.
bool IsPrinterName(std::string_view name);
/// The print command: the value of VNT_PRINTER, or "lpr" when it is unset or empty.
std::string PrinterCommand(const char* value);

/// The printer: each text written to it goes through a pipe into a run of the print
/// command. Finish gives 160 (device write fault) when a byte could not be handed over
/// or the command did not end well.
class Printer : public TextDevice {
 public:
  explicit Printer(std::string command) : command_(std::move(command)) {}
  ~Printer() override;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  /// Starts the print command; 15 (drive not ready) when it cannot be started.
  int Start() override;
  int Write(const char* buffer, size_t count, size_t& written) override;
  /// Closes the pipe and waits for the print command.
  int Finish() override;

 private:
  std::string command_;
  int fd_ = -1;      // our end of the pipe; -1 once closed
  pid_t pid_ = -1;   // the shell; -1 once waited for
  bool failed_ = false;
};

}  // namespace vnt
