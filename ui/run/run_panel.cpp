// The run panel: the output group, Stop, holding the window while a run
// lasts, the run clock and summary, notices, and our own lines.
#include "ui/run/run_panel.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "console/launch.h"
#include "messages/code_page.h"
#include "ui/application.h"
#include "ui/output/output_list.h"
#include "ui/window/controls.h"
#include "ui/window/pictures.h"

namespace velmoran::ui {
namespace {

// The output group, its list and the summary at the designed size.
constexpr QRect kConsoleGroup(6, 216, 559, 187);
constexpr QRect kConsoleList(6, 46, 547, 135);
constexpr QRect kSummary(120, 0, 431, 14);

QRect Grown(const QRect& designed, int width, int height) {
  return designed.adjusted(0, 0, width, height);
}

}  // namespace

RunPanel::RunPanel(QWidget& window, QWidget* client) : window_(window) {
  const auto action = [&window](const char* name) {
    return window.findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  };
  // Stop: only while a run lasts; Escape works wherever the focus is.
  actionStop_ = new QAction(QStringLiteral("&Stop"), &window);
  actionStop_->setObjectName(QStringLiteral("ActionStop"));
  actionStop_->setShortcut(QKeySequence(Qt::Key_Escape));
  actionStop_->setShortcutContext(Qt::WindowShortcut);
  actionStop_->setEnabled(false);
  window.addAction(actionStop_);
  connect(actionStop_, &QAction::triggered, this, [this] { list_->StopRun(); });
  actionRun_ = action("ActionRun");

  auto* groupBoxConsole = MakeGroup(client, "GroupBoxConsole", 6, 216, 559, 187, "Output Console:");
  list_ = Make<OutputList>(groupBoxConsole, "ListBoxConsole", 6, 46, 547, 135);
  list_->setFont(DisplayFont());
  list_->SetSideways(true);
  // A failure while a compile's lines are shown goes to the error box at once.
  list_->SetRunFailureHandler(ShowException);
  // The last run's summary sits in the free end of the group's title row,
  // so no control moves and the list holds only the compiler's lines.
  summary_ = new QLabel(groupBoxConsole);
  summary_->setObjectName(QStringLiteral("LabelSummary"));
  summary_->setGeometry(kSummary);
  summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  summary_->setAccessibleDescription(QStringLiteral("Summary of the last compile"));
  struct ButtonRow {
    const char* name;
    int left;
    const char* caption;
    const char* picture;
    const char* action;  // none: Compile, which runs whether ActionCompile is enabled or not
  };
  // In accelerator order.
  const ButtonRow buttons[] = {
      {"ButtonSaveBat", 7, "&Save Batchfile...", "savebat", "FileSaveAction"},
      {"ButtonRun", 283, "&Run", "run", "ActionRun"},
      {"ButtonCompile", 421, "&Compile", "compile", nullptr},
      {"ButtonMakefile", 145, "&Export Makefile...", "makefile", "ExportMakefileAction"},
  };
  for (const ButtonRow& row : buttons) {
    auto* button = MakeButton<QPushButton>(groupBoxConsole, row.name, row.left, 15, 130, 25,
                                           row.caption);
    button->setIcon(PictureIcon(QStringLiteral(":/buttons/%1.png").arg(QLatin1String(row.picture))));
    buttons_.push_back(button);
  }
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    if (buttons[i].action)
      BindButton(buttons_[i], action(buttons[i].action));
    else
      connect(buttons_[i], &QPushButton::clicked, this, [this] { Q_EMIT CompileClicked(); });
  }
}

bool RunPanel::Running() const { return list_->RunActive(); }

void RunPanel::Grow(const QSize& added) {
  list_->parentWidget()->setGeometry(Grown(kConsoleGroup, added.width(), added.height()));
  list_->setGeometry(Grown(kConsoleList, added.width(), added.height()));
  summary_->setGeometry(Grown(kSummary, added.width(), 0));
}

void RunPanel::Clear() {
  list_->Clear();
  summary_->clear();
  summary_->setAccessibleName(QString());
}

void RunPanel::ClearSummary() {
  notice_.clear();
  noticeCovers_ = {};
  summary_->clear();
  summary_->setAccessibleName(QString());
}

// --- holding the window ----------------------------------------------------

void RunPanel::HoldDuringRuns(QTabWidget* pages, std::vector<QMenu*> menus) {
  pages_ = pages;
  menus_ = std::move(menus);
}

void RunPanel::HoldForRun(bool running) {
  if (!running) {
    for (const auto& [object, enabled] : held_) {
      if (auto* widget = qobject_cast<QWidget*>(object.data())) widget->setEnabled(enabled);
      if (auto* action = qobject_cast<QAction*>(object.data())) action->setEnabled(enabled);
    }
    held_.clear();
    actionStop_->setEnabled(false);
    if (runClock_ && runClock_->isActive()) {
      // The end's summary follows, or nothing when the run failed.
      runClock_->stop();
      summary_->clear();
      summary_->setAccessibleName(QString());
    }
    return;
  }
  held_.clear();
  const auto hold = [this](QObject* object, bool enabled) { held_.emplace_back(object, enabled); };
  // A control keeps its own state: one disabled only with its group (a
  // Directories page list while lazbuild builds) follows the group again
  // afterwards, rather than staying disabled by itself.
  const auto own = [](const QWidget* widget) { return !widget->testAttribute(Qt::WA_ForceDisabled); };
  // Every input of the composition lives on the notebook's pages; the
  // displays there (command line, makefile) stay readable.
  for (QWidget* widget : pages_->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QListWidget*>(widget) || qobject_cast<QComboBox*>(widget))
      hold(widget, own(widget));
  }
  for (QPushButton* button : buttons_) hold(button, own(button));
  // The commands, in the menus and as shortcuts; help, the About box,
  // Exit, copying and walking the messages stay.
  QList<QAction*> actions = window_.findChildren<QAction*>(Qt::FindDirectChildrenOnly);
  for (QMenu* menu : menus_) actions += menu->actions();
  for (QAction* action : actions) {
    const QString name = action->objectName();
    static const QStringList kKept = {
        QStringLiteral("ActionHelpContents"), QStringLiteral("ActionHelpAbout"),
        QStringLiteral("ActionHelpPage"),
        QStringLiteral("FileExitAction"),     QStringLiteral("ActionNextMessage"),
        QStringLiteral("ActionPreviousMessage"), QStringLiteral("ActionCopyLine"),
        QStringLiteral("ActionCopyAll"),      QStringLiteral("ActionStop"),
        QStringLiteral("MenuItemHelpContents"),
        QStringLiteral("MenuItemHelpAbout"),  QStringLiteral("MenuItemFileExit")};
    if (name.isEmpty() || kKept.contains(name)) continue;
    hold(action, action->isEnabled());
  }
  for (const auto& [object, enabled] : held_) {
    if (auto* widget = qobject_cast<QWidget*>(object.data())) widget->setEnabled(false);
    if (auto* action = qobject_cast<QAction*>(object.data())) action->setEnabled(false);
  }
  actionStop_->setEnabled(true);
}

// --- the summary place -----------------------------------------------------

void RunPanel::StartRunClock(const QString& what) {
  if (!runClock_) {
    runClock_ = new QTimer(this);
    runClock_->setInterval(1000);
    connect(runClock_, &QTimer::timeout, this, &RunPanel::ShowRunClock);
  }
  runningWhat_ = what;
  runStarted_ = std::chrono::steady_clock::now();
  // Assistive technology hears what runs once, not every second.
  summary_->setAccessibleName(what);
  ShowRunClock();
  runClock_->start();
}

void RunPanel::ShowRunClock() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - runStarted_).count();
  summary_->setText(QStringLiteral("%1 %2 s").arg(runningWhat_).arg(seconds));
}

void RunPanel::ShowRunSummary(std::chrono::milliseconds elapsed, messages::RunEnd end) {
  ShowSummary(QString::fromStdString(messages::FormatRunSummary(list_->CountMessages(), elapsed, end)));
}

void RunPanel::ShowSummary(const QString& text) {
  summary_->setText(text);
  summary_->setAccessibleName(text);
}

void RunPanel::ShowNotice(const QString& text) {
  EndNotice();
  noticeCovers_ = {summary_->text(), summary_->accessibleName()};
  notice_ = text;
  summary_->setText(text);
  summary_->setAccessibleName(text);
}

void RunPanel::EndNotice() {
  if (notice_.isEmpty()) return;
  // Anything shown there since has the place.
  if (summary_->text() == notice_) {
    summary_->setText(noticeCovers_.first);
    summary_->setAccessibleName(noticeCovers_.second);
  }
  notice_.clear();
}

// --- our own lines ---------------------------------------------------------

void RunPanel::ClassifyCompiler(const std::string& compilerPath) {
  // Classified when the path is set, never at idle: the test reads the file.
  const console::LaunchHost& host = console::SystemLaunchHost();
  const std::optional<std::string> found = host.Search(compilerPath);
  windowsCompiler_ = found && host.IsWindowsImage(*found);
  if (windowsCompiler_)
    list_->SetCodePage(codePage_);
  else
    list_->SetNativeOutput();
}

void RunPanel::Say(const std::string& line) {
  // The run's thread is the store's only writer while it lasts.
  if (Running()) {
    pendingNotes_.push_back(line);
    return;
  }
  list_->Items()->Append(line);
  list_->Update();
}

void RunPanel::Note(const std::string& text) {
  if (std::find(saidNotes_.begin(), saidNotes_.end(), text) != saidNotes_.end()) return;
  saidNotes_.push_back(text);
  Say(text);
}

void RunPanel::ForgetNotes() {
  saidNotes_.clear();
  pendingNotes_.clear();
}

void RunPanel::NoteBeforeCompile() {
  for (const std::string& note : pendingNotes_) list_->Items()->Append(note);
  pendingNotes_.clear();
  if (windowsCompiler_) {
    if (!console::SystemLaunchHost().FindExactLauncher()) Note(console::kNoExactLauncherNote);
    if (const messages::OutputDecoder decoder(codePage_); !decoder.Note().empty()) Note(decoder.Note());
  }
  list_->Update();
}

}  // namespace velmoran::ui
