// The program's exception type: a message meant for the user's eyes, shown by
// the application's error box when it leaves an event handler.
#pragma once

#include <QString>
#include <exception>

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

}  // namespace rtl
