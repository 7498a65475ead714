#include "ui/platform.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace velmoran::ui {
namespace {

Platform* installed = nullptr;

}  // namespace

std::optional<QString> Platform::ExecFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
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

void Platform::StartDetached(const QString& program, const QStringList& arguments) {
  QProcess::startDetached(program, arguments);
}

std::optional<QString> Platform::FindTerminal() {
  for (const QString& name : {qEnvironmentVariable("TERMINAL"), QStringLiteral("x-terminal-emulator")}) {
    if (name.isEmpty()) continue;
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
  }
  return std::nullopt;
}

Platform& CurrentPlatform() {
  static Platform desktop;
  return installed ? *installed : desktop;
}

void SetPlatform(Platform* platform) { installed = platform; }

}  // namespace velmoran::ui
