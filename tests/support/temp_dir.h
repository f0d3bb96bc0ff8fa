#pragma once
// A temporary directory for a test, removed with everything in it at the end.

#include <filesystem>
#include <optional>
#include <string>

namespace vnt::test {

class TempDir {
 public:
  TempDir();
  /// Made in parent instead of the system's temporary directory.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of a name inside the directory.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// A directory on another file system than the system's temporary directory, where a
/// move must copy (tmpfs /dev/shm); nullopt when there is none.
std::optional<std::filesystem::path> OtherFileSystem();

/// Writes bytes to a file, making its directories; throws when it cannot.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
/// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace vnt::test
