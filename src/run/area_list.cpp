/*
 * Packs the three texts of each area end to end into shared blocks; an index entry keeps their
 * start, their lengths and the blanks cut from the description.
 */
#include "run/area_list.h"

#include <algorithm>
#include <cstring>

namespace vnt {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// A field's length in the index; the texts of an area are far shorter.
constexpr size_t kLongestField = UINT16_MAX;

}  // namespace

void AreaList::push_back(const Area& area) {
  std::string_view fields[3] = {
      std::string_view(area.dirFile).substr(0, kLongestField),
      std::string_view(area.downloadPath).substr(0, kLongestField),
      std::string_view(area.description).substr(0, kLongestField)};
  std::string_view& description = fields[2];
  // For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so 35
  // blanks count as 35 and no text is kept.
  const size_t blanks = description.size() - (description.find_last_not_of(' ') + 1);
  description.remove_suffix(blanks);
  const size_t need = fields[0].size() + fields[1].size() + fields[2].size();
  // The rest of the old block is given up, since an area's texts must be contiguous; one needing
  // more than 65,536 bytes gets a block of its own size.
  if (need > blockRoom_) {
    const size_t size = std::max(kBlockSize, need);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    nextFree_ = blocks_.back().get();
    blockRoom_ = size;
  }
  Entry entry{nextFree_, {}, static_cast<uint16_t>(blanks)};
  for (int k = 0; k < 3; ++k) {
    std::memcpy(nextFree_, fields[k].data(), fields[k].size());
    nextFree_ += fields[k].size();
    entry.sizes[k] = static_cast<uint16_t>(fields[k].size());
  }
  blockRoom_ -= need;
  index_.push_back(entry);
}

void AreaList::clear() {
  index_.clear();
  blocks_.clear();
  // The room must go with the blocks, or the next push_back would write into freed memory.
  nextFree_ = nullptr;
  blockRoom_ = 0;
}

}  // namespace vnt
