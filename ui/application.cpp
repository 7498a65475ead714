#include "ui/application.h"

#include <QAbstractEventDispatcher>
#include <QFontDatabase>
#include <memory>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "shell/startup.h"
#include "ui/UnitMain.h"
#include "ui/platform.h"

// The resources live in a static library, so they must be registered by hand.
static void InitBundledResources() { Q_INIT_RESOURCE(resources); }

namespace velmoran::ui {

QString ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowCurrentException() {
  std::string message;
  try {
    throw;
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "Unknown error";
  }
  CurrentPlatform().ShowMessage(QApplication::activeWindow(), QMessageBox::Critical,
                                QString::fromLatin1(kApplicationTitle), ErrorBoxText(message),
                                QMessageBox::Ok);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

void InitResources() {
  static const bool done = [] {
    InitBundledResources();
    // Tahoma comes from the Wine fonts package; without it the system's sans
    // face stands in.
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
      QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    return true;
  }();
  (void)done;
}

QFont WindowFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

std::string NoDisplayReason() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool wantsWindowSystem =
      platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
  if (!wantsWindowSystem) return {};
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return {};
  return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

int RunApplication(int argc, char** argv, const FirstIdleProbe& probe) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) {
    std::fprintf(stderr, "velmoran: %s\n", reason.c_str());
    return 1;
  }
  TApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velmoran"));
  QApplication::setApplicationVersion(QStringLiteral(VELMORAN_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("velmoran"));
  InitResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/velmoran-16.png"), QSize(16, 16));
  icon.addFile(QStringLiteral(":/icons/velmoran-32.png"), QSize(32, 32));
  QApplication::setWindowIcon(icon);
  QApplication::setFont(WindowFont());

  std::string executable = shell::ExecutablePath();
  if (executable.empty()) executable = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
  TFormMain formMain(executable);
  formMain.show();
  if (probe) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &formMain,
                                   [connection, probe, &formMain] {
                                     QObject::disconnect(*connection);
                                     probe(formMain);
                                   });
  }
  return TApplication::exec();
}

}  // namespace velmoran::ui
