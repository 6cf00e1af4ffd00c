// Save and Load of the step file through the main window: the exact bytes
// written, what each kind of file loads into the 40 steps, the round trip of
// every byte, the step fields that hold only what the file can, and the
// errors that leave the file, the steps, the save guard and the status line
// as they were.
#include "storage/step_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

#include "app/run_state.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms_fixture.h"
#include "platform/recording/recording.h"
#include "rtl/code_page.h"
#include "rtl/posix/file_calls.h"
#include "rtl/text_file.h"
#include "toolkit/application.h"

namespace {

struct StepState {
  QString seconds, x, y;
  bool left = true, right = false;
  bool operator==(const StepState&) const = default;
};
using Steps = std::vector<StepState>;

void PrintTo(const StepState& s, std::ostream* os) {
  *os << '{' << s.seconds.left(40).toStdString() << " (" << s.seconds.size() << "), "
      << s.x.left(40).toStdString() << ", " << s.y.left(40).toStdString() << ", "
      << (s.left ? "L" : "") << (s.right ? "R" : "") << '}';
}

const QByteArray kDefaultRecord = "0\r\n0\r\n0\r\n1\r\n";

class StepFileTest : public gui_test::FormsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    gui_test::FormsFixture::SetUp();
    Form1->show();
    Form1->Edit3->SetText(Path("data"));
    Form1->Label5->SetCaption("before");
  }
  void TearDown() override {
    rtl::FileCalls::Current() = rtl::FileCalls::System();
    gui_test::FormsFixture::TearDown();
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  QByteArray FileBytes(const QString& name = "data.txt") const {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  }
  void PutFile(const QByteArray& bytes, const QString& name = "data.txt") const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  QStringList Entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
  }

  static void SetStep(int n, const StepState& state) {
    const auto& step = Form2->StepAt(n);
    step.Seconds->SetText(state.seconds);
    step.X->SetText(state.x);
    step.Y->SetText(state.y);
    (state.right ? step.Right : step.Left)->SetChecked(true);
  }
  static Steps Snapshot() {
    Steps steps;
    for (int n = 1; n <= TForm2::kSteps; ++n) {
      const auto& step = Form2->StepAt(n);
      steps.push_back({step.Seconds->Text(), step.X->Text(), step.Y->Text(), step.Left->Checked(),
                       step.Right->Checked()});
    }
    return steps;
  }
  static Steps Defaults() { return Steps(TForm2::kSteps, StepState{"0", "0", "0"}); }

  // The message the command failed with, or empty when it ran to its end.
  static QString Run(void (TForm1::*handler)()) {
    try {
      (Form1->*handler)();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return {};
  }
  static QString Save() { return Run(&TForm1::Button4Click); }
  static QString Load() { return Run(&TForm1::Button3Click); }

  QTemporaryDir dir_;
};

TEST_F(StepFileTest, SavesTheDesignDefaultsAsFortyFourLineRecords) {
  Form1->CheckBox1->SetChecked(true);
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(), kDefaultRecord.repeated(40));
  EXPECT_EQ(FileBytes().size(), 480);
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_EQ(Form1->Label5->Caption(), "Data saved");

  Form3->RadioButton2->SetChecked(true);
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Form1->Label5->Caption(), "Data uložena");
}

TEST_F(StepFileTest, SavesEachStepAsItsFieldsAndButtonCode) {
  SetStep(2, {"5", "640", "480", false, true});
  SetStep(40, {"", " 12 ", "x", false, true});
  ASSERT_EQ(Save(), "");
  const QByteArray bytes = FileBytes();
  EXPECT_EQ(bytes.mid(12, 16), "5\r\n640\r\n480\r\n2\r\n");
  EXPECT_TRUE(bytes.endsWith("\r\n 12 \r\nx\r\n2\r\n"));
  // 120 field texts plus 40 codes and 160 line ends.
  EXPECT_EQ(bytes.size(), 38 * 3 + (1 + 3 + 3) + (0 + 4 + 1) + 360);
}

// Every case starts from fields holding "-", steps 1 to 5 on the right
// button and the rest on the left, so that both codes visibly act.
TEST_F(StepFileTest, LoadsEachKindOfFileIntoTheSteps) {
  const StepState kRight = {"5", "640", "480", false, true};
  const QByteArray right_record = "5\r\n640\r\n480\r\n2\r\n";
  const auto with_fields = [](QString text) {
    Steps steps;
    for (int n = 1; n <= TForm2::kSteps; ++n) steps.push_back({text, text, text, n > 5, n <= 5});
    return steps;
  };
  const auto all = [](StepState state) { return Steps(TForm2::kSteps, state); };
  const StepState kZeroLeft = {"0", "0", "0"};

  struct Case {
    const char* name;
    QByteArray file;
    Steps expected;
  };
  std::vector<Case> cases = {
      {"the design defaults", kDefaultRecord.repeated(40), all(kZeroLeft)},
      {"a right-button record", right_record + kDefaultRecord.repeated(39), all(kZeroLeft)},
      {"LF line ends", "5\n640\n480\n2\n" + QByteArray("0\n0\n0\n1\n").repeated(39),
       all(kZeroLeft)},
      {"CR-only line ends", "5\r640\r480\r2\r" + QByteArray("0\r0\r0\r1\r").repeated(39),
       with_fields("")},
      {"Ctrl-Z mid-line",
       "12\x1a"
       "34\r\n6\x1a\r\n\x1a\r\n2\x1a"
       "1\r\n" +
           kDefaultRecord.repeated(39),
       all(kZeroLeft)},
      {"10 lines", right_record + right_record + "7\r\n8", with_fields("")},
      {"an empty file", "", with_fields("")},
      {"lines after the 160th", right_record.repeated(40) + "9\r\n9\r\n9\r\n1\r\n", all(kRight)},
      {"button lines that match nothing",
       "0\r\n0\r\n0\r\n 1\r\n0\r\n0\r\n0\r\n01\r\n0\r\n0\r\n0\r\nRight\r\n0\r\n0\r\n0\r\n\r\n"
       "0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n2 \r\n0\r\n0\r\n0\r\n1\r\n" +
           QByteArray("0\r\n0\r\n0\r\n2\r\n").repeated(33),
       all({"0", "0", "0", false, true})},
  };
  cases[1].expected[0] = kRight;
  cases[2].expected[0] = kRight;
  cases[3].expected[0].seconds = "56404802" + QString("0001").repeated(39);
  cases[4].expected[0] = {"12", "6", "", false, true};
  cases[5].expected[0] = cases[5].expected[1] = kRight;
  cases[5].expected[2].seconds = "7";
  cases[5].expected[2].x = "8";
  auto& unmatched = cases[8].expected;
  for (int i : {4, 6}) unmatched[i] = kZeroLeft;  // "1" on steps 5 and 7
  unmatched[5] = kZeroLeft;                       // "2 " leaves step 6 on the left

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n <= TForm2::kSteps; ++n) SetStep(n, {"-", "-", "-", n > 5, n <= 5});
    PutFile(c.file);
    Form1->Label5->SetCaption("before");
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(Snapshot(), c.expected);
    EXPECT_EQ(Form1->Label5->Caption(), "Data loaded");
  }
  Form3->RadioButton2->SetChecked(true);
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(Form1->Label5->Caption(), "Nata nahrána");
}

TEST_F(StepFileTest, EveryByteAndCzechTextSurviveSaveAndLoad) {
  // All bytes but CR, LF and Ctrl-Z, as the fields hold them after a Load of
  // a file written on Windows, spread over the first steps' fields.
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n' && b != 0x1a) bytes.append(char(b));
  }
  const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
  Steps steps = Defaults();
  steps[0] = {rtl::AnsiToString(bytes.first(100)), rtl::AnsiToString(bytes.sliced(100, 100)),
              rtl::AnsiToString(bytes.sliced(200)), false, true};
  steps[1] = {czech, "", "not a number", true, false};
  steps[39] = {" 1 ", "\t", "$FF", false, true};
  for (int n = 1; n <= TForm2::kSteps; ++n) SetStep(n, steps[size_t(n - 1)]);
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(FileBytes().startsWith(bytes.first(100) + "\r\n" + bytes.sliced(100, 100) + "\r\n" +
                                     bytes.sliced(200) + "\r\n2\r\n" + rtl::StringToAnsi(czech)));

  for (int n = 1; n <= TForm2::kSteps; ++n) SetStep(n, {"x", "x", "x"});
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(Snapshot(), steps);
}

// Types the text one character (a pair of surrogates is one) per key press,
// as a keyboard layout with those letters would.
void Type(QWidget* field, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, length));
    QApplication::sendEvent(field, &press);
    i += length - 1;
  }
}

// A step field holds only what the file can: each character Windows-1250
// lacks turns into "?" however it comes in, with the cursor behind what came
// in. The file-name field keeps any character a Linux name may hold.
TEST_F(StepFileTest, StepFieldsHoldWhatTheFileWillHold) {
  const QString typed = QStringLiteral("\u20ac\u0436\U0001F600\u0159");  // "€ж😀ř"
  struct Case {
    const char* name;
    std::function<void(toolkit::TEdit*)> enter;
    QString step_field;  // starting from "0", the cursor at its end
    bool undo_restores;
  };
  const Case cases[] = {
      {"typed", [&](toolkit::TEdit* f) { Type(f, typed); }, QStringLiteral("0\u20ac??\u0159"),
       true},
      {"from an input method",
       [&](toolkit::TEdit* f) {
         QInputMethodEvent commit;
         commit.setCommitString(typed);
         QApplication::sendEvent(f, &commit);
       },
       QStringLiteral("0\u20ac??\u0159"), true},
      {"pasted",
       [&](toolkit::TEdit* f) {
         QApplication::clipboard()->setText(typed);
         f->paste();
       },
       QStringLiteral("0\u20ac??\u0159"), false},
      {"inserted", [&](toolkit::TEdit* f) { f->insert(typed); }, QStringLiteral("0\u20ac??\u0159"),
       false},
      {"set", [&](toolkit::TEdit* f) { f->SetText(typed); }, QStringLiteral("\u20ac??\u0159"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::TEdit* field = Form2->Edit(41);
    field->SetText("0");
    field->setCursorPosition(1);
    c.enter(field);
    EXPECT_EQ(field->Text(), c.step_field);
    EXPECT_EQ(field->cursorPosition(), c.step_field.size());
    if (c.undo_restores) {
      field->undo();
      EXPECT_EQ(field->Text(), "0");
    }

    Form1->Edit3->SetText("");
    c.enter(Form1->Edit3);
    EXPECT_EQ(Form1->Edit3->Text(), typed);
  }

  // A write of what the field already shows leaves the user's cursor alone.
  toolkit::TEdit* field = Form2->Edit(120);
  field->SetText(QStringLiteral("\u20ac\u0436"));
  EXPECT_EQ(field->Text(), QStringLiteral("\u20ac?"));
  field->setCursorPosition(1);
  field->SetText(QStringLiteral("\u20ac\u0436"));
  EXPECT_EQ(field->cursorPosition(), 1);

  // So the field shows before Save what Save writes.
  Form1->Edit3->SetText(Path("data"));
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(FileBytes().endsWith("\x80?\r\n1\r\n"));
}

// The largest file Load takes: its 160 lines take exactly the bound.
TEST_F(StepFileTest, TheLongestLineTheBoundAllowsLoadsAndSavesWhole) {
  const QByteArray rest = "\r\n1\r\n2\r\n2\r\n" + kDefaultRecord.repeated(39);
  const QByteArray line(qsizetype(storage::kStepFileBound) - rest.size(), '7');
  const QByteArray file = line + rest;
  PutFile(file);
  ASSERT_EQ(Load(), "");
  EXPECT_EQ(Form2->StepAt(1).Seconds->Text().size(), line.size());
  EXPECT_EQ(Form2->StepAt(1).X->Text(), "1");
  ASSERT_TRUE(QFile::remove(Path("data.txt")));
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(FileBytes() == file) << "saved " << FileBytes().size() << " bytes";
}

TEST_F(StepFileTest, TheNameIsTheFieldTextPlusTxtInTheWorkingDirectory) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  for (const QString& text : {QString("data.txt"), QString(), QString(" spaced ")}) {
    Form1->Edit3->SetText(text);
    EXPECT_EQ(storage::StepFileName(), text + ".txt");
    EXPECT_EQ(Save(), "");
    EXPECT_EQ(FileBytes(text + ".txt"), kDefaultRecord.repeated(40));
  }
  QDir::setCurrent(previous);
  EXPECT_EQ(Entries(), (QStringList{" spaced .txt", ".txt", "data.txt.txt"}));
}

// Lowers the file-size limit so that a write fails partway with EFBIG,
// which the program then reports instead of dying of SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

// Each failing Save leaves the old file as it was, no temporary beside it,
// the save guard checked and the status line untouched. CI runs as root,
// which the read-only case must not get past.
TEST_F(StepFileTest, FailedSavesChangeNothing) {
  const QByteArray old_file = QByteArray("9\r\n9\r\n9\r\n2\r\n").repeated(40);
  struct Case {
    const char* name;
    QString edit3;
    std::function<void()> prepare;
    QString message;
  };
  const Case cases[] = {
      {"missing directory", Path("missing/data"), [] {}, "Invalid filename"},
      {"path through a file", Path("data.txt/data"), [] {}, "Invalid filename"},
      {"directory named like the file", Path("dir"),
       [&] { ASSERT_TRUE(QDir(dir_.path()).mkdir("dir.txt")); }, "File access denied"},
      {"read-only file", Path("data"),
       [&] { ASSERT_EQ(chmod(QFile::encodeName(Path("data.txt")), 0444), 0); },
       "File access denied"},
      {"write fails midway", Path("data"), [] {}, "I/O error 27"},
      // Load would refuse the file: none is written.
      {"steps past the bound", Path("data"),
       [] { Form2->StepAt(7).X->SetText(QString(qsizetype(storage::kStepFileBound), '1')); },
       "Steps too large to be a step file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::setPermissions(Path("data.txt"), QFile::ReadOwner | QFile::WriteOwner);
    PutFile(old_file);
    c.prepare();
    const QStringList before = Entries();
    Form1->Edit3->SetText(c.edit3);
    Form1->CheckBox1->SetChecked(true);
    {
      std::optional<FileSizeLimit> limit;
      if (c.message == "I/O error 27") limit.emplace(100);
      EXPECT_EQ(Save(), c.message);
    }
    EXPECT_EQ(FileBytes(), old_file);
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(Form1->CheckBox1->Checked());
    EXPECT_EQ(Form1->Label5->Caption(), "before");
  }
}

// Every case would set step 1 to (5, 640, 480, right) if Load took it.
TEST_F(StepFileTest, FailedLoadsChangeNothingBeforeTheFailure) {
  const QByteArray record = "5\r\n640\r\n480\r\n2\r\n";
  ASSERT_TRUE(QDir(dir_.path()).mkdir("dir.txt"));
  // One byte past the bound, in line 157.
  const QByteArray last = "\r\n9\r\n9\r\n2\r\n";
  PutFile(record.repeated(39) +
              QByteArray(qsizetype(storage::kStepFileBound) + 1 - 39 * record.size() - last.size(),
                         '7') +
              last,
          "over.txt");
  // A file that would fill memory if read whole, with no line end.
  QFile endless(Path("endless.txt"));
  ASSERT_TRUE(endless.open(QIODevice::WriteOnly));
  ASSERT_TRUE(endless.write(record) == record.size() && endless.resize(qint64(1) << 30));
  endless.close();
  ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(Path("zero.txt"))), 0);
  // A FIFO whose writer sends nothing. Should Load wait for it, the writer
  // gives up after the tests' patience, so that the test fails, not hangs.
  const QByteArray fifo = QFile::encodeName(Path("fifo.txt"));
  ASSERT_EQ(mkfifo(fifo, 0644), 0);
  const int writer = open(fifo, O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::jthread give_up([writer](std::stop_token end_of_test) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(
        lock, end_of_test, std::chrono::milliseconds(gui_test::kPatienceMs), [] { return false; });
    close(writer);
  });

  struct Case {
    QString edit3;
    QString message;
  };
  const Case cases[] = {
      {Path("missing"), "File not found"},
      {Path("missing/data"), "Invalid filename"},
      {Path("dir"), "File access denied"},
      {Path("fifo"), "File access denied"},
      {Path("zero"), "File access denied"},
      {Path("over"), "File too large to be a step file"},
      {Path("endless"), "File too large to be a step file"},
  };
  for (int n = 1; n <= TForm2::kSteps; ++n) SetStep(n, {"-", "-", "-", true, false});
  const Steps before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit3.toStdString());
    Form1->Edit3->SetText(c.edit3);
    EXPECT_EQ(Load(), c.message);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Form1->Label5->Caption(), "before");
  }
}

// A read that fails after the first chunk: the lines read before it are
// set, the line it was reading and all after it are not. The first read
// gets the whole file; the second, which would find the end of line 5, fails.
TEST_F(StepFileTest, AFailedReadKeepsTheLinesReadBeforeIt) {
  PutFile("5\r\n640\r\n480\r\n1\r\n333");
  for (int n = 1; n <= TForm2::kSteps; ++n) SetStep(n, {"-", "-", "-", false, true});
  static int reads;
  reads = 0;
  rtl::FileCalls::Current().read = [](int fd, void* buffer, size_t size) -> ssize_t {
    if (++reads == 2) return errno = EIO, -1;
    return ::read(fd, buffer, size);
  };
  EXPECT_EQ(Load(), "I/O error 5");
  Steps expected(TForm2::kSteps, {"-", "-", "-", false, true});
  expected[0] = {"5", "640", "480", true, false};
  EXPECT_EQ(Snapshot(), expected);
  EXPECT_EQ(Form1->Label5->Caption(), "before");
}

std::vector<QMessageBox*> OpenBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
  }
  return boxes;
}

TEST_F(StepFileTest, TheButtonsRunSaveAndLoadAndShowTheirErrors) {
  Form1->CheckBox1->SetChecked(true);
  Form1->Button4->Click();
  EXPECT_EQ(FileBytes(), kDefaultRecord.repeated(40));
  EXPECT_EQ(Form1->Label5->Caption(), "Data saved");

  Form1->Edit3->SetText(Path("missing"));
  Form1->Button3->Click();
  const auto boxes = OpenBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->text(), "File not found.");
  EXPECT_EQ(Form1->Label5->Caption(), "Data saved");
  boxes[0]->buttons()[0]->click();
}

// Load and Save neither stop nor restart a run: the armed step timer keeps
// its countdown and reads the loaded texts when it ticks.
TEST_F(StepFileTest, LoadAndSaveDuringARun) {
  SetStep(1, {"100", "10", "20"});
  ClickPhase = 0;  // the next tick moves the pointer
  Form1->Button1Click();
  ASSERT_TRUE(Form2->Timer(1)->Enabled());
  const uint32_t interval = Form2->Timer(1)->Interval();

  Form1->CheckBox1->SetChecked(true);
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(FileBytes().startsWith("100\r\n10\r\n20\r\n1\r\n"));
  PutFile("7\r\n30\r\n40\r\n2\r\n");
  ASSERT_EQ(Load(), "");
  EXPECT_TRUE(Form2->Timer(1)->Enabled());
  EXPECT_EQ(Form2->Timer(1)->Interval(), interval);
  EXPECT_TRUE(Form1->Timer2->Enabled());

  Form2->TimerTimer(1);
  ASSERT_FALSE(platform::recording::Calls().empty());
  EXPECT_EQ(platform::recording::Calls().back().x, 30);
  EXPECT_EQ(platform::recording::Calls().back().y, 40);
  Form1->Button2Click();
}

}  // namespace
