// When failed handlers get an error box, and what the box says, on a clock
// the test moves by hand.
#include "toolkit/error_reporter.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

// Readable failures: gtest finds this beside QString.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace std::chrono_literals;
using toolkit::ErrorReporter;

struct BoxTextCase {
  // UTF-16 literals carry letters such as č into QString::fromUtf16 unchanged. An empty message
  // stays empty, without a full stop.
  const char16_t* message;
  // Counts the failures after the first, so 0 adds no line, 1 reads "once" and larger numbers are
  // written out.
  int repeats;
  const char16_t* expected;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersThatSortAfterItAndCountsRepeats) {
  const BoxTextCase cases[] = {
      {u"File not found", 0, u"File not found."},
      {u"'x' is not a valid integer value", 0, u"'x' is not a valid integer value."},
      {u"Done.", 0, u"Done."},
      {u"Really?", 0, u"Really?."},  // '?' sorts after '.'
      {u"Hm!", 0, u"Hm!"},           // '!' sorts before '.'
      {u"dash-", 0, u"dash-"},       // '-' sorts before '.'
      {u"slash/", 0, u"slash/."},    // '/' sorts after '.'
      {u"I/O error 28", 0, u"I/O error 28."},
      {u"Chyba č", 0, u"Chyba č."},
      {u"", 0, u""},
      {u"Boom", 1, u"Boom.\n\n(repeated once)"},
      {u"Boom", 2, u"Boom.\n\n(repeated 2 times)"},
      {u"Boom", 1000, u"Boom.\n\n(repeated 1000 times)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorReporter::BoxText(QString::fromUtf16(c.message), c.repeats),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.message).toStdString() << " " << c.repeats;
  }
}

// What happens to the reporter, in order. Sources are named by a letter:
// buttons for commands, timers for ticks.
struct Event {
  enum Kind { Command, Tick, GoodTick, Close, Wait, Disarm } kind;
  // Stays 0 for Close and Wait, which concern no single source.
  char source = 0;
  const char* message = "";
  int times = 1;  // ticks in a row, or milliseconds waited
};
Event Command(char source, const char* message) {
  return {Event::Command, source, message};
}
Event Tick(char source, const char* message, int times = 1) {
  return {Event::Tick, source, message, times};
}
Event GoodTick(char source) {
  return {Event::GoodTick, source};
}
Event Close() {
  return {Event::Close};
}
// Seconds convert implicitly, so Wait(10s) stores 10000 in times.
Event Wait(std::chrono::milliseconds ms) {
  return {Event::Wait, 0, "", int(ms.count())};
}
// The timer is stopped: it will not tick again.
Event Disarm(char source) {
  return {Event::Disarm, source};
}

struct ReporterCase {
  const char* name;
  std::vector<Event> events;
  // Every box shown, in order, as it read last.
  std::vector<QString> boxes;
};

// Acts as both the reporter's screen and its clock: Play feeds events in, and the reporter calls
// back to show boxes and ask for a wake-up.
class Script : public toolkit::ErrorBoxPresenter, public toolkit::ErrorReporterClock {
 public:
  void ShowBox(const QString& text) override {
    EXPECT_FALSE(open_) << "a second box while one is open";
    open_ = true;
    boxes.push_back(text);
  }
  // Overwrites the last entry, so boxes keeps one text per box, with its final repeat count. Since
  // ShowBox sets open_ and adds an entry together, an open box means back() exists.
  void UpdateBox(const QString& text) override {
    ASSERT_TRUE(open_);
    boxes.back() = text;
  }
  TimePoint Now() const override { return now_; }
  // Holds one wake-up; a later call replaces the earlier one.
  void WakeAt(TimePoint when) override { wake_ = when; }

  void Play(const Event& e) {
    // The address of the map's element identifies the source; its int value is not used. Map
    // elements stay put when others are added, so a letter keeps the same pointer throughout a
    // script.
    const void* source = &sources_[e.source];
    switch (e.kind) {
      case Event::Command:
        reporter.CommandFailed(source, e.message);
        break;
      case Event::Tick:
        for (int i = 0; i < e.times; ++i) {
          // The letter is captured by value because the event may be a temporary, gone once Play
          // returns. disarmed_ is read when the reporter asks, so a later Disarm counts; a letter
          // not yet in the map reads as false, still armed.
          reporter.TickFailed(source, e.message, [this, s = e.source] { return !disarmed_[s]; });
        }
        break;
      case Event::GoodTick:
        reporter.TickSucceeded(source);
        break;
      case Event::Close:
        // A failed assertion leaves Play but not the test, so the remaining events still run.
        ASSERT_TRUE(open_) << "no box to close";
        // Cleared before the reporter is told, because BoxClosed may show the next box at once, as
        // for a waiting command, and ShowBox expects none open.
        open_ = false;
        reporter.BoxClosed();
        break;
      case Event::Wait:
        // In 100 ms steps, as a late wake-up would see it.
        for (int left = e.times; left > 0; left -= 100) {
          // The last step is cut to what is left: 250 ms goes as 100, 100 and 50, ending exactly
          // on time.
          now_ += std::chrono::milliseconds(std::min(left, 100));
          // A wake-up due exactly now counts as reached, so a pause ending at 2000 ms is over
          // within Wait(2000ms) but not within Wait(1900ms).
          if (wake_ && *wake_ <= now_) {
            // Reset before the call, since TimeReached may ask for a new wake-up that a later
            // reset would erase.
            wake_.reset();
            reporter.TimeReached();
          }
        }
        break;
      case Event::Disarm:
        disarmed_[e.source] = true;
        break;
    }
  }

  // Constructed before the members below it and destroyed after them, so its constructor and
  // destructor must not call back into this object.
  ErrorReporter reporter{this, this};
  std::vector<QString> boxes;

 private:
  bool open_ = false;
  TimePoint now_{};
  std::optional<TimePoint> wake_;
  std::map<char, int> sources_;
  std::map<char, bool> disarmed_;
};

TEST(ErrorReporter, ShowsEveryFailureOnceAtATimeAndNeverAFlood) {
  // Expected texts follow the full stop rule too: 'abc' ends in an apostrophe, which sorts before
  // '.', so it gets none, while ro becomes "ro.".
  const ReporterCase cases[] = {
      {"a command's failure gets a box each time",
       {Command('S', "ro"), Close(), Command('S', "ro"), Close(), Command('S', "ro")},
       {"ro.", "ro.", "ro."}},
      {"a timer's repeats are counted in its open box",
       {Tick('a', "x", 3), Wait(10s)},
       {"x.\n\n(repeated 2 times)"}},
      {"the same failure comes back a pause after its box was closed, not before",
       {Tick('a', "x"), Close(), Tick('a', "x"), Wait(1900ms), Tick('a', "x")},
       {"x."}},
      {"...and at the end of the pause, counting the ticks that failed meanwhile",
       {Tick('a', "x"), Close(), Tick('a', "x", 3), Wait(2000ms)},
       {"x.", "x.\n\n(repeated 2 times)"}},
      {"a failing timer that ticks seldom is shown again without waiting for its tick",
       {Tick('a', "x"), Close(), Wait(2000ms)},
       {"x.", "x."}},
      {"a good tick during the pause ends the failure",
       {Tick('a', "x"), Close(), GoodTick('a'), Wait(10s)},
       {"x."}},
      {"a timer stopped during the pause gets no box, even after failing again",
       {Tick('a', "x"), Close(), Tick('a', "x"), Disarm('a'), Wait(10s)},
       {"x."}},
      {"after a good tick, the next failure shows at once once the pause is over",
       {Tick('a', "x"), Close(), GoodTick('a'), Wait(3s), Tick('a', "x")},
       {"x.", "x."}},
      {"a mended field's old failure gives way to the one typed meanwhile",
       {Tick('a', "'abc'"), Close(), Tick('a', "'ab'"), Wait(2000ms)},
       {"'abc'", "'ab'"}},
      {"another failure waits for the open box and the pause, keeping its count",
       {Tick('a', "x"), Tick('b', "y", 2), Tick('a', "x"), Close(), Wait(1900ms)},
       {"x.\n\n(repeated once)"}},
      {"...and then gets its box",
       {Tick('a', "x"), Tick('b', "y", 2), Tick('a', "x"), Close(), Wait(2000ms)},
       {"x.\n\n(repeated once)", "y.\n\n(repeated once)"}},
      {"a command needs no pause and goes before waiting timers",
       {Tick('a', "x"), Tick('b', "y"), Command('L', "File not found"), Close()},
       {"x.", "File not found."}},
      {"a command right after a closed timer box is shown at once",
       {Tick('a', "x"), Close(), Command('S', "File access denied")},
       {"x.", "File access denied."}},
      {"a closed command box is not shown again",
       {Command('S', "ro"), Close(), Wait(10s)},
       {"ro."}},
      {"the same message from another timer is a failure of its own",
       {Tick('a', "x"), Tick('b', "x"), Close(), Disarm('a'), Wait(2000ms)},
       {"x.", "x."}},
  };
  for (const ReporterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh script for each case, so clock, sources and stopped timers do not carry over.
    Script script;
    for (const Event& e : c.events) script.Play(e);
    EXPECT_EQ(script.boxes, c.boxes);
  }
}

TEST(ErrorReporter, AThousandFailingTicksMakeOneBoxAfterEachClose) {
  Script script;
  // Each round plays 30 steps of 100 ticks, 3000 in all. In the first, one tick opens the box and
  // the other 2999 are its repeats. Later rounds begin inside the pause, so their box opens
  // partway through.
  for (int round = 0; round < 3; ++round) {
    // A 1 ms timer over a pause and a box left open for a while.
    for (int ms = 0; ms < 3000; ms += 100) {
      script.Play(Tick('a', "x", 100));
      script.Play(Wait(100ms));
    }
    script.Play(Close());
  }
  // Stops the test on a wrong count, before boxes[0] could be read from an empty vector.
  ASSERT_EQ(script.boxes.size(), 3u);
  EXPECT_EQ(script.boxes[0], "x.\n\n(repeated 2999 times)");
  EXPECT_TRUE(script.reporter.PendingBoxes() <= 1u);
}

}  // namespace
