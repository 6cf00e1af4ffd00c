#include "toolkit/error_reporter.h"

#include <algorithm>

namespace toolkit {

QString ErrorReporter::BoxText(const QString& message, int repeats) {
  QString text = message;
  if (!text.isEmpty() && text.back() > QChar(u'.')) text += u'.';
  if (repeats == 1) {
    text += QStringLiteral("\n\n(repeated once)");
  } else if (repeats > 1) {
    text += QStringLiteral("\n\n(repeated %1 times)").arg(repeats);
  }
  return text;
}

ErrorReporter::Report* ErrorReporter::Find(const void* source, const QString& message) {
  for (Report& report : queue_) {
    if (report.source == source && report.message == message) return &report;
  }
  return nullptr;
}

void ErrorReporter::CommandFailed(const void* source, const QString& message) {
  // While a box is open the user cannot press a button, so only a click made
  // by the program itself (the autostop watcher's Stop) can get here twice.
  if (open_ && open_->command && open_->source == source && open_->message == message) {
    ++open_->failures;
    presenter_->UpdateBox(BoxText(open_->message, open_->failures - 1));
    return;
  }
  if (Report* waiting = Find(source, message); waiting && waiting->command) {
    ++waiting->failures;
    return;
  }
  // The user just did something and waits for its answer: it goes before
  // every timer's box.
  const auto first_timer =
      std::find_if(queue_.begin(), queue_.end(), [](const Report& r) { return !r.command; });
  queue_.insert(first_timer, Report{source, message, /*command=*/true, 1, {}});
  ShowNext();
}

void ErrorReporter::TickFailed(const void* source, const QString& message, GoesOn goes_on) {
  if (open_ && !open_->command && open_->source == source && open_->message == message) {
    ++open_->failures;
    presenter_->UpdateBox(BoxText(open_->message, std::max(open_->failures - 1, 0)));
    return;
  }
  // A failure held over from a closed box that the handler has now left for
  // another one (the user is typing the field) is not worth a box any more.
  std::erase_if(queue_, [&](const Report& r) {
    return !r.command && r.source == source && r.failures == 0 && r.message != message;
  });
  if (Report* waiting = Find(source, message); waiting && !waiting->command) {
    ++waiting->failures;
    waiting->goes_on = std::move(goes_on);
  } else {
    queue_.push_back(Report{source, message, /*command=*/false, 1, std::move(goes_on)});
  }
  ShowNext();
}

void ErrorReporter::TickSucceeded(const void* source) {
  if (queue_.empty()) return;
  std::erase_if(
      queue_, [&](const Report& r) { return !r.command && r.source == source && r.failures == 0; });
}

void ErrorReporter::BoxClosed() {
  std::optional<Report> closed = std::move(open_);
  open_.reset();
  timers_wait_until_ = clock_->Now() + kPauseAfterBox;
  if (closed && !closed->command) {
    // The user has seen it, but a run held up by it must not stay silent:
    // unless the handler recovers or its timer is stopped during the pause,
    // the failure gets its box again.
    closed->failures = 0;
    queue_.push_back(std::move(*closed));
  }
  ShowNext();
}

void ErrorReporter::TimeReached() {
  ShowNext();
}

void ErrorReporter::ShowNext() {
  if (open_) return;
  while (!queue_.empty()) {
    Report& next = queue_.front();
    if (!next.command) {
      if (clock_->Now() < timers_wait_until_) {
        clock_->WakeAt(timers_wait_until_);
        return;
      }
      if (!next.StillGoesOn()) {
        queue_.pop_front();
        continue;
      }
    }
    Report shown = std::move(next);
    queue_.pop_front();
    // Open only once the box is up: a box that could not be made (no memory
    // left) must not block every later one.
    presenter_->ShowBox(BoxText(shown.message, std::max(shown.failures - 1, 0)));
    open_ = std::move(shown);
    return;
  }
}

}  // namespace toolkit
