/*
 * Carries out the window's dealings with the user and the desktop through Qt dialogs, desktop
 * services and spawned processes. Callers reach these methods through CurrentPlatform, which picks
 * between a lazily built default and a replacement pointer set by SetPlatform. Modal calls return
 * their result directly, while Ask returns at once and delivers its answer later through the event
 * loop. Names and arguments cross between QString and raw bytes through ToBytes and FromBytes.
 */
#include "ui/platform.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal.h"
#include "ui/application.h"

extern char** environ;

namespace velmoran::ui {
namespace {

// Null means the desktop's own object is in use. The pointer is borrowed, so whoever installs an
// object must keep it alive until it is replaced.
Platform* installed = nullptr;

}  // namespace

std::optional<QString> Platform::ExecFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An accepted dialog with no selection counts as cancelled, since front() on an empty list is
  // undefined.
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

QMessageBox::StandardButton Platform::ShowMessage(QWidget* owner, QMessageBox::Icon icon,
                                                  const QString& caption, const QString& text,
                                                  QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, owner);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QWidget* Platform::Ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                       QMessageBox::StandardButtons buttons,
                       std::function<void(QMessageBox::StandardButton)> answered) {
  auto* box = new QMessageBox(icon, caption, text, buttons);
  // The box has no parent to delete it, so closing it must free it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  // A box closed by its title bar finishes with the Escape button's code.
  QObject::connect(box, &QDialog::finished, box, [answered = std::move(answered)](int result) {
    answered(static_cast<QMessageBox::StandardButton>(result));
  });
  box->show();
  return box;
}

void Platform::ExecDialog(QDialog& dialog) { dialog.exec(); }

void Platform::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void Platform::StartDetached(const QString& program, const QStringList& arguments, const QString& folder) {
  // By the bytes the names carry (FromBytes): the toolkit's own start would
  // encode them anew and lose the bytes of a name that is no UTF-8.
  std::vector<std::string> argv{ToBytes(program)};
  for (const QString& argument : arguments) argv.push_back(ToBytes(argument));
  // Pointers are taken only once argv is complete: a later push_back could move the strings and
  // leave them dangling.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: it outlives us and gets none of our terminal's signals.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0 to 2 stay shared with the child; those from 3 up are closed, so it cannot hold
  // our files or pipes open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string workingFolder = ToBytes(folder);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  // The result is the error number itself, not -1 with errno set.
  const int error = ::posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return;
  // Reaped when it ends, however long that is.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR means wait again; without a
    // completed wait the child would stay a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

QStringList Platform::FindTerminal(QString& note) {
  const console::TerminalChoice choice =
      console::ChooseTerminal(ToBytes(qEnvironmentVariable("TERMINAL")), [](const std::string& name) {
        return ToBytes(QStandardPaths::findExecutable(FromBytes(name)));
      });
  note = FromBytes(choice.note);
  QStringList command;
  for (const std::string& word : choice.command) command << FromBytes(word);
  return command;
}

Platform& CurrentPlatform() {
  static Platform desktop;
  return installed ? *installed : desktop;
}

void SetPlatform(Platform* platform) { installed = platform; }

}  // namespace velmoran::ui
