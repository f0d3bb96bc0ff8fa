#pragma once
// DOS names to host paths: drive letters through VNT_DRIVE_X, "\" to "/", and
// every existing component found without regard to letter case.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

/// Looks up an environment variable; nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment, as an EnvLookup.
EnvLookup ProcessEnvironment();

class PathResolver {
 public:
  explicit PathResolver(EnvLookup env);

  /// The host path of a DOS name; 0, or 3 when its drive is not mapped.
  int Resolve(std::string_view dosName, std::string& hostPath) const;

 private:
  EnvLookup env_;
};

/// The entry of directory `dir` whose name equals `name` regardless of ASCII letter
/// case; an exact match wins. nullopt when there is none or the directory is missing.
std::optional<std::string> FindEntryIgnoringCase(const std::string& dir, const std::string& name);

}  // namespace vnt
