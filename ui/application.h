#pragma once
// Program start-up and the application-wide error box.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velmoran::ui {

class MainWindow;

// Called once at the first idle moment after start-up; the start-up
// benchmark uses it to take its measurements and quit.
using FirstIdleProbe = std::function<void(MainWindow&)>;

// Creates the application and the main window and runs the event loop.
// The toolkit takes its own options (-reverse, -style ...) out of argc and
// argv, so both are passed on by reference; the first argument left names
// the source file to open.
int RunApplication(int& argc, char** argv, const FirstIdleProbe& probe = {});
// The same with the source file given apart (empty: none), so that argv
// holds only the toolkit's options and a file named like one of them is
// still a file.
int RunApplication(int& argc, char** argv, const std::string& source, const FirstIdleProbe& probe = {});

// The application's names as the desktop sees them; call once the
// application object exists.
void SetApplicationIdentity();

// The application's title: the caption of the error boxes.
inline constexpr char kApplicationTitle[] = "Velmoran";

// Our byte strings (file names above all) as text, and back, without loss:
// a byte that is no UTF-8 becomes the lone surrogate U+DC00 + its value
// (U+DC80 to U+DCFF), which ToBytes turns back into that byte. For the
// toolkit's file and process calls on our side; not for display.
QString FromBytes(std::string_view bytes);
std::string ToBytes(const QString& text);
// Bytes as the window shows them: UTF-8, a byte that is no UTF-8 as a
// visible `\xE9`-style escape, as the output list shows it.
QString ShownText(std::string_view bytes);

// The error box's text for a message: a full stop is added when the message
// is not empty and its last character comes after the full stop.
QString ErrorBoxText(const std::string& message);

// Shows the error box for the exception being handled; call inside a catch.
void ShowCurrentException();
// Shows the error box for `error`, as ShowCurrentException does.
void ShowException(std::exception_ptr error);
// SIGTERM, SIGINT and SIGHUP stop every run at once and then close `window`
// and end the event loop the ordinary way. The handlers are installed before
// anything is started (InstallEndingSignalHandlers, once); a signal that came
// before the window was there closes it as soon as the event loop runs.
void InstallEndingSignalHandlers();
void CloseOnEndingSignals(QWidget& window);

// Wraps a handler so that an error ends it and is shown in the error box,
// after which the program carries on. Errors are caught here, at the edge of
// our code, rather than left to unwind through the toolkit's frames.
template <class F>
auto Guarded(F handler) {
  return [handler = std::move(handler)]() {
    try {
      handler();
    } catch (...) {
      ShowCurrentException();
    }
  };
}

// The application object: any error that still reaches the event loop is
// shown in the same error box.
class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Registers the bundled pictures and the regular Tahoma face once per
// process: all the main window shows at its first paint.
void InitResources();
// Registers the bold Tahoma face once per process. Only the About box's
// title needs it, so it is left out of start-up; call before the first
// bold Tahoma text.
void InitBoldWindowFace();
// The windows' font: Tahoma with a character height of 11 pixels.
QFont WindowFont();
// The fixed-pitch font of the three text displays, of the same height.
QFont DisplayFont();

// Why the window cannot be shown here, or empty when a display is at hand.
std::string NoDisplayReason();

}  // namespace velmoran::ui
