#pragma once
// Operations on short texts (code page 437 bytes, at most 255 characters): words,
// overlaying, cutting, searching, padding, centring and reading numbers.
// Positions are 1-based.

#include <cstdint>
#include <string>
#include <string_view>

namespace vnt {

/// Position where the n-th word begins, counted from position start; 0 when none.
int WordStart(int start, int n, std::string_view text);
/// Words first to first + count - 1, with the blanks between them.
std::string ExtractWords(int first, int count, std::string_view text);
/// Signed decimal or "$" hexadecimal number; low 16 bits of the 32-bit value; 0 if invalid.
int16_t TextToInt(std::string_view text);
/// Writes text over target from column on, lengthening target with blanks as needed.
void Overlay(std::string& target, std::string_view text, int column);
/// Position of the first occurrence of pattern in text; 0 when none.
int FindText(std::string_view pattern, std::string_view text);
/// Text followed by blanks up to width; never cut.
std::string PadRight(std::string_view text, int width);
/// Text centred in width, the odd blank to the right; never cut.
std::string Centre(std::string_view text, int width);
/// Removes blanks (32 only) at the end, then at the start.
void TrimBlanks(std::string& text);
/// The text cut to at most width characters, as a field of that width stores it.
std::string Cut(std::string_view text, size_t width);

}  // namespace vnt
