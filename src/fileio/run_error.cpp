#include "fileio/run_error.h"

#include <string_view>

namespace vnt {

void HaltRun(int exitCode) { throw RunHalt{exitCode}; }

namespace {

// The location names the call site the same way in every build: the segment is a hash
// of the source file's own name, the offset its line.
RuntimeError ErrorAt(int code, const std::source_location& where) {
  std::string_view file = where.file_name();
  if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const auto segment = static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
  return RuntimeError{code, segment, static_cast<uint16_t>(where.line())};
}

}  // namespace

void RaiseRuntimeError(int code, std::source_location where) { throw ErrorAt(code, where); }

void RaiseRuntimeError(int code, const char* operation, std::string_view name,
                       std::source_location where) {
  RuntimeError error = ErrorAt(code, where);
  error.operation = operation;
  error.name = std::string(name);
  throw error;
}

}  // namespace vnt
