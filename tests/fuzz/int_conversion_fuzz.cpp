// libFuzzer target for StrToInt and IntToStr. The bytes are read both as UTF-8
// and as raw UTF-16, so lone surrogates and any code unit reach the parser.
// Every text either gives the value of a separate reading of the syntax, or
// fails with EConvertError quoting it; every value read is written back as
// plain decimal that reads as the same value.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/int_conversion.h"

namespace {

int DigitValue(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

// The syntax restated on the whole text, the opposite way to the parser: the
// digits are first checked as a run, their leading zeros dropped, and then
// their count alone rules out what cannot fit, before any arithmetic.
std::optional<int32_t> Reference(std::u16string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of(u' '), s.size()));
  const bool negative = s.starts_with(u'-');
  if (negative || s.starts_with(u'+')) s.remove_prefix(1);
  const bool hex = s.starts_with(u'$') || s.starts_with(u'x') || s.starts_with(u'X') ||
                   s.starts_with(u"0x") || s.starts_with(u"0X");
  if (hex) s.remove_prefix(s.starts_with(u'0') ? 2 : 1);

  const std::u16string_view digits = hex ? u"0123456789abcdefABCDEF" : u"0123456789";
  if (s.empty() || s.find_first_not_of(digits) != s.npos) return std::nullopt;
  s.remove_prefix(std::min(s.find_first_not_of(u'0'), s.size()));
  if (s.size() > (hex ? 8u : 10u)) return std::nullopt;

  int64_t magnitude = 0;
  for (const char16_t c : s) magnitude = magnitude * (hex ? 16 : 10) + DigitValue(c);
  const int64_t value = negative ? -magnitude : magnitude;
  // Hexadecimal is 32 bits of two's complement, so its sign wraps.
  if (hex) return int32_t(uint32_t(value));
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return int32_t(value);
}

[[noreturn]] void Fail(const char* what, const QString& text) {
  std::fprintf(stderr, "%s: code units", what);
  for (const QChar c : text) std::fprintf(stderr, " %04X", unsigned(c.unicode()));
  std::fprintf(stderr, "\n");
  std::abort();
}

void Check(const QString& text) {
  const std::optional<int32_t> want =
      Reference(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
  int32_t got = 0;
  try {
    got = rtl::StrToInt(text);
  } catch (const rtl::EConvertError& e) {
    if (want) Fail("rejected an integer", text);
    if (e.Message() != u'\'' + text + QStringLiteral("' is not a valid integer value")) {
      Fail("error message does not quote the text", text);
    }
    return;
  }
  if (!want) Fail("accepted a text that is no integer", text);
  if (got != *want) Fail("read a different value", text);

  const QString written = rtl::IntToStr(got);
  if (written != QString::fromStdString(std::to_string(got))) Fail("wrote a value oddly", text);
  try {
    if (rtl::StrToInt(written) != got) Fail("written value reads back differently", text);
  } catch (const rtl::EConvertError&) {
    Fail("written value does not read back", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Check(QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size)));

  QString units(qsizetype(size / 2), Qt::Uninitialized);
  std::memcpy(units.data(), bytes, size / 2 * sizeof(char16_t));
  Check(units);
  return 0;
}
