#pragma once
// The composition keeper: the inputs of the command line and the makefile,
// the refreshes that compose them (many changes in one pass of the event
// loop compose once), the idle check that recomposes only when an input
// changed, and the texts of the boxes on hidden pages, shown when their
// page shows.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compose/compose.h"

class QTabWidget;
class QWidget;

namespace velmoran::ui {

class BuildPage;
class TextView;
class OptionControls;

class CompositionKeeper final : public QObject {
  Q_OBJECT

 public:
  // `window` holds the pages; `busy` tells whether a run holds the inputs.
  CompositionKeeper(QWidget& window, OptionControls& options, BuildPage& build,
                    TextView* commandLineBox, TextView* makefileBox, std::function<bool()> busy);

  const compose::CompositionInput& Input() const noexcept { return input_; }
  // The inputs that no control holds.
  // A new source forgets the program the last compile wrote.
  void SetSourcePath(const std::string& path) {
    input_.sourcePath = path;
    builtProgram_.clear();
  }
  // The program the last compile said it wrote (empty: it said none); Run
  // starts it, else the program the composition names.
  void SetBuiltProgram(const std::string& path) { builtProgram_ = path; }
  // What Run starts; empty when it cannot be known.
  std::string RunProgram() const;
  // A compiler sets the dialect; its target is the machine's own until the
  // compiler says otherwise.
  void UseCompiler(const std::string& path);
  // lazbuild for the source's Lazarus project, or none: the dialect follows.
  void UseLazarus(const compose::LazarusBuild& lazarus);
  void SetTarget(const compose::TargetPlatform& target) { input_.target = target; }
  // The Delphi project's settings for its chosen configuration and platform, or none.
  void UseDelphi(std::optional<compose::DelphiOptions> delphi) { input_.delphi = std::move(delphi); }
  // How long a command line the compiler can be started with.
  void SetLimits(const compose::CommandLineLimits& limits) { input_.limits = limits; }
  // The folder lists, which the Directories page edits in place.
  compose::DirectoryList& UnitDirectories() noexcept { return input_.unitDirectories; }
  compose::DirectoryList& IncludeDirectories() noexcept { return input_.includeDirectories; }

  // Starts following the idle moments and the notebook's pages, and composes.
  void Start(QTabWidget* pages);
  // Copies the option controls and the Build page into the input.
  void ReadInputs();
  compose::CommandLineComposition ComposeCommandLine();
  void ComposeMakefile();
  // Asks for one refresh at the next pass of the event loop: many changes
  // in one pass (or a burst of adds) compose once.
  void Refresh();
  // Composes and shows now; for commands that need the result at once.
  void RefreshNow();
  // Does a refresh that was asked for and has not happened yet.
  void FlushRefresh();
  // As shown in MemoCommandline.
  const std::string& CommandLine() const noexcept { return commandLine_; }
  // The makefile as of the last refresh, composed now if its page was hidden then.
  const std::vector<std::string>& MakefileLines();

 Q_SIGNALS:
  // After each refresh: whether Run and Compile can start.
  void RunAvailable(bool available);
  void CompileAvailable(bool available);
  void Refreshed();

 private:
  // Each time the event queue runs empty.
  void OnIdle();
  void ShowCommandLine(const std::string& line);
  void ShowMakefile(const std::vector<std::string>& lines);
  // Brings a box that got no text while its page was hidden up to date.
  void ShowPendingTexts();
  void NoteComposedFrom();
  bool ComposedFromCurrent() const;
  void ComposeDueMakefile();

  QWidget& window_;
  OptionControls& options_;
  BuildPage& build_;
  TextView* commandLineBox_;
  TextView* makefileBox_;
  std::function<bool()> busy_;
  compose::CompositionInput input_;
  std::string commandLine_;       // as shown in MemoCommandline
  std::string builtProgram_;
  bool commandLineShown_ = true;  // MemoCommandline holds commandLine_
  bool commandLineDue_ = false;   // commandLine_ waits for its page
  // The inputs the command line shown was composed from, so that an idle
  // moment recomposes only when one of them changed: recomposing quotes
  // every folder again, which costs far more than looking.
  struct ComposedFrom {
    compose::OptionState options;
    compose::TargetType previousTargetType = compose::TargetType::None;
    std::string compilerPath;
    std::string sourcePath;
    // The lists by their revisions: any change to one, an edit that keeps
    // its length included, counts.
    std::uint64_t unitRevision = 0, includeRevision = 0;
    compose::ProjectSettings settings;
    compose::Dialect dialect = compose::Dialect::Dcc32;
    compose::TargetPlatform target;
    compose::CommandLineLimits limits;
    compose::LazarusBuild lazarus;
  };
  std::optional<ComposedFrom> composedFrom_;
  std::vector<std::string> makefileLines_;  // as shown in MemoMakefile
  bool makefileShown_ = true;               // MemoMakefile holds makefileLines_
  // A refresh while the Makefile page is hidden composes the command line
  // only and keeps the option state it read: the makefile is composed from
  // it when its page shows or Export needs it, as if at that refresh.
  struct MakefileDue {
    compose::OptionState options;
    compose::TargetType previousTargetType = compose::TargetType::None;
  };
  std::optional<MakefileDue> makefileDue_;
  bool refreshPending_ = false;  // a refresh is asked for
};

// Raises `reason`, when there is one, as the reason the composition cannot
// be used.
void RefuseUnusable(const std::string& reason);

}  // namespace velmoran::ui
