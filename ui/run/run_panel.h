#pragma once
// The run panel: the output group under the notebook (the output list, the
// summary place in its title row, the four buttons) and Stop; what is held
// while a run lasts, the run clock, notices, and the lines of our own the
// output list gets.
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "messages/summary.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSize;
class QTabWidget;
class QTimer;
class QWidget;

namespace velmoran::ui {

class OutputList;

class RunPanel final : public QObject {
  Q_OBJECT

 public:
  // Builds the output group on `client` and Stop among `window`'s actions.
  RunPanel(QWidget& window, QWidget* client);

  OutputList& List() const noexcept { return *list_; }
  QAction* StopAction() const noexcept { return actionStop_; }
  // ActionRun, which Run's button shows.
  QAction* RunAction() const noexcept { return actionRun_; }
  // Save Batchfile, Run, Compile, Export Makefile: the accelerators' order.
  const std::vector<QPushButton*>& Buttons() const noexcept { return buttons_; }
  // Whether a run goes on in the output list.
  bool Running() const;
  // The output group takes `added` room beyond its designed size.
  void Grow(const QSize& added);

  // An empty list and summary place for a new run.
  void Clear();
  // An empty summary place, the list as it is: another source was opened,
  // and the last run's summary and notices spoke of the one before.
  void ClearSummary();
  // What a run holds beside the buttons and the window's own actions: the
  // notebook's `pages` and the items of the `menus`.
  void HoldDuringRuns(QTabWidget* pages, std::vector<QMenu*> menus);
  // While a run lasts, nothing that feeds the composition can change and no
  // command but Stop can start; afterwards everything is as before.
  void HoldForRun(bool running);
  // While a run lasts, the summary place says what runs and for how long
  // ("Compiling... 3 s"), once a second; the end's summary replaces it.
  void StartRunClock(const QString& what);
  // The one-line summary of a compile that ended.
  void ShowRunSummary(std::chrono::milliseconds elapsed, messages::RunEnd end);
  void ShowSummary(const QString& text);
  // A notice in the summary place ("File not found: ...") until the next
  // action, when what it covered comes back.
  void ShowNotice(const QString& text);
  void EndNotice();
  bool NoticeShown() const noexcept { return !notice_.isEmpty(); }

  // The output list decodes the compiler's output as a Windows program (in
  // `codePage`) or a native one writes it; the test reads the file.
  void ClassifyCompiler(const std::string& compilerPath);
  // What the last ClassifyCompiler found: a Windows program (run by Wine).
  bool WindowsCompiler() const noexcept { return windowsCompiler_; }
  void SetCodePage(int codePage) { codePage_ = codePage; }
  int CodePage() const noexcept { return codePage_; }
  // A line of our own in the output list, every time: now when no run goes
  // on, otherwise at the head of the next compile.
  void Say(const std::string& line);
  // The same, said once until the compiler changes.
  void Note(const std::string& text);
  void ForgetNotes();
  // Says the notes a compile needs before its own lines.
  void NoteBeforeCompile();

 Q_SIGNALS:
  // The Compile button, which works whether ActionCompile is enabled or not.
  void CompileClicked();

 private:
  void ShowRunClock();

  QWidget& window_;
  OutputList* list_ = nullptr;
  QLabel* summary_ = nullptr;
  std::vector<QPushButton*> buttons_;  // in accelerator order
  QAction* actionStop_ = nullptr;
  QAction* actionRun_ = nullptr;
  QTabWidget* pages_ = nullptr;
  std::vector<QMenu*> menus_;
  // What HoldForRun disabled, with the state it had.
  std::vector<std::pair<QPointer<QObject>, bool>> held_;
  QTimer* runClock_ = nullptr;
  QString runningWhat_;
  std::chrono::steady_clock::time_point runStarted_;
  QString notice_;                            // as shown, while it is
  std::pair<QString, QString> noticeCovers_;  // the summary's text and spoken name
  int codePage_ = 1252;                       // TOOLS/CODEPAGE
  bool windowsCompiler_ = false;              // set by ClassifyCompiler
  std::vector<std::string> saidNotes_;
  std::vector<std::string> pendingNotes_;
};

}  // namespace velmoran::ui
