#pragma once
// What the fuzz targets share: a check that ends the process with a message (libFuzzer
// then keeps the input), a guard that lets only the program's own ways of stopping
// through, and the plain readings of text-file bytes and of fixed-width fields that the
// file layer and the record readers must agree with.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/run_error.h"

namespace vnt::fuzz {

/// Bytes shown with everything outside printable ASCII as \xNN, cut to a readable length.
inline std::string Printable(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : bytes.substr(0, 300)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    }
  }
  if (bytes.size() > 300) shown += "...";
  return shown;
}

/// Ends the process when ok is false, naming the broken rule and the bytes concerned.
inline void Check(bool ok, const char* rule, std::string_view bytes = {}) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n  [%s]\n", rule, Printable(bytes).c_str());
  std::abort();
}

/// How a step ended.
struct Ending {
  enum Kind { kReturned, kHalted, kRuntimeError } kind = kReturned;
  int code = 0;  ///< the exit code of a halt, the number of a run-time error
};

/// The ending in words, followed by the bytes concerned, for a failed check.
inline std::string Described(const Ending& ending, std::string_view bytes) {
  static const char* const kKinds[] = {"returned", "halted with exit code ",
                                       "run-time error "};
  std::string text = kKinds[ending.kind];
  if (ending.kind != Ending::kReturned) text += std::to_string(ending.code);
  return text + ": " + std::string(bytes);
}

/// Runs step. A halt and a run-time error are the program's own ways of stopping and
/// are given back; any other exception is a fault.
template <typename Step>
Ending Guarded(Step&& step) {
  try {
    step();
  } catch (const RunHalt& halt) {
    return {Ending::kHalted, halt.exitCode};
  } catch (const RuntimeError& error) {
    return {Ending::kRuntimeError, error.code};
  } catch (const std::exception& error) {
    Check(false, "an exception other than a halt or a run-time error escaped", error.what());
  } catch (...) {
    Check(false, "an unknown exception escaped");
  }
  return {};
}

/// The lines of text-file bytes as a reader must give them: the text ends at the first
/// Ctrl-Z, a line at CR LF, at CR or at LF alone, and a line keeps at most capacity
/// characters.
inline std::vector<std::string> TextLines(std::string_view bytes, size_t capacity) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(at, std::min(end - at, capacity)));
    at = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

/// A fixed-width field of a record as a reader must give it: its bytes up to the first
/// NUL, or all of them when it holds none.
inline std::string_view FixedField(std::string_view record, size_t offset, size_t width) {
  const std::string_view field = record.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

/// Text without the blanks (32 only) at either end.
inline std::string TrimmedBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/// Bytes split at each NUL into at most parts pieces; the last piece keeps the rest.
inline std::vector<std::string> SplitAtNul(std::string_view bytes, size_t parts) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < parts) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) break;
    pieces.emplace_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul + 1);
  }
  pieces.emplace_back(bytes);
  pieces.resize(parts);
  return pieces;
}

}  // namespace vnt::fuzz

/// The libFuzzer entry point that every target defines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
