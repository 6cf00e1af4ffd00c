// The application object: runs every event handler behind one guard, shows
// what escapes a handler in the error box, knows the main form and ends the
// program when that form closes.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QAbstractNativeEventFilter;
class QWidget;

namespace toolkit {

class ErrorReporter;
class TForm;

// The title the error box carries: the program file's name without its
// directory and without everything from its first ".", lower-cased after
// its first character.
QString ApplicationTitleFromPath(const QString& path);

class TApplication {
 public:
  TApplication();
  ~TApplication();

  QString Title() const;

  // Runs a click or tick handler. Whatever it throws ends it there and goes
  // to the error box; nothing reaches Qt's event loop. Once the program is
  // terminating, handlers no longer run. A handler that only polls state is
  // no activity of its own (see activity.h).
  void RunHandler(const void* source, const std::function<void()>& handler,
                  bool is_activity = true) noexcept;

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

  std::unique_ptr<MessageBoxPresenter> presenter_;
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
