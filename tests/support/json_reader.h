#pragma once
// A strict reader of one JSON text, for tests of the lines scripts read: objects keep
// their members in order, strings are decoded to UTF-8, numbers are kept as integers.
// Anything that is not JSON (a line cut short, a trailing byte) is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vnt::test {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  int64_t number = 0;
  std::string text;                                        // a string's characters
  std::vector<JsonValue> items;                            // an array's
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in order

  /// The member of that name, or null when there is none.
  const JsonValue* Find(std::string_view name) const;
  /// The member's string, number or strings; a test fails on what is not there.
  std::string Text(std::string_view name) const;
  int64_t Number(std::string_view name) const;
  std::vector<std::string> Texts(std::string_view name) const;
  /// The members' names, in order.
  std::vector<std::string> Names() const;
};

/// The value of a whole JSON text; nullopt when the text is not one.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace vnt::test
