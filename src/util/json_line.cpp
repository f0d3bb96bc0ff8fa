/*
 * Turns one line of JSON text into a map of typed members and hands them out by name and kind.
 * ReadJsonLine empties its outputs and runs a Reader over the text; the Reader's methods call one
 * another as the grammar nests and move one shared position forward. A method that can't go on
 * calls Fail, which notes what was wanted and where, and the false it returns goes straight up to
 * ReadJsonLine. The lookups never convert: a member of another kind answers like a missing one.
 */
#include "util/json_line.h"

#include <type_traits>

#include "util/json_text.h"

namespace vnt {

const std::string* JsonLine::Text(std::string_view name) const {
  const auto found = members.find(name);
  // get_if gives null for another kind. The pointer leads into members, so it must not be used
  // after the line is read into again.
  return found == members.end() ? nullptr : std::get_if<std::string>(&found->second);
}

// An optional, so that a stored 0 can be told from a missing number.
std::optional<int64_t> JsonLine::Number(std::string_view name) const {
  const auto found = members.find(name);
  if (found == members.end()) return std::nullopt;
  if (const int64_t* number = std::get_if<int64_t>(&found->second)) return *number;
  return std::nullopt;
}

bool JsonLine::Flag(std::string_view name) const {
  const auto found = members.find(name);
  if (found == members.end()) return false;
  const bool* flag = std::get_if<bool>(&found->second);
  return flag != nullptr && *flag;
}

const std::vector<std::string>* JsonLine::Texts(std::string_view name) const {
  const auto found = members.find(name);
  return found == members.end() ? nullptr
                                 : std::get_if<std::vector<std::string>>(&found->second);
}

// An empty array is stored as an array of strings, so "[]" gives null here and an empty list from
// Texts.
const std::vector<JsonFields>* JsonLine::Objects(std::string_view name) const {
  const auto found = members.find(name);
  return found == members.end() ? nullptr
                                 : std::get_if<std::vector<JsonFields>>(&found->second);
}

namespace {

class Reader {
 public:
  Reader(std::string_view text, std::string& error) : text_(text), error_(error) {}

  bool Object(JsonLine& line) {
    SkipBlanks();
    if (!Take('{')) return Fail("an object");
    SkipBlanks();
    if (Take('}')) return End();
    for (;;) {
      std::string name;
      JsonValue value;
      if (!MemberName(name)) return false;
      if (!Value(value)) return false;
      // Assigning, not just inserting, is what lets the last of two equal names win.
      line.members.insert_or_assign(std::move(name), std::move(value));
      SkipBlanks();
      if (Take('}')) return End();
      // After a "," the loop needs another name, so a trailing comma as in {"a":1,} is refused.
      if (!Take(',')) return Fail("\",\" or \"}\"");
    }
  }

 private:
  // A member's name and its ":", up to where its value begins.
  bool MemberName(std::string& name) {
    SkipBlanks();
    if (!String(name)) return false;
    SkipBlanks();
    if (!Take(':')) return Fail("\":\"");
    SkipBlanks();
    return true;
  }

  bool End() {
    SkipBlanks();
    return at_ == text_.size() || Fail("the end of the line");
  }

  bool Value(JsonValue& value) {
    if (Peek() == '"') {
      std::string text;
      if (!String(text)) return false;
      value = std::move(text);
      return true;
    }
    if (Peek() == '[') return Strings(value);
    if (Word("true")) {
      value = true;
      return true;
    }
    if (Word("false")) {
      value = false;
      return true;
    }
    return Number(value);
  }

  // Called at a "[". The first character after it and its blanks decides the kind: "{" hands over
  // to Objects, anything else is read as strings.
  bool Strings(JsonValue& value) {
    Take('[');
    std::vector<std::string> texts;
    SkipBlanks();
    if (Peek() == '{') return Objects(value);
    if (!Take(']')) {
      for (;;) {
        SkipBlanks();
        std::string text;
        if (!String(text)) return false;
        texts.push_back(std::move(text));
        SkipBlanks();
        if (Take(']')) break;
        if (!Take(',')) return Fail("\",\" or \"]\"");
      }
    }
    value = std::move(texts);
    return true;
  }

  // An array of objects whose members are strings, whole numbers, true or false; the
  // array's "[" is taken.
  bool Objects(JsonValue& value) {
    std::vector<JsonFields> objects;
    for (;;) {
      SkipBlanks();
      if (!Take('{')) return Fail("an object");
      JsonFields& fields = objects.emplace_back();
      SkipBlanks();
      if (!Take('}')) {
        for (;;) {
          std::string name;
          if (!MemberName(name)) return false;
          JsonValue member;
          // Value would accept an array here, which JsonFields can't hold. Refusing it first also
          // bounds the nesting, since Objects can't be entered again from within itself.
          if (Peek() == '[') return Fail("a string, a whole number, true or false");
          if (!Value(member)) return false;
          std::visit(
              [&](auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The visitor is compiled for all five kinds of JsonValue, but only these three
                // fit into JsonFields; the array kinds were kept out above.
                if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, int64_t> ||
                              std::is_same_v<V, bool>) {
                  fields.insert_or_assign(std::move(name), std::move(v));
                }
              },
              member);
          SkipBlanks();
          if (Take('}')) break;
          if (!Take(',')) return Fail("\",\" or \"}\"");
        }
      }
      SkipBlanks();
      if (Take(']')) break;
      if (!Take(',')) return Fail("\",\" or \"]\"");
    }
    value = std::move(objects);
    return true;
  }

  // A whole number: an optional "-" and digits, no leading zero, within 64 bits.
  bool Number(JsonValue& value) {
    const size_t start = at_;
    const bool negative = Take('-');
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
      // Value comes here when nothing else matched, so the message lists the other kinds too.
      // Going back over a "-" makes the error point at where the value began.
      at_ = start;
      return Fail("a string, a whole number, true, false or an array of strings");
    }
    if (text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' &&
        text_[at_ + 1] <= '9') {
      return Fail("no leading zero");
    }
    uint64_t magnitude = 0;
    // The negative side reaches one further: 9223372036854775808 is allowed after a "-", but only
    // 9223372036854775807 without it.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      const unsigned digit = static_cast<unsigned>(text_[at_] - '0');
      // Tested before multiplying, so that magnitude can't wrap. With 922337203685477580 read and
      // no sign, a 7 still fits, as (limit - 7) / 10 is that same number; for an 8 the quotient is
      // one less and the digit is refused.
      if (magnitude > (limit - digit) / 10) return Fail("a number within 64 bits");
      magnitude = magnitude * 10 + digit;
      ++at_;
    }
    // Without this, 1.5 would be read as 1 and the fault reported as a missing "," or "}".
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return Fail("a whole number");
    // Negated while unsigned, because 2^63 has no positive int64_t; it wraps to itself and
    // converts to INT64_MIN.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }

  // ReadJsonString moves at_ itself, so after a fault Fail reports the place where it stopped. It
  // appends, so out should come in empty.
  bool String(std::string& out) {
    if (const char* wanted = ReadJsonString(text_, at_, out)) return Fail(wanted);
    return true;
  }

  // Matches a beginning only: in "truex" the "true" is taken, and the "x" is refused by the
  // caller, which looks for a "," or a closing bracket.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    // Peek gives '\0' at the end as well as for a real zero byte, so the bound is checked too
    // before at_ moves.
    if (Peek() != c || at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }
  bool Fail(std::string_view wanted) {
    error_ = "expected " + std::string(wanted) + " at character " + std::to_string(at_ + 1);
    return false;
  }

  std::string_view text_;
  std::string& error_;
  size_t at_ = 0;
};

}  // namespace

bool ReadJsonLine(std::string_view text, JsonLine& line, std::string& error) {
  line.members.clear();
  error.clear();
  Reader reader(text, error);
  if (reader.Object(line)) return true;
  // Drops the members read before the fault, so a refused line leaves nothing behind.
  line.members.clear();
  return false;
}

}  // namespace vnt
