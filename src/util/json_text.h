#pragma once
// Texts as JSON strings, for the lines that scripts read: host text (UTF-8 already) and
// DOS text (code page 437), the latter so that Utf8ToCp437Exact of the decoded string
// gives its bytes back: control bytes as \u00XX escapes, the rest as their characters.

#include <string>
#include <string_view>

namespace vnt {

/// Appends text (UTF-8) as a quoted JSON string.
void AppendJsonText(std::string& out, std::string_view text);
/// Appends DOS text (code page 437 bytes) as a quoted JSON string of its characters.
void AppendJsonDosText(std::string& out, std::string_view dos);

/// Reads the JSON string that starts at text[at] (its opening quote), appending its
/// characters to out as UTF-8 and leaving at after its closing quote. On a fault, what
/// was expected instead ("the string's closing quote", ...), at where it was expected.
const char* ReadJsonString(std::string_view text, size_t& at, std::string& out);

}  // namespace vnt
