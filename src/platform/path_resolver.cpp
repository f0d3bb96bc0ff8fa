#include "platform/path_resolver.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace vnt {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool Exists(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  const std::string where = dir.empty() ? "." : dir;
  if (Exists(Join(where, name))) return name;
  DIR* d = opendir(where.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    // Of several spellings that differ only in case, the smallest wins, so that the
    // choice does not depend on the order of the directory.
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (!best || *best > e->d_name)) best = e->d_name;
  }
  closedir(d);
  return best;
}

PathResolver::PathResolver(EnvLookup env) : env_(std::move(env)) {}

int PathResolver::Resolve(std::string_view dosName, std::string& hostPath) const {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }

  std::string base;  // the directory the rest is taken from; empty for the working directory
  size_t rest = 0;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    const std::optional<std::string> root = env_(std::string("VNT_DRIVE_") + UpperAscii(name[0]));
    if (!root || root->empty()) return 3;
    base = *root;
    rest = 2;
  } else if (dosName.starts_with('/')) {
    base = "/";
    rest = 1;
  } else if (name.starts_with('/')) {
    const std::optional<std::string> root = env_("VNT_DRIVE_C");
    base = (root && !root->empty()) ? *root : "/";
    rest = 1;
  }

  // Walk the components; once one is missing the rest are taken as spelled.
  std::string path = base;
  bool matching = true;
  size_t pos = rest;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string component = name.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty()) continue;
    if (matching && component != "." && component != "..") {
      if (std::optional<std::string> found = FindEntryIgnoringCase(path, component)) {
        component = *found;
      } else {
        matching = false;
      }
    }
    path = Join(path, component);
  }
  if (path.empty()) path = ".";
  hostPath = path;
  return 0;
}

}  // namespace vnt
