// Windows-1250 in both directions: every byte survives a round trip, the
// table agrees with the system's converter (ICU) both ways, and what the
// code page cannot hold is written, and shown, as "?".
#include "rtl/code_page.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace rtl {
namespace {

// Debian's Qt converts through ICU; the Windows build's Qt has no ICU, and
// the table is all it has.
constexpr char kNoSystemConverter[] = "this Qt has no Windows-1250 converter (built without ICU)";

QByteArray AllBytes() {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) bytes.append(char(b));
  return bytes;
}

TEST(CodePageTest, EveryByteRoundTrips) {
  const QByteArray bytes = AllBytes();
  const QString text = AnsiToString(bytes);
  EXPECT_EQ(text.size(), 256);
  EXPECT_EQ(StringToAnsi(text), bytes);
}

TEST(CodePageTest, AgreesWithTheSystemConverterOnEveryByte) {
  QStringDecoder system("windows-1250");
  if (!system.isValid()) GTEST_SKIP() << kNoSystemConverter;
  for (int b = 0; b < 256; ++b) {
    const QByteArray byte(1, char(b));
    EXPECT_EQ(AnsiToString(byte), system.decode(byte)) << "byte " << b;
  }
}

// The table stands in for the system's converter where Qt has none (a Qt
// without ICU, as on Windows): every character of the BMP gets the byte ICU
// gives it, and "?" where ICU has no byte for it.
TEST(CodePageTest, AgreesWithTheSystemConverterOnEveryCharacter) {
  if (!QStringEncoder("windows-1250").isValid()) GTEST_SKIP() << kNoSystemConverter;
  int held = 0;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates: see below
    const QString text{QChar(char16_t(c))};
    QStringEncoder system("windows-1250");
    const QByteArray expected = system.encode(text);
    if (system.hasError()) {
      EXPECT_EQ(StringToAnsi(text), "?") << "U+" << std::hex << uint32_t(c);
    } else {
      ++held;
      EXPECT_EQ(StringToAnsi(text), expected) << "U+" << std::hex << uint32_t(c);
    }
  }
  EXPECT_EQ(held, 256);
}

TEST(CodePageTest, CzechLettersAreTheirWindows1250Bytes) {
  const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy. ŘŠČŽĎŤŇĚŮ");
  const QByteArray bytes =
      "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 \xfap\xecl \xef\xe1\x62\x65lsk\xe9 "
      "\xf3\x64y. \xd8\x8a\xc8\x8e\xcf\x8d\xd2\xcc\xd9";
  EXPECT_EQ(StringToAnsi(czech), bytes);
  EXPECT_EQ(AnsiToString(bytes), czech);
}

TEST(CodePageTest, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
  struct Case {
    QString text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {QStringLiteral("a\u4e2db"), "a?b"},
      {QStringLiteral("\U0001F600"), "?"},     // one character, two UTF-16 units
      {QString(QChar(0xD800)) + "x", "?x"},    // a lone surrogate
      {QStringLiteral("\u00ff\u0085"), "??"},  // Latin-1 letters and C1 controls it lacks
      {QStringLiteral("\u20ac\u02d9"), "\x80\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToAnsi(c.text), c.bytes) << c.text.toStdString();
  }
}

// What an 8-bit field shows: every character a byte decodes to stays, each
// other character (a pair of surrogates is one) becomes one "?".
TEST(CodePageTest, ARoundTripKeepsWhatTheCodePageHoldsAndMarksTheRest) {
  const QString every_byte = AnsiToString(AllBytes());
  EXPECT_EQ(AnsiRoundTrip(every_byte), every_byte);
  const QString others = QStringLiteral("\u20ac\u0436 \U0001F600\u00ff") + QChar(0xDC00) + "x";
  EXPECT_EQ(AnsiRoundTrip(others), QStringLiteral("\u20ac? ???x"));
}

}  // namespace
}  // namespace rtl
