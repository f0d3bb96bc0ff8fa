/*
 * Each configured line gets a number, and of the entries matching an area's two names OwnDays
 * takes the one with the highest; lowered ages are only kept here, not combined.
 */
#include "run/area_ages.h"

namespace vnt {

void AreaAges::Set(std::string area, int16_t days) {
  ++lines_;
  if (const auto found = places_.find(area); found != places_.end()) {
    configured_[found->second.at].days = days;
    // The new number lets a repeated name win over one set in between, while its place in
    // configured_ stays.
    found->second.line = lines_;
    return;
  }
  // The map copies the name before the vector takes it by move; its place is the vector's size
  // before the append.
  places_.emplace(area, Place{configured_.size(), lines_});
  configured_.push_back(AreaDays{std::move(area), days});
}

int16_t AreaAges::OwnDays(std::string_view downloadPath, std::string_view dirFile,
                          int16_t numDays) const {
  if (places_.empty()) return numDays;
  const Place* chosen = nullptr;
  for (const std::string_view name : {downloadPath, dirFile}) {
    const auto found = places_.find(name);
    if (found != places_.end() && (chosen == nullptr || found->second.line > chosen->line)) {
      chosen = &found->second;
    }
  }
  return chosen == nullptr ? numDays : configured_[chosen->at].days;
}

std::optional<int16_t> AreaAges::Lowered(std::string_view downloadPath) const {
  if (lowered_.empty()) return std::nullopt;
  const auto found = lowered_.find(downloadPath);
  if (found == lowered_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vnt
