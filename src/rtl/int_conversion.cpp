// Conversion between 32-bit integers and text; see int_conversion.h.
#include "rtl/int_conversion.h"

#include <optional>

namespace rtl {
namespace {

int DecimalDigit(QChar c) {
  // QChar::isDigit() would also accept other scripts' digits.
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') ? u - u'0' : -1;
}

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Reads the digits from pos to the end, giving up as soon as the value passes
// limit so that arbitrarily long input cannot overflow or take long.
std::optional<uint32_t> ReadDigits(const QString& text, qsizetype pos, uint32_t base,
                                   uint32_t limit) {
  if (pos >= text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = base == 16 ? HexDigit(text[pos]) : DecimalDigit(text[pos]);
    if (digit < 0) return std::nullopt;
    value = value * base + static_cast<uint32_t>(digit);
    if (value > limit) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<int32_t> Parse(const QString& text) {
  qsizetype pos = 0;
  while (pos < text.size() && text[pos] == u' ') ++pos;

  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }

  auto at = [&](qsizetype i) { return i < text.size() ? text[i].unicode() : u'\0'; };
  qsizetype hexStart = -1;
  if (at(pos) == u'$' || at(pos) == u'x' || at(pos) == u'X') {
    hexStart = pos + 1;
  } else if (at(pos) == u'0' && (at(pos + 1) == u'x' || at(pos + 1) == u'X')) {
    hexStart = pos + 2;
  }

  if (hexStart >= 0) {
    const std::optional<uint32_t> bits = ReadDigits(text, hexStart, 16, UINT32_MAX);
    if (!bits) return std::nullopt;
    // Unsigned negation keeps "-$80000000" defined: it wraps back to INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - *bits : *bits);
  }

  const uint32_t limit = negative ? 2147483648u : 2147483647u;
  const std::optional<uint32_t> magnitude = ReadDigits(text, pos, 10, limit);
  if (!magnitude) return std::nullopt;
  return static_cast<int32_t>(negative ? 0u - *magnitude : *magnitude);
}

}  // namespace

int32_t StrToInt(const QString& text) {
  if (const std::optional<int32_t> value = Parse(text)) return *value;
  throw EConvertError(QStringLiteral("'") + text +
                      QStringLiteral("' is not a valid integer value"));
}

QString IntToStr(int32_t value) {
  return QString::number(value);
}

}  // namespace rtl
