// Composition and refresh: what the command line and the makefile are
// composed from, when they are composed, and when their boxes show them.
#include "ui/window/composition_keeper.h"

#include <QAbstractEventDispatcher>
#include <QTabWidget>
#include <QTimer>
#include <utility>

#include "base/errors.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/text/text_view.h"
#include "ui/window/build_page.h"
#include "ui/window/option_controls.h"

namespace velmoran::ui {
namespace {

QString MakefileText(const std::vector<std::string>& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += ShownText(lines[i]);
  }
  return text;
}

}  // namespace

void RefuseUnusable(const std::string& reason) {
  if (!reason.empty()) throw InOutError(reason);
}

CompositionKeeper::CompositionKeeper(QWidget& window, OptionControls& options, BuildPage& build,
                                     TextView* commandLineBox, TextView* makefileBox,
                                     std::function<bool()> busy)
    : window_(window),
      options_(options),
      build_(build),
      commandLineBox_(commandLineBox),
      makefileBox_(makefileBox),
      busy_(std::move(busy)) {}

void CompositionKeeper::UseCompiler(const std::string& path) {
  input_.compilerPath = path;
  input_.dialect = compose::DialectForBuild(path, input_.lazarus);
  input_.target = compose::TargetPlatform{};
  // A Windows fpc: the makefile and the script start it through Wine, as
  // the window does. Looked at when the compiler is set, never at idle.
  input_.throughWine.reset();
  if (input_.dialect == compose::Dialect::FreePascal) input_.throughWine = shell::WineStartFor(path);
}

void CompositionKeeper::UseLazarus(const compose::LazarusBuild& lazarus) {
  input_.lazarus = lazarus;
  input_.dialect = compose::DialectForBuild(input_.compilerPath, lazarus);
}

void CompositionKeeper::Start(QTabWidget* pages) {
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          Guarded([this] { OnIdle(); }));
  connect(pages, &QTabWidget::currentChanged, this, [this] { ShowPendingTexts(); });
  RefreshNow();
}

void CompositionKeeper::ReadInputs() {
  options_.Read(input_.options);
  build_.Read(input_.settings);
}

compose::CommandLineComposition CompositionKeeper::ComposeCommandLine() {
  ReadInputs();
  compose::CommandLineComposition composed = compose::ComposeCommandLine(input_);
  // The target type read here is what a later composition keeps when no
  // target button is on.
  input_.previousTargetType = composed.targetType;
  commandLineDue_ = false;
  ShowCommandLine(composed.commandLine);
  NoteComposedFrom();
  return composed;
}

void CompositionKeeper::NoteComposedFrom() {
  composedFrom_ = ComposedFrom{input_.options,
                               input_.previousTargetType,
                               input_.compilerPath,
                               input_.sourcePath,
                               input_.unitDirectories.Revision(),
                               input_.includeDirectories.Revision(),
                               input_.settings,
                               input_.dialect,
                               input_.target,
                               input_.limits,
                               input_.lazarus};
}

bool CompositionKeeper::ComposedFromCurrent() const {
  if (!composedFrom_) return false;
  const ComposedFrom& c = *composedFrom_;
  return c.options.options == input_.options.options && c.options.targets == input_.options.targets &&
         c.previousTargetType == input_.previousTargetType && c.dialect == input_.dialect &&
         c.unitRevision == input_.unitDirectories.Revision() &&
         c.includeRevision == input_.includeDirectories.Revision() && c.settings == input_.settings &&
         c.compilerPath == input_.compilerPath &&
         c.sourcePath == input_.sourcePath && c.target == input_.target && c.limits == input_.limits &&
         c.lazarus == input_.lazarus;
}

void CompositionKeeper::ComposeMakefile() {
  ReadInputs();
  makefileDue_.reset();
  const compose::Composition composed = compose::Compose(input_);
  input_.previousTargetType = composed.targetType;
  ShowMakefile(composed.makefile);
}

std::string CompositionKeeper::RunProgram() const {
  return builtProgram_.empty() ? compose::RunTargetPath(input_) : builtProgram_;
}

void CompositionKeeper::Refresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, Guarded([this] { FlushRefresh(); }));
}

void CompositionKeeper::FlushRefresh() {
  if (refreshPending_) RefreshNow();
}

void CompositionKeeper::RefreshNow() {
  refreshPending_ = false;
  ReadInputs();
  if (makefileBox_->isVisibleTo(&window_)) {
    makefileDue_.reset();
    const shell::Refresh refresh = shell::RefreshState(input_);
    input_.previousTargetType = refresh.composition.targetType;
    ShowCommandLine(refresh.composition.commandLine);
    ShowMakefile(refresh.composition.makefile);
    Q_EMIT RunAvailable(builtProgram_.empty() ? refresh.runAvailable : shell::FileExistsDated(builtProgram_));
    commandLineDue_ = false;
    NoteComposedFrom();
  } else {
    // Composing the makefile costs as much as the command line again.
    makefileDue_ = MakefileDue{input_.options, input_.previousTargetType};
    if (commandLineBox_->isVisibleTo(&window_)) {
      ComposeCommandLine();
    } else {
      // Hidden too (adding folders): composed when its page shows.
      input_.previousTargetType = compose::ReadTargetType(input_.options, input_.previousTargetType);
      commandLineDue_ = true;
    }
    Q_EMIT RunAvailable(shell::FileExistsDated(RunProgram()));
  }
  Q_EMIT CompileAvailable(shell::FileExistsDated(input_.sourcePath));
  Q_EMIT Refreshed();
}

// Each time the event queue runs empty the command line follows the option
// state, so a change without a handler of its own shows too; unchanged
// inputs leave it as it is.
void CompositionKeeper::OnIdle() {
  // An asked-for refresh composes it anyway, on this pass.
  if (busy_() || refreshPending_) return;
  ReadInputs();
  if (ComposedFromCurrent()) return;
  // A hidden command line is composed when its page shows.
  if (!commandLineBox_->isVisibleTo(&window_)) {
    commandLineDue_ = true;
    return;
  }
  ComposeCommandLine();
}

// --- the boxes -------------------------------------------------------------
// A box shows its text when its page shows, so that work on another page
// (adding folders) lays out no text.

void CompositionKeeper::ShowCommandLine(const std::string& line) {
  // Rewriting an unchanged text would reset the box's scroll position and
  // any selection in it.
  if (line == commandLine_) return;
  commandLine_ = line;
  // Laying out the text costs time in its length: a box on a page that is
  // not showing (adding folders on the Directories page) gets its text when
  // its page shows, so that many adds cost no more than their own work.
  commandLineShown_ = commandLineBox_->isVisibleTo(&window_);
  if (commandLineShown_) commandLineBox_->SetText(ShownText(line));
}

void CompositionKeeper::ShowPendingTexts() {
  if (commandLineDue_ && commandLineBox_->isVisibleTo(&window_) && !busy_()) ComposeCommandLine();
  if (!commandLineShown_ && commandLineBox_->isVisibleTo(&window_)) {
    commandLineShown_ = true;
    commandLineBox_->SetText(ShownText(commandLine_));
  }
  if (makefileBox_->isVisibleTo(&window_)) ComposeDueMakefile();
  if (!makefileShown_ && makefileBox_->isVisibleTo(&window_)) {
    makefileShown_ = true;
    makefileBox_->SetText(MakefileText(makefileLines_));
  }
}

void CompositionKeeper::ShowMakefile(const std::vector<std::string>& lines) {
  // Like the command line: an unchanged text keeps the box's scroll
  // position, and a box on a hidden page gets its text when its page shows.
  if (lines == makefileLines_ && (makefileShown_ || !makefileBox_->isVisibleTo(&window_))) return;
  makefileLines_ = lines;
  makefileShown_ = makefileBox_->isVisibleTo(&window_);
  if (makefileShown_) makefileBox_->SetText(MakefileText(lines));
}

const std::vector<std::string>& CompositionKeeper::MakefileLines() {
  ComposeDueMakefile();
  return makefileLines_;
}

void CompositionKeeper::ComposeDueMakefile() {
  if (!makefileDue_) return;
  // Every other input changes only through a refresh, so the lists and
  // settings are as that refresh saw them.
  MakefileDue due = *makefileDue_;
  makefileDue_.reset();
  std::swap(input_.options, due.options);
  std::swap(input_.previousTargetType, due.previousTargetType);
  const compose::Composition composed = compose::Compose(input_);
  std::swap(input_.options, due.options);
  std::swap(input_.previousTargetType, due.previousTargetType);
  ShowMakefile(composed.makefile);
}

}  // namespace velmoran::ui
