#include "toolkit/application.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "rtl/exception.h"
#include "toolkit/activity.h"
#include "toolkit/desktop/close_request.h"
#include "toolkit/error_reporter.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

namespace toolkit {

QString ApplicationTitleFromPath(const QString& path) {
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

// Centres the box over its owner, wholly on the owner's screen. Qt would do
// the same from the screen's work area, which it may not have read yet from
// a window manager that has just started, and would then put the box in the
// screen's corner.
namespace {

void PlaceOverOwner(QWidget* box, const QWidget* owner) {
  if (owner == nullptr || owner->screen() == nullptr) return;
  box->adjustSize();
  const QRect frame = owner->frameGeometry();
  QRect place(QPoint(), box->size());
  place.moveCenter(frame.center());
  QRect room = owner->screen()->availableGeometry();
  if (room.width() < place.width() || room.height() < place.height()) {
    room = owner->screen()->geometry();
  }
  place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - place.width()));
  place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - place.height()));
  box->move(place.topLeft());
}

std::optional<ActivityKind> ProgramActivity(bool is_activity) {
  if (!is_activity) return std::nullopt;
  return ActivityKind::Program;
}

}  // namespace

// Shows the box without a nested event loop: an application-modal box that
// is merely shown keeps every timer ticking, the failing one included, and
// cannot pile up stack frames however often handlers fail.
class TApplication::MessageBoxPresenter : public ErrorBoxPresenter {
 public:
  explicit MessageBoxPresenter(TApplication* app) : app_(app) {}
  ~MessageBoxPresenter() override { delete box_; }

  void ShowBox(const QString& text) override {
    // Owned by the main form, the box is its transient: window managers
    // stack it above the main form and centre it there (on the main form's
    // monitor, wholly on screen). Staying on top keeps it above the other
    // stay-on-top windows too; an ownerless box would open beneath them,
    // and modal, leave the program seemingly dead.
    box_ = new QMessageBox(QMessageBox::Critical, app_->Title(), text, QMessageBox::Ok,
                           app_->MainForm());
    box_->setObjectName(QStringLiteral("ErrorBox"));
    box_->setWindowModality(Qt::ApplicationModal);
    box_->setWindowFlag(Qt::WindowStaysOnTopHint);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box_, &QMessageBox::finished, box_, [this] {
      box_ = nullptr;
      app_->Errors().BoxClosed();
    });
    PlaceOverOwner(box_, app_->MainForm());
    box_->show();
  }

  void UpdateBox(const QString& text) override {
    if (box_ && box_->text() != text) box_->setText(text);
  }

 private:
  TApplication* app_;
  QPointer<QMessageBox> box_;
};

// Wakes the reporter when a pause it waits for has passed.
class TApplication::PauseClock : public ErrorReporterClock {
 public:
  explicit PauseClock(TApplication* app) {
    wake_.setSingleShot(true);
    QObject::connect(&wake_, &QTimer::timeout, &wake_, [app] {
      if (!app->Terminated()) app->Errors().TimeReached();
    });
  }

  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  void WakeAt(TimePoint when) override {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Now());
    wake_.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
  }

 private:
  QTimer wake_;
};

TApplication::TApplication()
    : presenter_(std::make_unique<MessageBoxPresenter>(this)),
      clock_(std::make_unique<PauseClock>(this)),
      errors_(std::make_unique<ErrorReporter>(presenter_.get(), clock_.get())),
      close_requests_(PassMainFormCloseRequests()) {}

TApplication::~TApplication() = default;

QString TApplication::Title() const {
  return ApplicationTitleFromPath(QCoreApplication::applicationFilePath());
}

void TApplication::Run(const std::function<void()>& handler, std::optional<ActivityKind> activity,
                       const std::function<void(const QString&)>& failed,
                       const std::function<void()>& succeeded) noexcept {
  if (terminated_ || !handler) return;
  if (activity) NoteActivity(*activity);
  QString failure;
  try {
    handler();
    succeeded();
    return;
  } catch (const rtl::Exception& e) {
    failure = e.Message();
  } catch (const std::bad_alloc&) {
    failure = QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  try {
    failed(failure);
  } catch (...) {
    // Not even the box could be made (no memory left): the program goes on
    // with the handler's state, as it would after the user closed the box.
  }
}

void TApplication::RunHandler(const TTimer* source, const std::function<void()>& handler,
                              bool is_activity) noexcept {
  Run(
      handler, ProgramActivity(is_activity),
      [&](const QString& failure) {
        errors_->TickFailed(source, failure, [timer = QPointer<const TTimer>(source)] {
          // A timer that is stopped, or set to an interval that never
          // ticks, will not fail again.
          return timer && timer->Enabled() && timer->Interval() != 0;
        });
      },
      [&] { errors_->TickSucceeded(source); });
}

void TApplication::RunHandler(const void* source, const std::function<void()>& handler,
                              bool is_activity) noexcept {
  Run(
      handler, ProgramActivity(is_activity),
      [&](const QString& failure) { errors_->TickFailed(source, failure); },
      [&] { errors_->TickSucceeded(source); });
}

void TApplication::RunCommand(const void* source, const std::function<void()>& handler) noexcept {
  Run(
      handler, ActivityKind::Input,
      [&](const QString& failure) { errors_->CommandFailed(source, failure); }, [] {});
}

void TApplication::RegisterForm(TForm* form) {
  if (!main_form_) main_form_ = form;
}

void TApplication::UnregisterForm(TForm* form) {
  if (main_form_ == form) main_form_ = nullptr;
}

void TApplication::Terminate() {
  terminated_ = true;
  // Not quit(): Qt 6 turns that into a request to close every window, which
  // the click-step window refuses, and nothing would end.
  QCoreApplication::exit(0);
}

namespace {
std::unique_ptr<TApplication> the_application;
}  // namespace

TApplication& Application() {
  if (!the_application) the_application = std::make_unique<TApplication>();
  return *the_application;
}

void ResetApplication() {
  the_application.reset();
}

}  // namespace toolkit
