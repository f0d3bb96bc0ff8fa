/*
 * Converts text between code page 437 bytes and Unicode, both ways, through one 256-entry glyph
 * table. Going out, each byte is looked up in the table and its code point written as UTF-8.
 * Coming back, UTF-8 is decoded one code point at a time; those below 0x80 pass unchanged and the
 * others are sought in a reverse map built from the same table. Two entry points share that way
 * back and differ in what a character without a byte does: one puts a question mark, the other
 * fails the whole call.
 */
#include "platform/screen.h"

#include <unordered_map>

namespace vnt {
namespace {

// Every byte of code page 437 as the PC draws it; 0x00 shows as a blank.
constexpr char32_t kCp437[256] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Unicode to byte for everything above ASCII: the table's glyphs (the control
// glyphs too) and the usual look-alikes people type for a few of them.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  // Built at the first call and only read afterwards, so callers may hold the reference for as
  // long as the program runs.
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) {
      // Glyphs below 0x80 are left out because both converters pass such code points through
      // before they look here.
      if (kCp437[b] >= 0x80) t.emplace(kCp437[b], static_cast<uint8_t>(b));
    }
    // These two are not in the glyph table, so they add a second way to a byte and change nothing
    // in the other direction: 0xE1 still comes out as U+00DF.
    t.emplace(U'\u03B2', 0xE1);  // beta for sharp s
    t.emplace(U'\u03BC', 0xE6);  // mu for micro
    return t;
  }();
  return table;
}

// Decodes one UTF-8 sequence at text[i]; advances i. Gives 0xFFFD for a bad one.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  // The caller must make sure that i is within text. At least this one byte is consumed whatever
  // it holds, which is what lets the callers' loops end.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, c = lead & 0x07;
  } else {
    // A continuation byte with no lead before it, or a lead of 0xF8 and above, is used up alone.
    return 0xFFFD;
  }
  for (int k = 0; k < more; ++k) {
    // The byte that breaks a sequence is not consumed, so it is decoded next in its own right:
    // 0xC3 followed by "A" gives 0xFFFD and then "A".
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: E2 95 90 goes from 0x2 to 0x95 to 0x2550.
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

// Picks the shortest form by range, then puts the top bits in the lead byte and six in each byte
// after it. U+2550 is below 0x10000, so it becomes E2 95 90.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

// Control bytes come out as their glyphs, not as controls: a line feed, 0x0A, becomes U+25D9. Text
// whose line breaks matter has to be split before it is passed here.
std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char ch : text) AppendUtf8(out, kCp437[static_cast<uint8_t>(ch)]);
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  // Enough for the whole result, since every decoded sequence uses at least one byte of text and
  // yields exactly one.
  out.reserve(text.size());
  const auto& reverse = ReverseTable();
  for (size_t i = 0; i < text.size();) {
    const char32_t c = DecodeUtf8(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c);  // ASCII, controls included, stays as it is
      continue;
    }
    const auto found = reverse.find(c);
    // A malformed sequence ends here as well, because 0xFFFD has no entry in the map.
    out += found == reverse.end() ? '?' : static_cast<char>(found->second);
  }
  return out;
}

// Succeeds only if every character has a byte, so a question mark in the result was one in text.
// Since out is emptied first, text must not be a view of it.
bool Utf8ToCp437Exact(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  const auto& reverse = ReverseTable();
  for (size_t i = 0; i < text.size();) {
    const char32_t c = DecodeUtf8(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const auto found = reverse.find(c);
    // On failure out keeps what was converted before this character, so it is of use only after
    // true.
    if (found == reverse.end()) return false;
    out += static_cast<char>(found->second);
  }
  return true;
}

}  // namespace vnt
