/*
 * Turns numeric error codes into readable text and draws the boxed report of a run-time error.
 * ErrorText joins a category chosen by range with a description from a table; the open-failure
 * line, the plain run-time line and the box all build on it, so their wording agrees. ErrorBox is
 * armed by Init and disarmed by the next ErrorBoxExit, with or without an error to show.
 */
#include "fileio/error_text.h"

#include <string_view>

namespace vnt {
namespace {

// Ranges include both ends and don't depend on Description, so 99 is still "DOS" without a
// description. Zero, negative codes and 250 upwards are "UNKNOWN".
std::string_view Category(int16_t code) {
  if (code >= 1 && code <= 99) return "DOS";
  if (code >= 100 && code <= 149) return "I/O";
  if (code >= 150 && code <= 199) return "CRITICAL";
  if (code >= 200 && code <= 249) return "FATAL";
  return "UNKNOWN";
}

std::string_view Description(int16_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Bad file handle";
    case 12: return "Bad file access code";
    case 15: return "Bad drive number";
    case 16: return "Can't remove current dir";
    case 17: return "Can't rename across drives";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Bad numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown diskette unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown diskette type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check";
    case 202: return "Stack overflow";
    case 203: return "Heap overflow";
    case 204: return "Bad pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Bad floating point operation";
    // An empty view marks a code without wording: ErrorText then prints the number, and
    // ErrorWording returns an empty string.
    default: return {};
  }
}

const std::string kShadeLine(kErrorBoxColumns, '\xB1');  // ▒ in code page 437
constexpr std::string_view kShade5 = "\xB1\xB1\xB1\xB1\xB1";

}  // namespace

std::string ErrorText(int16_t code) {
  std::string text(Category(code));
  text += " ERROR: ";
  const std::string_view description = Description(code);
  text += description.empty() ? std::to_string(code) : std::string(description);
  return text;
}

std::string ErrorWording(int16_t code) {
  std::string wording(Description(code));
  for (char& c : wording) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return wording;
}

std::string OpenFailureLine(uint16_t result, std::string_view name) {
  // The cast turns 65535 into -1, giving "UNKNOWN ERROR: -1". The cut comes before the name is
  // added, so the name stays whole.
  std::string line = ErrorText(static_cast<int16_t>(result)).substr(0, 100);
  line += ' ';
  line += name;
  return line;
}

std::string HexWord(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  // Fills from the right, one digit per four bits: 0x123 gives "0123".
  for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 15];
  return text;
}

std::string RuntimeErrorLine(const RuntimeError& error) {
  const int16_t code = static_cast<int16_t>(error.code);
  return "Runtime error " + std::to_string(code) + " at location " + HexWord(error.segment) + ":" +
         HexWord(error.offset) + ": " + ErrorText(code);
}

void ErrorBox::Init() { hooked_ = true; }

void ErrorBox::ErrorBoxExit(ConsoleOutput& console, const RuntimeError* error) {
  if (!hooked_) return;
  // Cleared before the null test, so a normal end also uses up the box.
  hooked_ = false;
  if (error == nullptr) return;
  // Error codes are signed 16-bit numbers, here as in the wording below.
  std::string code = std::to_string(static_cast<int16_t>(error->code));
  // The size test keeps the unsigned subtraction from wrapping for longer codes such as -32768.
  if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
  console.WriteLine("\x07");
  console.WriteLine(kShadeLine);
  // With a three-character code this is 5+6+14+3+13+9+5+5 = 60 columns, flush with the shade
  // lines.
  console.WriteLine(std::string(kShade5) + "      Runtime error " + code + " at location " +
                    HexWord(error->segment) + ":" + HexWord(error->offset) + "     " +
                    std::string(kShade5));
  // The right edge is written first at columns 56 to 60; the carriage return then lets the left
  // edge and text go over the blanks, so a text of up to 44 characters needs no padding.
  console.WriteLine(std::string(55, ' ') + std::string(kShade5) + "\r" + std::string(kShade5) +
                    "      " + ErrorText(static_cast<int16_t>(error->code)));
  console.WriteLine(kShadeLine);
}

}  // namespace vnt
