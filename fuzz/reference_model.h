// Plain models of what the readers must do, written apart from the program's own code,
// for the fuzz targets to check it against: the character read and the line skip over a
// byte array, and the number grammars and conversions through the C library.
#pragma once

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "core/real.h"

// A grid file or weight dump as a byte array with a read position.
class ModelFile {
 public:
  static constexpr int kEndOfFileMark = 26;

  ModelFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool atEnd() const { return position_ == size_; }
  std::size_t position() const { return position_; }
  // The next byte, moved past; at the physical end the mark 26, without moving.
  int readChar() { return atEnd() ? kEndOfFileMark : data_[position_++]; }
  int peekChar() const { return atEnd() ? kEndOfFileMark : data_[position_]; }
  // Past a carriage return and a line feed right after it; stops in front of a byte 26
  // and at the end.
  void skipLine() {
    while (!atEnd() && data_[position_] != kEndOfFileMark) {
      if (data_[position_++] == '\r') {
        if (!atEnd() && data_[position_] == '\n') ++position_;
        return;
      }
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Long texts would take the regular-expression engine's recursion too deep; the models
// below decide only up to this length.
constexpr std::size_t kModelTextLimit = 256;

// An integer as typed: an optional sign, then decimal digits (the value within 32 signed
// bits) or "$" and hexadecimal digits whose value fits in 32 bits, leading zeros free (the
// 32-bit pattern, then the sign).
inline bool modelInteger(std::string_view text, std::int32_t& out) {
  static const std::regex grammar("([+-]?)(?:([0-9]+)|\\$0*([0-9A-Fa-f]{1,8}))");
  std::match_results<std::string_view::const_iterator> parts;
  if (!std::regex_match(text.begin(), text.end(), parts, grammar)) return false;
  const bool negative = parts[1].length() == 1 && *parts[1].first == '-';
  if (parts[2].matched) {
    std::string digits = parts[2].str();
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.size() > 10) return false;
    const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }
  const auto pattern = static_cast<std::uint32_t>(std::stoul(parts[3].str(), nullptr, 16));
  out = std::bit_cast<std::int32_t>(negative ? 0U - pattern : pattern);
  return true;
}

// A real of the readers' grammar: an optional sign, digits, optionally a point and
// digits, optionally E or e, an optional sign and digits.
inline bool modelRealGrammar(std::string_view text) {
  static const std::regex grammar("[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
  return std::regex_match(text.begin(), text.end(), grammar);
}

// The Real nearest to a decimal text of the grammar, through the C library's exact
// conversion; false when it lies beyond the Real's range.
#if ZORVANE_REAL48
// Nearest SixByteReal, halfway away from zero: the exact value's floor in 64 bits (the
// conversion toward zero) decides the rounding to 40 bits as well as the value itself.
inline bool modelReal(const std::string& text, Real& out) {
  const int mode = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  const long double floorValue = std::strtold(text.c_str(), nullptr);
  std::fesetround(mode);
  static bool overflowed;
  overflowed = false;
  SixByteReal::setRangeHandler([](int) { overflowed = true; });
  const SixByteReal value(floorValue);
  SixByteReal::setRangeHandler(nullptr);
  if (overflowed) return false;
  out = value;
  return true;
}

inline bool sameBits(Real a, Real b) { return a.bytes() == b.bytes(); }
inline bool isFiniteReal(Real) { return true; }
#else
// Nearest extended value (to nearest even), then stored in single precision; beyond the
// range from the midpoint between the largest single and 2^128 on.
inline bool modelReal(const std::string& text, Real& out) {
  const long double value = std::strtold(text.c_str(), nullptr);
  if (!(std::fabs(value) < 0x1.ffffffp127L)) return false;
  out = Single(value);
  return true;
}

inline bool sameBits(Real a, Real b) {
  return std::bit_cast<std::uint32_t>(a.value()) == std::bit_cast<std::uint32_t>(b.value());
}
inline bool isFiniteReal(Real value) { return std::isfinite(value.value()); }
#endif

// Text for a report.
inline std::string printable(std::string_view text) {
  std::string out;
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    if (code >= 32 && code < 127 && character != '\\') {
      out += character;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    }
    if (out.size() > 300) return out + "...";
  }
  return out;
}
