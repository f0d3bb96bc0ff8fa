/*
 * Parses a JSON text into a JsonValue tree by recursive descent and gives tests easy access to its
 * members. The parsing methods share one position, at_, which only moves forward, and return false
 * at the first mismatch; ParseJson then drops the half-filled value. Strings are decoded by
 * ReadJsonString. The accessors report a missing or wrong member as a googletest failure and still
 * return a value, so the test goes on.
 */
#include "support/json_reader.h"

#include <gtest/gtest.h>

#include "util/json_text.h"

namespace vnt::test {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Value(JsonValue& out, int depth = 0) {
    // Bounds the recursion: the outermost value has depth 0, so 65 nested arrays are read and a
    // 66th is refused.
    if (depth > 64) return false;
    Blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::kString;
      return String(out.text);
    }
    // What follows the word is not looked at here: in "truex" the "x" is refused by the next Take
    // or by AtEnd.
    if (Word("true")) return Set(out, JsonValue::Kind::kBool, true);
    if (Word("false")) return Set(out, JsonValue::Kind::kBool, false);
    if (Word("null")) return Set(out, JsonValue::Kind::kNull, false);
    return Number(out);
  }
  bool AtEnd() {
    Blanks();
    return at_ == text_.size();
  }

 private:
  static bool Set(JsonValue& out, JsonValue::Kind kind, bool value) {
    out.kind = kind;
    out.boolean = value;
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Moves at_ only on a match, so Value can try one word after another.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Take(char c) {
    Blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Number(JsonValue& out) {
    const size_t begin = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // Digits are counted without the sign: "-0" and "10" pass, while "-" and "007" do not.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
    // Only integers are written; a fraction or exponent is refused.
    out.kind = JsonValue::Kind::kNumber;
    out.number = std::stoll(std::string(text_.substr(begin, at_ - begin)));
    return true;
  }
  // Called with at_ on the opening quote; a null result means success.
  bool String(std::string& out) { return ReadJsonString(text_, at_, out) == nullptr; }
  bool Array(JsonValue& out, int depth) {
    ++at_;
    out.kind = JsonValue::Kind::kArray;
    // The empty array is handled first because a value must follow "[" or a comma otherwise, which
    // also refuses "[1,]".
    if (Take(']')) return true;
    do {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }
  bool Object(JsonValue& out, int depth) {
    ++at_;
    out.kind = JsonValue::Kind::kObject;
    if (Take('}')) return true;
    do {
      // The test for the quote reads text_ directly, so blanks must be skipped first.
      Blanks();
      std::string name;
      if (at_ >= text_.size() || text_[at_] != '"' || !String(name) || !Take(':')) return false;
      JsonValue value;
      if (!Value(value, depth + 1)) return false;
      out.members.emplace_back(std::move(name), std::move(value));
    } while (Take(','));
    return Take('}');
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  Reader reader(text);
  JsonValue value;
  // Without AtEnd, text after the first value, as in "{} x", would go unnoticed.
  if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
  return value;
}

// The first of several members of the same name wins. The pointer leads into members and is valid
// only as long as they stay unchanged.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string JsonValue::Text(std::string_view name) const {
  const JsonValue* value = Find(name);
  EXPECT_TRUE(value != nullptr && value->kind == Kind::kString) << "no string " << name;
  return value != nullptr ? value->text : std::string();
}

int64_t JsonValue::Number(std::string_view name) const {
  const JsonValue* value = Find(name);
  // The failure does not end the test; a missing member gives -1.
  EXPECT_TRUE(value != nullptr && value->kind == Kind::kNumber) << "no number " << name;
  return value != nullptr ? value->number : -1;
}

std::vector<std::string> JsonValue::Texts(std::string_view name) const {
  std::vector<std::string> texts;
  const JsonValue* value = Find(name);
  EXPECT_TRUE(value != nullptr && value->kind == Kind::kArray) << "no array " << name;
  if (value == nullptr) return texts;
  for (const JsonValue& item : value->items) {
    EXPECT_EQ(item.kind, Kind::kString) << "not a string in " << name;
    // Added even when it is no string, so positions match those in the array.
    texts.push_back(item.text);
  }
  return texts;
}

// Names come in the order of the text, repeated ones included.
std::vector<std::string> JsonValue::Names() const {
  std::vector<std::string> names;
  for (const auto& member : members) names.push_back(member.first);
  return names;
}

}  // namespace vnt::test
