// listing_floor: the least a rewrite of every listing can cost, for the benchmark.
//
//   listing_floor DIR      each file DIR/DIRn is copied to DIRn.$$$ and renamed over itself
//
// Nothing is read line by line, looked at, locked or synced: what it takes is what the
// file system alone costs for a board's listings, against which a real run's cost per
// listing is set.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool Fail(const std::string& what) {
  std::fprintf(stderr, "listing_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

bool Rewrite(const std::string& path, std::vector<char>& buffer) {
  const std::string temporary = path + ".$$$";
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path);
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return Fail(temporary);
  }
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 || write(out, buffer.data(), static_cast<size_t>(got)) != got) {
      ok = Fail(path);
      break;
    }
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = Fail(temporary);
  close(out);
  close(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: listing_floor DIR\n", stderr);
    return 2;
  }
  std::vector<std::string> listings;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 3 && name.starts_with("DIR") &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
      listings.push_back(entry.path().string());
    }
  }
  if (error) {
    std::fprintf(stderr, "listing_floor: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  std::vector<char> buffer(64 * 1024);
  for (const std::string& path : listings) {
    if (!Rewrite(path, buffer)) return 1;
  }
  return 0;
}
