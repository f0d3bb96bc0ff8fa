#pragma once
// The names that are never acted on: file names as DIR entries give them, and download
// directories as their DIR-list records give them.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vnt {

class ExcludeList {
 public:
  /// Adds an upper-case name; a name given twice is kept once for lookups.
  void Add(std::string name) {
    index_.insert(name);
    names_.push_back(std::move(name));
  }
  /// True when the name is in the list, compared exactly.
  bool Contains(std::string_view name) const { return index_.contains(std::string(name)); }
  /// The names in file order.
  const std::vector<std::string>& Names() const { return names_; }
  void Clear() {
    names_.clear();
    index_.clear();
  }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> index_;
};

}  // namespace vnt
