#pragma once
// A temporary directory for a test, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace vnt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of a name inside the directory.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// Writes bytes to a file, making its directories; throws when it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
/// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace vnt::test
