// Tests for rtl::StrToInt and rtl::IntToStr: which texts the program takes
// as integers, what they mean, and what the user is told otherwise.
#include "rtl/int_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace rtl {
namespace {

// Checks the conversion in both directions from tables: StrToInt must return the listed value or
// throw EConvertError, and IntToStr must write text that StrToInt reads back. Rows hold UTF-16
// text, so non-ASCII characters fit too, and become QString inside the loops. The error test
// compares whole messages, not just the exception type.
struct Accepted {
  const char16_t* text;
  int32_t value;
};

// Hexadecimal digits give a 32-bit two's complement pattern, and a minus sign then negates it:
// $FFFFFFFF is -1, so -$FFFFFFFF is 1, while -$80000000 wraps back to the minimum.
TEST(StrToIntTest, AcceptsDecimalAndHexadecimalForms) {
  const std::vector<Accepted> cases = {
      {u"0", 0},
      {u"-0", 0},
      {u"+5", 5},
      {u"   -5", -5},
      {u"00012", 12},
      {u"2147483647", 2147483647},
      {u"-2147483648", std::numeric_limits<int32_t>::min()},
      {u"$a", 10},
      {u"-$A", -10},
      {u"x1f", 31},
      {u"X1F", 31},
      {u"0x1f", 31},
      {u"0X1F", 31},
      {u"  +$10", 16},
      {u"$7FFFFFFF", 2147483647},
      {u"$80000000", std::numeric_limits<int32_t>::min()},
      {u"$FFFFFFFF", -1},
      {u"-$FFFFFFFF", 1},
      {u"-$80000000", std::numeric_limits<int32_t>::min()},
      {u"$000000001", 1},
      {u"0x00000000FFFFFFFF", -1},
  };
  for (const Accepted& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(StrToInt(text), c.value);
  }
}

// Blanks may only lead, and a sign must stand before the prefix, so "5 " and "0x-5" fail. Decimal
// 2147483648 is out of range although $80000000 is accepted; hexadecimal fails once the value
// needs a 33rd bit, as in $100000000.
TEST(StrToIntTest, RejectsEverythingElse) {
  const std::vector<const char16_t*> cases = {
      u"",           u" ",           u"+",           u"-",
      u"$",          u"0x",          u"x",           u"5 ",
      u"- 5",        u"\t5",
      u"\u00A05",  // no-break space is not a blank
      u"+-5",        u"--5",         u"0x-5",        u"$+5",
      u"0$5",        u"00x5",        u"1.5",         u"5s",
      u"1e3",        u"$g",          u"0xFG",
      u"\u0665",  // Arabic-Indic five
      u"\uFF15",  // fullwidth five
      u"2147483648", u"-2147483649", u"4294967296",  u"99999999999999999999",
      u"$100000000", u"-$100000000", u"0x1FFFFFFFF",
  };
  for (const char16_t* raw : cases) {
    const QString text = QString::fromUtf16(raw);
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(StrToInt(text), EConvertError);
  }
}

TEST(StrToIntTest, HandlesMegabyteLongDigitStrings) {
  const qsizetype length = 1 << 20;
  EXPECT_THROW(StrToInt(QString(length, u'9')), EConvertError);
  EXPECT_THROW(StrToInt(u'$' + QString(length, u'F')), EConvertError);
  // Length alone is not the test: leading zeros keep the value in range.
  EXPECT_EQ(StrToInt(QString(length, u'0') + u'7'), 7);
  // Zeros after the prefix add nothing, which leaves eight F digits, the pattern of -1.
  EXPECT_EQ(StrToInt(u'$' + QString(length, u'0') + QStringLiteral("FFFFFFFF")), -1);
}

TEST(StrToIntTest, ErrorQuotesTheOriginalText) {
  // The message must quote the input untrimmed, with %1 kept literally rather than taken as a
  // placeholder.
  const std::vector<const char16_t*> texts = {u"5 ", u"", u"  x%1zz", u"\u00E9t\u00E9"};
  for (const char16_t* raw : texts) {
    const QString text = QString::fromUtf16(raw);
    try {
      StrToInt(text);
      ADD_FAILURE() << "no exception for " << text.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u'\'' + text + QStringLiteral("' is not a valid integer value"));
    }
  }
  try {
    StrToInt(QStringLiteral("5 "));
    ADD_FAILURE() << "no exception for '5 '";
  } catch (const EConvertError& e) {
    // what() must carry the same message as a narrow C string.
    EXPECT_STREQ(e.what(), "'5 ' is not a valid integer value");
  }
}

TEST(IntToStrTest, WritesPlainDecimal) {
  const std::vector<Accepted> cases = {
      {u"0", 0},
      {u"7", 7},
      {u"-7", -7},
      {u"100", 100},
      {u"2147483647", std::numeric_limits<int32_t>::max()},
      {u"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const Accepted& c : cases) {
    EXPECT_EQ(IntToStr(c.value), QString::fromUtf16(c.text));
    // The round trip includes the minimum, whose magnitude 2147483648 does not fit in int32_t, so
    // neither direction may rely on a positive int32_t.
    EXPECT_EQ(StrToInt(IntToStr(c.value)), c.value);
  }
}

}  // namespace
}  // namespace rtl
