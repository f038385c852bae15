// The window never waits on a file that may never answer: a FIFO as the opened file, a dropped
// file, a language file or the settings file is refused at once, as a file that cannot be
// opened, and the window stays usable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gui/mainform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A FIFO nobody writes to or reads. Should the window wait on it all the same, a writer (or a
// reader, for a window that waits to write) comes after a few seconds and ends the wait, so
// that the test fails instead of hanging.
class UnansweredFifo {
 public:
  explicit UnansweredFifo(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    rescue_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!cv_.wait_for(lock, 2s, [this] { return done_; })) {
        // Succeeds only while a reader is waiting in open().
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          waited_ = true;
          ::close(fd);
        }
        // A writer waiting in open() gets its reader; what it wrote shows that it waited.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader >= 0) {
          char buffer[4096];
          for (int i = 0; i < 10; ++i) {
            if (::read(reader, buffer, sizeof buffer) > 0) waited_ = true;
            std::this_thread::sleep_for(20ms);
          }
          ::close(reader);
        }
      }
    });
  }
  ~UnansweredFifo() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    rescue_.join();
  }
  const std::string& Path() const { return path_; }
  bool Waited() const { return waited_; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> waited_ = false;
  std::thread rescue_;
};

class UnansweredTest : public WindowTest {
 protected:
  // A dropped file's box begins with its name.
  void ExpectRefused(const std::string& path, const std::string& named = "") {
    EXPECT_FALSE(fifo.Waited());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, named + "Datei " + path + " kann nicht geöffnet werden.");
    EXPECT_EQ(platform.messages[0].icon, MessageIcon::Error);
    platform.messages.clear();
  }
  std::string Ini() const { return platform.folders.Path("program/Tirelo.ini"); }

  UnansweredFifo fifo{dir.Path("fifo.srt")};
};

TEST_F(UnansweredTest, OpenedOrDroppedFifoIsRefusedWithTheOpenMessage) {
  const std::string good = dir.Write("good.srt", kTenLineSubRip);
  platform.ChooseFile(good, 1);
  QTest::mouseClick(form->Button2, Qt::LeftButton);  // the open button
  const QString caption = form->windowTitle();

  platform.ChooseFile(fifo.Path(), 1);
  QTest::mouseClick(form->Button2, Qt::LeftButton);  // the open button
  ExpectRefused(fifo.Path());

  // From the desktop (--open).
  form->OpenFile(fifo.Path());
  ExpectRefused(fifo.Path());

  // Dropped from a file manager.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(fifo.Path()))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->GroupBox1, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->GroupBox1, &drop);
  QApplication::processEvents();
  ExpectRefused(fifo.Path(), "fifo.srt: ");
  EXPECT_EQ(platform.dialogs.size(), 2u);  // no save dialog for the refused drop

  // The file opened before is still the input.
  EXPECT_EQ(form->windowTitle(), caption);
  EXPECT_EQ(form->conv.indata.Get(0), "1");
}

TEST_F(UnansweredTest, FifoAsLanguageFileIsRefusedAndNotRemembered) {
  platform.ChooseFile(fifo.Path(), 6);
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  ExpectRefused(fifo.Path());
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(UnansweredTest, FifoAsOrInTheSettingsFileIsReadAsAFileThatCannotBeOpened) {
  // The settings file names the FIFO as its language file.
  {
    std::ofstream ini(Ini(), std::ios::binary);
    ini << fifo.Path() << "\r\n";
  }
  form = std::make_unique<TForm1>(platform);
  form->Start({});
  EXPECT_FALSE(fifo.Waited());
  EXPECT_EQ(Str(form->GroupBox1->title()), " Eingangsdaten ");
  platform.messages.clear();

  // The settings file itself is a FIFO.
  std::filesystem::remove(Ini());
  UnansweredFifo settings(Ini());
  form = std::make_unique<TForm1>(platform);
  form->Start({});
  EXPECT_FALSE(settings.Waited());
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + Ini() + " kann nicht geöffnet werden.");
  EXPECT_TRUE(form->sa2->isChecked());
}

// Choosing a language writes the settings file; a FIFO in its place gets the never-wait opening
// the save uses, so the window says it cannot create the file instead of freezing in open().
TEST_F(UnansweredTest, ChoosingALanguageWithAFifoAsSettingsFileDoesNotWait) {
  // The user's settings file, which is written wherever it is.
  std::filesystem::create_directories(platform.folders.Path("config/velmora"));
  const std::string ini = platform.folders.Path("config/velmora/Tirelo.ini");
  UnansweredFifo settings(ini);
  form = std::make_unique<TForm1>(platform);
  form->Start({});
  platform.messages.clear();  // the settings file refused at start
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "L" + std::to_string(i) + "\r\n";
  const std::string language = dir.Write("Other.lng", lines);
  platform.ChooseFile(language, 6);
  QTest::mouseClick(form->Button5, Qt::LeftButton);  // the language button
  EXPECT_FALSE(settings.Waited());
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + ini + " kann nicht erstellt werden.");
  // The language is in use all the same; only remembering it failed.
  EXPECT_EQ(Str(form->Button5->text()), "L34");
}

// Saving into a FIFO nobody reads: the window says it cannot create the file instead of
// waiting for a reader. Should it wait all the same, a reader comes after 30 seconds, takes the
// output and the save goes through, so that the test fails instead of hanging; that late, so
// that a save slowed down by a loaded machine is never taken for one that waited.
TEST_F(UnansweredTest, SavingIntoAFifoWithoutReaderFailsAtOnce) {
  const std::string target = dir.Path("out.fifo");
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  std::atomic<bool> done = false, waited = false;
  std::thread rescue([&] {
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(100ms);
    if (done) return;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    for (int i = 0; i < 50; ++i) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) waited = true;
      if (got == 0 && waited) break;
      std::this_thread::sleep_for(50ms);
    }
    ::close(fd);
  });
  Open(dir.Write("in.srt", kTenLineSubRip));
  platform.ChooseFile(target, 1);
  platform.messageAnswers.push_back(MessageAnswer::Yes);  // the overwrite question
  QTest::mouseClick(form->Button1, Qt::LeftButton);       // the convert button
  done = true;
  rescue.join();
  EXPECT_FALSE(waited);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].text, "Datei " + target + " kann nicht erstellt werden.");
  EXPECT_EQ(platform.messages[1].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace velmora
