#include "ui/application.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <QFileInfo>
#include <QFontDatabase>
#include <memory>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "console/run_control.h"
#include "messages/code_page.h"
#include "shell/startup.h"
#include "ui/window/main_window.h"
#include "ui/platform.h"
#include "ui/window/pictures.h"

// The resources live in a static library, so they must be registered by hand.
static void InitBundledResources() { Q_INIT_RESOURCE(resources); }

namespace velmoran::ui {

namespace {

// A byte that is no UTF-8 travels as a lone low surrogate, U+DC80 to U+DCFF,
// which no decoded text holds.
constexpr char16_t kByteSurrogate = 0xDC00;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

QString FromBytes(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size()) {
      const std::size_t n = messages::Utf8SequenceLength(bytes.substr(end));
      if (n == 0) break;
      end += n;
    }
    text += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(end - at));
    if (end < bytes.size()) {
      text += QChar(static_cast<char16_t>(kByteSurrogate + static_cast<unsigned char>(bytes[end])));
      ++end;
    }
    at = end;
  }
  return text;
}

std::string ToBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  qsizetype run = 0;  // start of the text not yet converted
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool byte = c >= kByteSurrogate + 0x80 && c <= kByteSurrogate + 0xFF &&
                      (i == 0 || !IsHighSurrogate(text[i - 1].unicode()));
    if (!byte) continue;
    bytes += text.mid(run, i - run).toUtf8().toStdString();
    bytes += static_cast<char>(c - kByteSurrogate);
    run = i + 1;
  }
  bytes += text.mid(run).toUtf8().toStdString();
  return bytes;
}

QString ShownText(std::string_view bytes) {
  // Composed texts are nearly always ASCII, which needs no decoding: a
  // command line of 10,000 folders then converts in a fraction of the time.
  unsigned char seen = 0;
  for (const char c : bytes) seen |= static_cast<unsigned char>(c);
  if (seen < 0x80) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return QString::fromStdString(messages::OutputDecoder().Decode(bytes));
}

QString ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return ShownText(text);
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

void ShowException(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (...) {
    ShowCurrentException();
  }
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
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
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    return true;
  }();
  (void)done;
}

void InitBoldWindowFace() {
  static const bool done = [] {
    // Adding a face clears the toolkit's font caches; the faces already in
    // use come back unchanged.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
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

QFont DisplayFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  return font;
}

namespace {

// The socket of a local X display (":0", ":1.0", "unix:2"); empty for a
// display on another host, which only the toolkit can try.
std::string LocalXSocket(const std::string& display) {
  std::string rest;
  if (display.starts_with(':')) {
    rest = display.substr(1);
  } else if (display.starts_with("unix:")) {
    rest = display.substr(5);
  } else {
    return {};
  }
  const std::string number = rest.substr(0, rest.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
  return "/tmp/.X11-unix/X" + number;
}

// The pipe that tells the event loop of an ending signal: its write end
// (the handler's) and its read end.
int endingSignalPipe = -1;
int endingSignalRead = -1;

void OnEndingSignal(int) {
  const int saved = errno;
  // The compilers end now, even if the event loop is slow to notice.
  console::StopAllRuns(SIGTERM);
  const char byte = 1;
  if (::write(endingSignalPipe, &byte, 1) < 0) {
    // The pipe is full: a signal is already on its way.
  }
  errno = saved;
}

}  // namespace

void InstallEndingSignalHandlers() {
  if (endingSignalPipe >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  endingSignalRead = fds[0];
  endingSignalPipe = fds[1];
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void CloseOnEndingSignals(QWidget& window) {
  InstallEndingSignalHandlers();
  if (endingSignalRead < 0) return;
  // A signal that came before the window was there is waiting in the pipe.
  auto* notifier = new QSocketNotifier(endingSignalRead, QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [fd = endingSignalRead, &window] {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    // Closing stops and waits for a run and lets the Wine server go.
    window.close();
    QApplication::quit();
  });
}

std::string NoDisplayReason() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool wantsWindowSystem =
      platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
  if (!wantsWindowSystem) return {};
  const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
  const std::string wayland = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
  if (display.empty() && wayland.empty()) {
    return "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  }
  // A display that is named but not there would end in the toolkit's
  // plugin error; say plainly what is missing instead.
  if (!wayland.empty()) {
    const std::string runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString();
    const std::string socket = wayland.starts_with('/') ? wayland : runtime + "/" + wayland;
    if (QFileInfo::exists(QString::fromStdString(socket))) return {};
    if (display.empty()) return "no display to show the window on (Wayland display " + wayland + " is not running)";
  }
  const std::string socket = LocalXSocket(display);
  if (!socket.empty() && !QFileInfo::exists(QString::fromStdString(socket))) {
    return "no display to show the window on (X display " + display + " is not running)";
  }
  return {};
}

void SetApplicationIdentity() {
  // Desktops show the application name (and X11's WM_CLASS class) where
  // they have no desktop entry to go by. A display name would do as well,
  // but X11 would append it to every window title; the application name
  // gives the same text without that.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setApplicationVersion(QStringLiteral(VELMORAN_VERSION));
  // org.velmoran.Velmoran.desktop: its Name and icon stand for the windows on Wayland
  // (the app id) and for desktops that match WM_CLASS.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.velmoran.Velmoran"));
}

int RunApplication(int& argc, char** argv, const FirstIdleProbe& probe) {
  return RunApplication(argc, argv, std::string(), probe);
}

int RunApplication(int& argc, char** argv, const std::string& source, const FirstIdleProbe& probe) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) {
    std::fprintf(stderr, "velmoran: %s\n", reason.c_str());
    return 1;
  }
  Application application(argc, argv);
  SetApplicationIdentity();
  InitResources();
  QIcon icon;
  icon.addPixmap(Picture(u":/icons/velmoran-16.png"));
  icon.addPixmap(Picture(u":/icons/velmoran-32.png"));
  QApplication::setWindowIcon(icon);
  QApplication::setFont(WindowFont());

  // Before the window starts any program (the compiler's target question):
  // a signal from here on ends what runs.
  InstallEndingSignalHandlers();
  std::string executable = shell::ExecutablePath();
  if (executable.empty()) executable = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
  MainWindow mainWindow(executable);
  // What is left after the toolkit took its options: a source file, as
  // `velmoran Hello.dpr` or the desktop's Exec=velmoran %f passes it.
  // Kept as bytes: a name that is no UTF-8 is still the file the user gave.
  if (!source.empty()) {
    mainWindow.OpenSourceFile(source);
  } else if (argc > 1) {
    mainWindow.OpenSourceFile(std::string(argv[1]));
  }
  CloseOnEndingSignals(mainWindow);
  mainWindow.show();
  if (probe) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &mainWindow,
                                   [connection, probe, &mainWindow] {
                                     QObject::disconnect(*connection);
                                     probe(mainWindow);
                                   });
  }
  return Application::exec();
}

}  // namespace velmoran::ui
