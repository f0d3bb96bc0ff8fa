#pragma once
// A field of an entry line, cut to its width as it is taken and kept in place: every
// entry's fields are taken, and a string for each would take 5% of a scan more.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "util/short_copy.h"

namespace vnt {

template <size_t Width>
class FieldText {
 public:
  FieldText() = default;
  template <typename Text>
    requires std::convertible_to<const Text&, std::string_view>
  FieldText(const Text& text) {  // implicit: a field is given as its text
    assign(text);
  }
  template <typename Text>
    requires std::convertible_to<const Text&, std::string_view>
  FieldText& operator=(const Text& text) {
    assign(text);
    return *this;
  }
  /// The text's first Width characters.
  void assign(std::string_view text) {
    // A field as wide as its width or wider, the usual name and date, is copied in one
    // move of a known size.
    if (text.size() >= Width) {
      std::memcpy(text_, text.data(), Width);
      size_ = static_cast<uint8_t>(Width);
      return;
    }
    size_ = static_cast<uint8_t>(text.size());
    CopyShort(text_, text);
  }
  operator std::string_view() const { return {text_, size_}; }  // implicit: used as text
  std::string_view view() const { return {text_, size_}; }
  std::string str() const { return std::string(view()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t at) const { return text_[at]; }
  friend bool operator==(const FieldText& field, std::string_view text) {
    return field.view() == text;
  }

 private:
  char text_[Width] = {};
  uint8_t size_ = 0;
};

}  // namespace vnt
