#include "toolkit/error_reporter.h"

namespace toolkit {

QString ErrorReporter::BoxText(const QString& message, int repeats) {
  QString text = message;
  if (!text.isEmpty() && text.back() > QChar(u'.')) text += u'.';
  if (repeats > 0) text += QStringLiteral("\n\n(repeated %1 times)").arg(repeats);
  return text;
}

ErrorReporter::Report* ErrorReporter::FindUnshown(const void* source, const QString& message) {
  for (Report& report : queue_) {
    if (report.source == source && report.message == message) return &report;
  }
  return nullptr;
}

void ErrorReporter::Failed(const void* source, const QString& message) {
  auto latched = latched_.find(source);
  if (latched != latched_.end() && latched->second == message) {
    if (open_ && open_->source == source && open_->message == message) {
      ++open_->repeats;
      presenter_->UpdateBox(BoxText(open_->message, open_->repeats));
    } else if (Report* waiting = FindUnshown(source, message)) {
      ++waiting->repeats;
    }
    // Otherwise the user has seen and closed this very failure; the handler
    // keeps failing the same way until its input is mended, and a box per
    // tick would only bury the window under boxes.
    return;
  }
  latched_[source] = message;
  queue_.push_back(Report{source, message, 0});
  if (!open_) ShowNext();
}

void ErrorReporter::Succeeded(const void* source) {
  if (!latched_.empty()) latched_.erase(source);
}

void ErrorReporter::BoxClosed() {
  open_.reset();
  ShowNext();
}

void ErrorReporter::ShowNext() {
  if (queue_.empty()) return;
  open_ = std::move(queue_.front());
  queue_.pop_front();
  presenter_->ShowBox(BoxText(open_->message, open_->repeats));
}

}  // namespace toolkit
