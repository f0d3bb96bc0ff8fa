#pragma once
// Reading back the lines of the run record: one JSON object a line whose values are
// strings, whole numbers, true or false, arrays of strings, and arrays of objects of
// strings, whole numbers and true or false (the ages of the areas). Anything else (an
// object outside an array, a fraction, null, text after the object) is refused with the
// place it stood, so that a line written by something else is never half understood.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vnt {

/// The members of an object within an array, by name.
using JsonFields = std::map<std::string, std::variant<std::string, int64_t, bool>, std::less<>>;
/// One value of a record line; strings are UTF-8 as decoded.
using JsonValue =
    std::variant<std::string, int64_t, bool, std::vector<std::string>, std::vector<JsonFields>>;

/// The members of one record line by name; a name given twice keeps its last value.
class JsonLine {
 public:
  /// The member's text, when it is a string.
  const std::string* Text(std::string_view name) const;
  /// The member's number, when it is one.
  std::optional<int64_t> Number(std::string_view name) const;
  /// The member's truth value; absent or not true or false: false.
  bool Flag(std::string_view name) const;
  /// The member's strings, when it is an array of them.
  const std::vector<std::string>* Texts(std::string_view name) const;
  /// The member's objects, when it is an array of them.
  const std::vector<JsonFields>* Objects(std::string_view name) const;
  bool Has(std::string_view name) const { return members.find(name) != members.end(); }

  std::map<std::string, JsonValue, std::less<>> members;  ///< as read
};

/// Reads one line. False, with what went wrong and at which character (from 1) in
/// error, for a line that is not such an object.
bool ReadJsonLine(std::string_view text, JsonLine& line, std::string& error);

}  // namespace vnt
