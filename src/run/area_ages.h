#pragma once
// The ages areas are judged against: NUMDAYS, an AREADAYS line's own age for the areas it
// names, and below those the age a free-space target lowered a file system's areas to.
// An area is named as the exclude file names one: by its download directory as its
// DIR-list record gives it, or by its listing's DOS name, compared exactly with the
// configured name taken in upper case.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vnt {

/// An area's name and its own age, from an AREADAYS line.
struct AreaDays {
  std::string area;
  int16_t days = 0;
};

class AreaAges {
 public:
  /// One AREADAYS line: an upper-case area name and its age. A later line for the same
  /// name replaces the earlier one.
  void Set(std::string area, int16_t days);
  /// The configured names with their ages, in the order of their first lines.
  const std::vector<AreaDays>& Configured() const { return configured_; }
  bool empty() const { return configured_.empty(); }

  /// The area's own age: that of the later line naming its download directory or its
  /// listing, or numDays when none does.
  int16_t OwnDays(std::string_view downloadPath, std::string_view dirFile, int16_t numDays) const;

  /// The areas with this download directory are judged against no more than days.
  void Lower(std::string downloadPath, int16_t days) { lowered_[std::move(downloadPath)] = days; }
  /// The age a free-space target set for the download directory, if it set one.
  std::optional<int16_t> Lowered(std::string_view downloadPath) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <typename T>
  using Map = std::unordered_map<std::string, T, Hash, std::equal_to<>>;
  // Where a name stands in configured_, and the number of the line that set it last.
  struct Place {
    size_t at;
    int line;
  };
  std::vector<AreaDays> configured_;
  Map<Place> places_;
  int lines_ = 0;
  Map<int16_t> lowered_;
};

}  // namespace vnt
