/*
 * Writes texts as quoted JSON strings and reads such strings back. Both writers go through the
 * text byte by byte and let AppendEscaped deal with what can't stand as it is; they differ only in
 * bytes from 0x80 up, which host text keeps and DOS text turns from code page 437 into UTF-8. The
 * reader resolves escapes and reports a fault by returning the wanted text, with the caller's
 * position left where it stopped.
 */
#include "util/json_text.h"

#include "platform/screen.h"

namespace vnt {
namespace {

// Quote, backslash and control characters escaped; true when c was one of them.
bool AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7F) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  } else {
    return false;
  }
  return true;
}

// Four hex digits from text[at], the value of a \u escape.
bool ReadHex4(std::string_view text, size_t& at, char32_t& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i, ++at) {
    if (at >= text.size()) return false;
    const char c = text[at];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // at stays on the character that is no digit, so the error points at it.
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

}  // namespace

const char* ReadJsonString(std::string_view text, size_t& at, std::string& out) {
  if (at >= text.size() || text[at] != '"') return "a string";
  ++at;
  for (;;) {
    if (at >= text.size()) return "the string's closing quote";
    // Unsigned, since with a signed char the UTF-8 bytes from 0x80 up would be negative and fail
    // the control character test below.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      ++at;
      return nullptr;
    }
    if (c < 0x20) return "no raw control character in a string";
    if (c != '\\') {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (++at >= text.size()) return "an escape";
    switch (text[at++]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        char32_t unit = 0;
        if (!ReadHex4(text, at, unit)) return "four hex digits";
        if (unit >= 0xD800 && unit < 0xDC00) {
          char32_t low = 0;
          if (text.substr(at, 2) != "\\u") return "the second half of a surrogate pair";
          at += 2;
          if (!ReadHex4(text, at, low) || low < 0xDC00 || low >= 0xE000) {
            return "the second half of a surrogate pair";
          }
          // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit < 0xE000) {
          return "no lone second half of a surrogate pair";
        }
        AppendUtf8(out, unit);
        break;
      }
      default:
        // The switch has already stepped past the letter; going back makes the error name it.
        --at;
        return "a known escape";
    }
  }
}

void AppendJsonText(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    if (!AppendEscaped(out, static_cast<unsigned char>(ch))) out += ch;
  }
  out += '"';
}

void AppendJsonDosText(std::string& out, std::string_view dos) {
  out += '"';
  for (char ch : dos) {
    const auto byte = static_cast<unsigned char>(ch);
    // Must come before the test for 0x80, which would let quotes, backslashes and control bytes
    // through unescaped.
    if (AppendEscaped(out, byte)) continue;
    if (byte < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  out += '"';
}

}  // namespace vnt
