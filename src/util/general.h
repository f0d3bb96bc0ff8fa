#pragma once
// File-name and general utilities: short names, backup names, numbers, texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace vnt {

/// The name without drive and directory, for a full DOS path; other names unchanged.
std::string ShortName(std::string_view name);
/// The name without the extension of its last component.
std::string StripExtension(std::string_view name);
/// StripExtension(name) + ".BAK", at most 128 characters.
std::string BackupName(std::string_view name);
/// The decimal digits of text read as one number; low 16 bits; 0 above 2147483647.
uint16_t DigitsValue(std::string_view text);
/// Signed decimal text.
std::string IntText(int32_t n);
/// Signed decimal text added to the end of text (no allocation once text has room).
void AppendInt(std::string& text, int32_t n);
/// The last two decimal digits of n (0 or more), with a "0" in front below 10.
std::string TwoDigitText(int n);
/// "a" to "z" become capitals; nothing else changes.
void UpperCaseInPlace(std::string& text);
/// A DOS name as a key: DOS names spelled alike name one file, so letter case and the
/// kind of slash do not count.
std::string FoldDosName(std::string_view name);
/// Text of exactly n characters (at most 80): padded with blanks or cut.
std::string PadTo(std::string_view text, int16_t n);

}  // namespace vnt
