#pragma once
// The areas of one side of a board (the main board's or the conferences'), kept as one
// text with a small index: a board of tens of thousands of areas then holds its table in
// about the bytes of the areas' names, not three strings and their blocks an area.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

/// One file area: its DIR listing, the directory of its files, its description.
struct Area {
  std::string dirFile;       // 30
  std::string downloadPath;  // 60
  std::string description;   // 35
};

class AreaList {
 public:
  AreaList() = default;
  AreaList(std::initializer_list<Area> areas) {
    for (const Area& area : areas) push_back(area);
  }
  AreaList(AreaList&&) = default;
  AreaList& operator=(AreaList&&) = default;
  AreaList& operator=(std::initializer_list<Area> areas) {
    clear();
    for (const Area& area : areas) push_back(area);
    return *this;
  }

  void push_back(const Area& area);
  void clear();
  void reserve(size_t count) { index_.reserve(count); }
  size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }

  std::string_view DirFile(size_t at) const { return Field(at, 0); }
  std::string_view DownloadPath(size_t at) const { return Field(at, 1); }
  std::string Description(size_t at) const {
    std::string text(Field(at, 2));
    text.append(index_[at].trailingBlanks, ' ');
    return text;
  }
  /// A copy of the area at `at`; const, so that an assignment to one of its fields does
  /// not compile as if it changed the list.
  const Area operator[](size_t at) const {
    return Area{std::string(DirFile(at)), std::string(DownloadPath(at)), Description(at)};
  }
  /// The same, or std::out_of_range past the last area.
  const Area at(size_t at) const {
    if (at >= size()) throw std::out_of_range("AreaList::at");
    return (*this)[at];
  }
  const Area front() const { return (*this)[0]; }
  const Area back() const { return (*this)[size() - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Area;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Area;
    const_iterator(const AreaList& list, size_t at) : list_(&list), at_(at) {}
    const Area operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const AreaList* list_;
    size_t at_;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, size()}; }

 private:
  // An area's three texts stand one after the other in a block; blocks never move. A
  // description is padded with blanks to its width: they are counted, not kept.
  struct Entry {
    const char* text;
    uint16_t sizes[3];
    uint16_t trailingBlanks;
  };
  std::string_view Field(size_t at, int field) const {
    const Entry& entry = index_[at];
    const char* start = entry.text;
    for (int k = 0; k < field; ++k) start += entry.sizes[k];
    return {start, entry.sizes[field]};
  }

  std::vector<Entry> index_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* nextFree_ = nullptr;  // the last block's room
  size_t blockRoom_ = 0;
};

}  // namespace vnt
