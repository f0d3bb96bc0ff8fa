/*
 * Gives tests real directories and files on disk, with removal tied to the TempDir object's
 * lifetime.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "support/board_writer.h"

namespace vnt::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  // mkdtemp replaces the six X characters in place, so the string must be writable and path_ is
  // taken from it afterwards.
  std::string pattern = (parent / "vnt-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

std::optional<std::filesystem::path> OtherFileSystem() {
  const std::filesystem::path shm = "/dev/shm";
  // Differing device numbers show that the two directories lie on separate file systems.
  struct stat here {}, there {};
  if (stat(std::filesystem::temp_directory_path().c_str(), &here) != 0 ||
      stat(shm.c_str(), &there) != 0 || !S_ISDIR(there.st_mode) || here.st_dev == there.st_dev ||
      access(shm.c_str(), W_OK) != 0) {
    return std::nullopt;
  }
  return shm;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  WriteBoardFile(path, bytes);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that did not open yields no characters, hence the empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vnt::test
