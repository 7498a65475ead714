#pragma once
// A platform for tests: dialogs and questions are answered from a script,
// and what would have been opened or started is recorded.
#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform.h"

namespace velmoran::ui::test {

// Processes whose command line names `image`.
inline int ProcessesRunning(const QByteArray& image) {
  int found = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    entry.toLong(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(image)) ++found;
  }
  return found;
}

// Whether process `pid` has ended: it is gone, or only a zombie that is not
// ours to reap.
inline bool Ended(long pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  long parent = 0;
  char state = '?';
  if (close == std::string::npos || std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2) return true;
  return state == 'Z' && parent != static_cast<long>(::getpid());
}

// A control of a window by its objectName; a missing one ends the test run
// with its name rather than with a null pointer.
template <class W>
W* Find(const QObject& window, const char* name) {
  auto* found = window.findChild<W*>(QLatin1String(name));
  if (!found) qFatal("no control named %s", name);
  return found;
}

struct ShownMessage {
  bool ownerVisible;
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons;
};

class ScriptedPlatform final : public Platform {
 public:
  ScriptedPlatform() { SetPlatform(this); }
  ~ScriptedPlatform() override { SetPlatform(nullptr); }

  // Answers for the next file dialogs, in order; an empty one cancels.
  QStringList fileAnswers;
  QStringList fileDialogsShown;  // objectNames
  QStringList fileDialogFiles;   // the file each one held as it opened
  std::deque<QMessageBox::StandardButton> messageAnswers;
  std::vector<ShownMessage> messages;
  std::function<void(QDialog&)> onDialog;
  std::vector<QPointer<QDialog>> dialogs;
  QList<QUrl> urls;
  std::vector<std::pair<QString, QStringList>> started;
  QStringList startedIn;  // the folder of each start, in the same order

  std::optional<QString> ExecFileDialog(QFileDialog& dialog) override {
    fileDialogsShown << dialog.objectName();
    fileDialogFiles << dialog.selectedFiles().value(0);
    const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
  }
  QMessageBox::StandardButton ShowMessage(QWidget* owner, QMessageBox::Icon icon,
                                          const QString& caption, const QString& text,
                                          QMessageBox::StandardButtons buttons) override {
    messages.push_back({owner && owner->isVisible(), icon, caption, text, buttons});
    if (messageAnswers.empty()) return QMessageBox::Ok;
    const auto answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  // A question with an answer waiting is answered at once; otherwise the
  // real box is shown, modeless, and kept in `questions` for the test.
  std::vector<QPointer<QWidget>> questions;
  QWidget* Ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons,
               std::function<void(QMessageBox::StandardButton)> answered) override {
    messages.push_back({false, icon, caption, text, buttons});
    if (!messageAnswers.empty()) {
      const auto answer = messageAnswers.front();
      messageAnswers.pop_front();
      answered(answer);
      return nullptr;
    }
    QWidget* box = Platform::Ask(icon, caption, text, buttons, std::move(answered));
    questions.emplace_back(box);
    return box;
  }
  void ExecDialog(QDialog& dialog) override {
    dialogs.emplace_back(&dialog);
    if (onDialog) onDialog(dialog);
  }
  void OpenUrl(const QUrl& url) override { urls << url; }
  void StartDetached(const QString& program, const QStringList& arguments, const QString& folder) override {
    started.emplace_back(program, arguments);
    startedIn << folder;
  }
  // The terminal Run finds, with the words the user gave it and the note
  // of a $TERMINAL not used; none sends a console program's output to the
  // output list.
  std::optional<QString> terminal = QStringLiteral("/usr/bin/x-terminal-emulator");
  QStringList terminalWords;
  QString terminalNote;
  QStringList FindTerminal(QString& note) override {
    note = terminalNote;
    return terminal ? QStringList{*terminal} + terminalWords : QStringList{};
  }
};

// What a start ran: a start through the terminal unwrapped to the program
// and its arguments (after "-e sh -c <script> <folder>" and env's variables).
inline std::pair<QString, QStringList> StartedProgram(const std::pair<QString, QStringList>& start) {
  QStringList words = start.second;
  if (start.first == QLatin1String("env")) {
    // Started directly with variables of its own.
    words.prepend(start.first);
  } else if (words.size() < 6 || words[0] != QLatin1String("-e") || words[1] != QLatin1String("sh")) {
    return start;
  } else {
    words = words.mid(5);
  }
  if (words.value(0) == QLatin1String("env")) {
    words.removeFirst();
    while (!words.isEmpty() && words.front().contains(u'=')) words.removeFirst();
  }
  const QString program = words.value(0);
  return {program, words.mid(1)};
}

// Lets the event loop run until its queue has run empty at least once.
inline void RunUntilIdle() {
  QEventLoop loop;
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace velmoran::ui::test
