#pragma once
// The exclude file: names of files as DIR entries give them, and download directories as
// their DIR-list records give them, that are never acted on.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vnt {

struct Run;

class ExcludeList {
 public:
  /// Adds an upper-case name; a name given twice is kept once.
  void Add(std::string name) { index_.insert(std::move(name)); }
  /// True when the name is in the list, compared exactly.
  bool Contains(std::string_view name) const { return !index_.empty() && index_.contains(name); }
  void Clear() { index_.clear(); }

 private:
  // Looked up by a view of the name, without a string made for each entry of a board.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> index_;
};

/// Reads the exclude file into run.excludeList, or empties excludeFile when it cannot be
/// opened.
void LoadExcludeList(Run& run);
/// True when an exclude file is in use and the name is in its list.
bool ExcludeLookup(const Run& run, std::string_view name);

}  // namespace vnt
