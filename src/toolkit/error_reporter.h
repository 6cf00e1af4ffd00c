// Decides when a failed event handler gets an error box: at most one box is
// open at a time, and a failure that merely repeats the one already reported
// is counted instead of opening box after box.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <unordered_map>

namespace toolkit {

// Puts a box on screen. The reporter never asks for a second box before the
// presenter has called ErrorReporter::BoxClosed for the first.
class ErrorBoxPresenter {
 public:
  virtual ~ErrorBoxPresenter() = default;
  virtual void ShowBox(const QString& text) = 0;
  virtual void UpdateBox(const QString& text) = 0;
};

class ErrorReporter {
 public:
  explicit ErrorReporter(ErrorBoxPresenter* presenter) : presenter_(presenter) {}

  // `source` identifies the handler (a timer, a button); only its identity is used.
  void Failed(const void* source, const QString& message);
  void Succeeded(const void* source);
  void BoxClosed();

  bool BoxOpen() const { return open_.has_value(); }
  size_t PendingBoxes() const { return queue_.size(); }

  // The message with a full stop when its last character sorts after ".",
  // and how often it repeated while it was waiting or on screen.
  static QString BoxText(const QString& message, int repeats);

 private:
  struct Report {
    const void* source = nullptr;
    QString message;
    int repeats = 0;
  };

  void ShowNext();
  Report* FindUnshown(const void* source, const QString& message);

  ErrorBoxPresenter* presenter_;
  // The failure each handler last reported and has not outgrown yet (by a
  // tick without failure or a different message): repeats of it open no box.
  std::unordered_map<const void*, QString> latched_;
  std::optional<Report> open_;
  std::deque<Report> queue_;
};

}  // namespace toolkit
