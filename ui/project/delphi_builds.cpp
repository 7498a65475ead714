// The Delphi project beside the source, its configuration and platform.
#include "ui/project/delphi_builds.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QSignalBlocker>
#include <cstdlib>
#include <filesystem>

#include "base/text.h"
#include "compose/delphi_switches.h"
#include "compose/paths.h"
#include "shell/files.h"
#include "ui/application.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/controls.h"

namespace velmoran::ui {
namespace {

// Splits at the last '/' only. "src/App.dproj" gives "src" and a bare "App.dproj" gives ".", so a
// caller can append "/" and a name either way. "/App.dproj" gives an empty string, and the
// appended "/" makes it the root again.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// $(BDS): the Delphi folder above the configured compiler's bin folder;
// empty when the compiler is named without a folder.
std::string DelphiFolder(const std::string& compilerPath) {
  // Both separators count: for "C:\D\bin\dcc32.exe" this finds the one before dcc32.exe, the next
  // search finds the one before bin, and "C:\D" is returned. "bin\dcc32.exe" has no second
  // separator and gives an empty string.
  const std::size_t name = compilerPath.find_last_of("\\/");
  if (name == std::string::npos || name == 0) return {};
  // A separator at position 0 was turned away above because name - 1 would wrap to npos and search
  // the whole string again.
  const std::size_t bin = compilerPath.find_last_of("\\/", name - 1);
  return bin == std::string::npos ? std::string() : compilerPath.substr(0, bin);
}

readers::DelphiProjectContext ContextFor(const std::string& dprojPath, const std::string& compilerPath,
                                         compose::Dialect dialect) {
  readers::DelphiProjectContext context;
  context.projectName = compose::ChangeFileExt(compose::FileNamePart(dprojPath), "");
  if (dialect == compose::Dialect::Dcc32) context.bds = DelphiFolder(compilerPath);
  // The view need not end in a null character, which getenv requires, hence the copy. An unset
  // variable gives nullopt, so it stays distinct from one set to empty text.
  context.environment = [](std::string_view name) -> std::optional<std::string> {
    if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
    return std::nullopt;
  };
  // Exists() looks from the project's folder, its backslashes as separators.
  context.exists = [folder = FolderOf(dprojPath)](std::string_view path) {
    std::string slashed = compose::SlashedFolder(path);
    if (!slashed.starts_with('/')) slashed = folder + "/" + slashed;
    // With an error_code, exists() returns false on a failed lookup instead of throwing out of the
    // evaluation.
    std::error_code error;
    return std::filesystem::exists(slashed, error);
  };
  return context;
}

// `fpc -iV`, asked once a compiler; empty when it does not answer.
std::string FpcVersion(const std::string& compilerPath) {
  QProcess fpc;
  fpc.start(FromBytes(compilerPath), {QStringLiteral("-iV")});
  // The wait blocks the caller for at most three seconds, and it also fails when the program could
  // not be started. The kill is only a request, so the second wait gives the process time to end
  // before the QProcess is destroyed.
  if (!fpc.waitForFinished(3000)) {
    fpc.kill();
    fpc.waitForFinished(1000);
    return {};
  }
  return std::string(base::TrimBlanks(fpc.readAllStandardOutput().toStdString()));
}

}  // namespace

std::string DelphiMainSource(const std::string& dprojPath) {
  std::string error;
  std::string main;
  // An unreadable file and one without a MainSource take the same fallback: "src/App.dproj" then
  // gives "src/App.dpr".
  if (const auto file = readers::ReadDelphiProjectFile(dprojPath, error))
    main = readers::EvaluateDelphiProject(*file, {}, {}, {}).mainSource;
  if (main.empty()) main = compose::ChangeFileExt(compose::FileNamePart(dprojPath), ".dpr");
  // Only a name beside the project: a MainSource elsewhere is not followed.
  main = std::string(compose::FileNamePart(main));
  return shell::ResolveLetterCase(FolderOf(dprojPath) + "/" + main);
}

DelphiBuilds::DelphiBuilds(QWidget* buildPage, CompositionKeeper& composition) : composition_(composition) {
  // The Lazarus project's row, which a Delphi project takes while it is used.
  auto* configurationLabel = MakeLabel(buildPage, "LabelConfiguration", 8, 161, "Configuration:");
  comboConfiguration_ = Make<QComboBox>(buildPage, "ComboBoxConfiguration", 112, 158, 160, 21);
  auto* platformLabel = MakeLabel(buildPage, "LabelPlatform", 285, 161, "Platform:");
  comboPlatform_ = Make<QComboBox>(buildPage, "ComboBoxPlatform", 390, 158, 153, 21);
  for (const auto& [label, combo] :
       {std::pair{configurationLabel, comboConfiguration_}, std::pair{platformLabel, comboPlatform_}}) {
    label->setBuddy(combo);
    QString name = label->text();
    // Drops the colon, so the accessible name is "Configuration" and not "Configuration:".
    name.chop(1);
    combo->setAccessibleName(name);
    combo->setEnabled(false);
    label->hide();
    combo->hide();
    // Either combo re-evaluates the pair as a whole. Choose() runs before Changed() is emitted, so
    // a listener finds the composition already holding the new settings.
    connect(combo, &QComboBox::currentIndexChanged, this, Guarded([this] {
              Choose(true);
              Q_EMIT Changed();
            }));
  }
}

// The old project is dropped first. When the new source has no readable .dproj, both combos end up
// empty and the closing Choose() withdraws the earlier Delphi settings from the composition.
void DelphiBuilds::FollowSource(const std::string& configuration, const std::string& platform) {
  file_.reset();
  project_.reset();
  projectPath_.clear();
  const std::string& source = composition_.Input().sourcePath;
  const std::string dproj = shell::ResolveLetterCase(compose::ChangeFileExt(source, ".dproj"));
  std::string error;
  if (!source.empty() && shell::FileExistsDated(dproj)) {
    projectPath_ = dproj;
    file_ = readers::ReadDelphiProjectFile(dproj, error);
    if (!file_) Q_EMIT Said("Delphi project " + dproj + " cannot be read (" + error + "): it is not used.");
  }
  // This first evaluation, with no pair and an empty context, only supplies the names and defaults
  // for the combos. Choose() evaluates the file again for the pair selected there.
  if (file_) project_ = readers::EvaluateDelphiProject(*file_, {}, {}, {});
  for (const auto& [combo, names, chosen, fallback] :
       {std::tuple{comboConfiguration_, project_ ? project_->configurations : std::vector<std::string>{},
                   configuration, project_ ? project_->defaultConfiguration : std::string()},
        std::tuple{comboPlatform_, project_ ? project_->platforms : std::vector<std::string>{}, platform,
                   project_ ? project_->defaultPlatform : std::string()}}) {
    // Clearing, filling and selecting would each emit currentIndexChanged and run Choose() on
    // half-filled combos. The single Choose() after the loop takes their place.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& name : names) combo->addItem(FromBytes(name));
    // MatchFixedString ignores letter case, so a kept "release" selects "Release".
    int index = chosen.empty() ? -1 : combo->findText(FromBytes(chosen), Qt::MatchFixedString);
    if (index < 0) index = combo->findText(FromBytes(fallback), Qt::MatchFixedString);
    // The order is kept choice, file's default, first entry. With Debug and Release listed, a kept
    // "Old" and the default Release, the searches give -1 and then 1. An empty list stays at -1.
    combo->setCurrentIndex(index < 0 && combo->count() > 0 ? 0 : index);
  }
  Choose(true);
}

// The notes are rebuilt for CompileNotes() but not sent to the console, so a change of compiler or
// target does not print them again.
void DelphiBuilds::FollowCompiler() { Choose(false); }

std::string DelphiBuilds::Configuration() const {
  if (!project_) return {};
  const std::string chosen = ToBytes(comboConfiguration_->currentText());
  // A choice equal to the default is kept as empty, and FollowSource() turns empty back into the
  // default. If the .dproj later names another default, the source follows it.
  return base::EqualsNoCase(chosen, project_->defaultConfiguration) ? std::string() : chosen;
}

std::string DelphiBuilds::Platform() const {
  if (!project_) return {};
  const std::string chosen = ToBytes(comboPlatform_->currentText());
  return base::EqualsNoCase(chosen, project_->defaultPlatform) ? std::string() : chosen;
}

void DelphiBuilds::Choose(bool say) {
  const compose::CompositionInput& input = composition_.Input();
  // FollowSource() sets project_ whenever it sets file_, so testing file_ here is enough for both
  // to be dereferenced below.
  const bool used = file_ && input.dialect != compose::Dialect::Lazbuild;
  const bool fpc = input.dialect == compose::Dialect::FreePascal;
  // One row shows: the Delphi project's while it is used, else the Lazarus project's.
  QWidget* page = comboConfiguration_->parentWidget();
  // The widgets are found by object name because the Lazarus row belongs to another class.
  // Renaming one in its constructor without changing these lists would leave it out of the switch
  // between rows.
  for (const char* name : {"LabelConfiguration", "ComboBoxConfiguration", "LabelPlatform", "ComboBoxPlatform"})
    if (auto* widget = page->findChild<QWidget*>(QLatin1String(name))) widget->setVisible(used);
  for (const char* name : {"LabelBuilder", "ComboBoxBuilder", "LabelBuildMode", "ComboBoxBuildMode"})
    if (auto* widget = page->findChild<QWidget*>(QLatin1String(name))) widget->setVisible(!used);
  comboConfiguration_->setEnabled(used && comboConfiguration_->count() > 1);
  // Free Pascal takes the platform of its target.
  comboPlatform_->setEnabled(used && !fpc && comboPlatform_->count() > 1);
  notes_.clear();
  if (!used) {
    // Passing nullopt takes back settings handed over earlier; the notes are already cleared, so a
    // compile reports none either.
    composition_.UseDelphi(std::nullopt);
    return;
  }
  const readers::DelphiProjectContext context = ContextFor(projectPath_, input.compilerPath, input.dialect);
  const std::string configuration = ToBytes(comboConfiguration_->currentText());
  std::string platform = ToBytes(comboPlatform_->currentText());
  // Replaces the combo's platform for this evaluation only; the combo keeps its selection.
  if (fpc) platform = readers::PlatformForFreePascal(*project_, input.target.os, input.target.cpu);
  readers::DelphiProject evaluated = readers::EvaluateDelphiProject(*file_, configuration, platform, context);
  // A copy, because the notes and project_ still need the evaluated project whole, while these
  // options are changed and then moved away.
  compose::DelphiOptions options = evaluated.options;
  if (input.dialect == compose::Dialect::Dcc32 && base::EqualsNoCase(options.platform, "Win64"))
    options.compilerPath = compose::Dcc64Path(input.compilerPath, dcc64_);
  notes_ = readers::DelphiProjectNotes(evaluated, projectPath_);
  if (fpc) {
    notes_.push_back("The Free Pascal build for " + input.target.os + " takes the settings of platform " +
                     options.platform + ".");
    if (const auto left = compose::NotForFreePascal(options, input.target); !left.empty()) {
      std::string line = "Not given to fpc from " + projectPath_ + ":";
      // The loop variable refers into the vector, so comparing addresses picks out the first name:
      // two names A and B end the line with ": A, B".
      for (const std::string& name : left) line += (&name == &left.front() ? " " : ", ") + name;
      notes_.push_back(line);
    }
    // fpc 3.2.2's RTL has no System.SysUtils: said before it fails.
    const auto source = shell::ReadWholeFile(input.sourcePath);
    if (const std::string unit = source ? readers::FirstScopedRtlUnit(*source) : std::string(); !unit.empty()) {
      // The version is asked for only once a scoped unit is found, and again only when the
      // compiler path differs. An empty answer is cached too, so a compiler that does not reply
      // costs its wait once and not at every change.
      if (fpcVersion_.first != input.compilerPath) fpcVersion_ = {input.compilerPath, FpcVersion(input.compilerPath)};
      const std::string& version = fpcVersion_.second;
      if (!readers::FpcHasScopedRtl(version)) notes_.push_back(readers::ScopedRtlNote(version, unit));
    }
  }
  // Moved only after the options and notes have been taken from it. Configuration() and Platform()
  // compare with the defaults of this evaluation from here on.
  project_ = std::move(evaluated);
  composition_.UseDelphi(std::move(options));
  if (say)
    for (const std::string& note : notes_) Q_EMIT Said(note);
}

}  // namespace velmoran::ui
