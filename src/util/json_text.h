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

}  // namespace vnt
