// The application object: runs every event handler behind one guard, shows
// what escapes a handler in the error box, knows the main form and ends the
// program when that form closes.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/activity.h"

class QAbstractNativeEventFilter;
class QWidget;

namespace toolkit {

class ErrorReporter;
class TForm;
class TTimer;

// The title the error box carries: the program file's name without its
// directory and without everything from its first ".", lower-cased after
// its first character.
QString ApplicationTitleFromPath(const QString& path);

class TApplication {
 public:
  TApplication();
  ~TApplication();

  QString Title() const;

  // Runs a timer's tick handler. Whatever it throws ends it there and goes
  // to the error box; nothing reaches Qt's event loop. Once the program is
  // terminating, handlers no longer run. A handler that only polls state is
  // no activity of its own (see activity.h). A tick's failure is held back
  // while a box is open or the user has just closed one; a TTimer's failure
  // is taken to go on while the timer stays armed.
  void RunHandler(const TTimer* source, const std::function<void()>& handler,
                  bool is_activity = true) noexcept;
  void RunHandler(const void* source, const std::function<void()>& handler,
                  bool is_activity = true) noexcept;
  // Runs a user's command (a button's click handler) the same way, except
  // that its failure always gets a box, after the one open, if any. It is
  // input activity.
  void RunCommand(const void* source, const std::function<void()>& handler) noexcept;

  // The first form created becomes the main form.
  void RegisterForm(TForm* form);
  void UnregisterForm(TForm* form);
  TForm* MainForm() const { return main_form_; }

  // Ends the program: no handler runs after this, and the event loop returns.
  void Terminate();
  bool Terminated() const { return terminated_; }

  ErrorReporter& Errors() { return *errors_; }

 private:
  class MessageBoxPresenter;
  class PauseClock;

  // Runs the handler and reports how it ended: `failed` with what it threw,
  // else `succeeded`. Nothing runs once the program is terminating.
  void Run(const std::function<void()>& handler, std::optional<ActivityKind> activity,
           const std::function<void(const QString&)>& failed,
           const std::function<void()>& succeeded) noexcept;

  std::unique_ptr<MessageBoxPresenter> presenter_;
  std::unique_ptr<PauseClock> clock_;
  std::unique_ptr<ErrorReporter> errors_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  std::unique_ptr<QAbstractNativeEventFilter> close_requests_;
};

// The one application object of the process, made on first use after the
// QApplication exists.
TApplication& Application();
// Destroys it while the QApplication still exists (its error box is a
// widget); the next Application() makes a fresh one.
void ResetApplication();

}  // namespace toolkit
