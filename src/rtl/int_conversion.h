// Conversion between 32-bit integers and the text the user types into fields
// and settings files, with the program's own error message on bad input.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/exception.h"

namespace rtl {

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Accepts leading spaces, one sign, then decimal digits or a hexadecimal
// number introduced by "$", "x", "X", "0x" or "0X". Hexadecimal values are
// read as 32 bits and reinterpreted as signed, so "$FFFFFFFF" is -1.
int32_t StrToInt(const QString& text);

QString IntToStr(int32_t value);

}  // namespace rtl
