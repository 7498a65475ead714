#pragma once
// Everything the window asks of the user or of the desktop goes through one
// object, so that tests can answer dialogs and questions without blocking and
// can see what would have been opened or started.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QFileDialog;
class QUrl;
class QWidget;

namespace velmoran::ui {

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a file or folder dialog modally; the chosen path, or nullopt when
  // the user cancelled.
  virtual std::optional<QString> ExecFileDialog(QFileDialog& dialog);
  // A message box; the button the user pressed.
  virtual QMessageBox::StandardButton ShowMessage(QWidget* owner, QMessageBox::Icon icon,
                                                  const QString& caption, const QString& text,
                                                  QMessageBox::StandardButtons buttons);
  // A question that leaves every window usable while it is open: the box is
  // shown without an owner and without modality, and `answered` runs once
  // with the button pressed (closing the box counts as its Escape button).
  // The box is returned so that the caller can raise it or withdraw it;
  // deleting it withdraws the question without an answer.
  virtual QWidget* Ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                       QMessageBox::StandardButtons buttons,
                       std::function<void(QMessageBox::StandardButton)> answered);
  // Shows a modal dialog of our own (the About box) until it closes.
  virtual void ExecDialog(QDialog& dialog);
  // Hands a web address or a local file to the desktop.
  virtual void OpenUrl(const QUrl& url);
  // Starts a program detached, without a shell, in `folder` (empty: ours);
  // failures show nothing.
  virtual void StartDetached(const QString& program, const QStringList& arguments, const QString& folder = {});
  // The desktop's terminal emulator, as its program and the words it takes
  // before ours: $TERMINAL as the user wrote it ("xterm -fa Mono"), else
  // x-terminal-emulator; empty when neither is found. `note` says why
  // $TERMINAL, when set, was not used.
  virtual QStringList FindTerminal(QString& note);
};

// The object in use; the desktop's own unless a test installed another.
Platform& CurrentPlatform();
// Installs `platform` (not owned); nullptr brings back the desktop's own.
void SetPlatform(Platform* platform);

}  // namespace velmoran::ui
