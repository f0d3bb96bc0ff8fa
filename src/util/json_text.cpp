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

}  // namespace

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
