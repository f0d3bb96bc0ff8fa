#pragma once
// The names that are never acted on: file names as DIR entries give them, and download
// directories as their DIR-list records give them.

#include <functional>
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
  bool Contains(std::string_view name) const { return !index_.empty() && index_.contains(name); }
  /// The names in file order.
  const std::vector<std::string>& Names() const { return names_; }
  void Clear() {
    names_.clear();
    index_.clear();
  }

 private:
  // Looked up by a view of the name, without a string made for each entry of a board.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<std::string> names_;
  std::unordered_set<std::string, Hash, std::equal_to<>> index_;
};

}  // namespace vnt
