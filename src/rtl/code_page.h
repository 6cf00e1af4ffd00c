// Windows-1250, the 8-bit code page of the program's stored text: step files
// keep one byte per character in it, so Czech text written on Windows reads
// back unchanged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace rtl {

// Every byte has a character, so any file reads back byte for byte: the five
// bytes the code page leaves undefined stand for the C1 controls of the same
// number (0x81 is U+0081).
QString AnsiToString(QByteArrayView bytes);

// The inverse of AnsiToString; a character the code page cannot hold becomes
// "?" (one per character, even outside the BMP).
QByteArray StringToAnsi(const QString& text);

// What of the text survives a round trip through the code page: the text
// with each character it cannot hold replaced by "?", as a file would hold
// it. Text that AnsiToString made comes back unchanged.
QString AnsiRoundTrip(const QString& text);

}  // namespace rtl
