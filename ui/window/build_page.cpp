// The Build page: its choices and folders, and which of them mean nothing
// to the compiler.
#include "ui/window/build_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <array>

#include "ui/application.h"
#include "ui/window/controls.h"

namespace velmoran::ui {
namespace {

// Indexed by SyntaxMode, DebugInfo and Optimization: each choice's caption.
constexpr std::array<const char*, compose::kSyntaxModeCount> kSyntaxModeCaptions{{
    "Compiler default", "Free Pascal (-Mfpc)", "Object Pascal (-Mobjfpc)", "Delphi (-Mdelphi)",
    "Delphi Unicode (-Mdelphiunicode)", "Turbo Pascal (-Mtp)", "Mac Pascal (-Mmacpas)"}};
// Held to the enum's count: a caption too many does not compile, while one too few leaves a null
// pointer at the end, which shows as an empty entry. Position is meaning here, so "Symbols" at
// index 2 stands for the DebugInfo of value 2, and reordering the captions changes what a choice
// selects.
constexpr std::array<const char*, compose::kDebugInfoCount> kDebugInfoCaptions{{
    "Compiler default", "None", "Symbols", "Symbols and line numbers"}};
constexpr std::array<const char*, compose::kOptimizationCount> kOptimizationCaptions{{
    "Compiler default", "Off", "Level 1", "Level 2", "Level 3", "Level 4"}};

// Entries are added in array order, so an entry's index equals its enum value. Read and Apply rely
// on that and cast between the two without a table. N comes from the caption array, so one
// template serves the three lists of different lengths.
template <std::size_t N>
QComboBox* MakeChoice(QWidget* page, const char* name, int top, const std::array<const char*, N>& captions) {
  // The toolkit's own combo box, as screen readers know it: on Linux named
  // by its entry, its label given by the "labelled by" relation (the
  // label's buddy), its entries a list below it.
  QComboBox* combo = Make<QComboBox>(page, name, 112, top, 160, 21);
  // The first entry becomes current as it is added, so a new combo stands at index 0, "Compiler
  // default". The index signal this causes reaches nobody, because the constructor connects the
  // combos only after they are filled.
  for (const char* caption : captions) combo->addItem(QString::fromLatin1(caption));
  return combo;
}

}  // namespace

BuildPage::BuildPage(QWidget* page, QLineEdit* additionalFlags) : editAdd_(additionalFlags) {
  struct LabelRow {
    const char* name;
    int left, top;
    const char* caption;
  };
  // Paired by index with `buddies` below: a label added, removed or moved here needs the same
  // change there. Label tops lie 3 pixels under their field's top, such as 13 beside a field at
  // 10.
  const LabelRow labels[] = {
      {"LabelSyntaxMode", 8, 13, "Syntax mode:"},      {"LabelDebugInfo", 8, 41, "Debug information:"},
      {"LabelOptimization", 8, 69, "Optimization:"},   {"LabelDefines", 8, 97, "Defines:"},
      {"LabelOutputDir", 285, 13, "Program folder:"},  {"LabelUnitOutputDir", 285, 41, "Unit folder:"},
      {"LabelLibraryDirs", 285, 69, "Library folders:"}, {"LabelUnitScopes", 285, 97, "Unit scope names:"},
  };
  comboSyntaxMode_ = MakeChoice(page, "ComboBoxSyntaxMode", 10, kSyntaxModeCaptions);
  comboDebugInfo_ = MakeChoice(page, "ComboBoxDebugInfo", 38, kDebugInfoCaptions);
  comboOptimization_ = MakeChoice(page, "ComboBoxOptimization", 66, kOptimizationCaptions);
  editDefines_ = Make<QLineEdit>(page, "EditDefines", 112, 94, 160, 21);
  editOutputDir_ = Make<QLineEdit>(page, "EditOutputDir", 390, 10, 153, 21);
  editUnitOutputDir_ = Make<QLineEdit>(page, "EditUnitOutputDir", 390, 38, 153, 21);
  editLibraryDirs_ = Make<QLineEdit>(page, "EditLibraryDirs", 390, 66, 153, 21);
  editUnitScopes_ = Make<QLineEdit>(page, "EditUnitScopes", 390, 94, 153, 21);
  // Same order as `labels`, for instance index 4 is "Program folder:" and editOutputDir_. The loop
  // counts by `labels`, so this array must have at least as many entries.
  QWidget* const buddies[] = {comboSyntaxMode_, comboDebugInfo_, comboOptimization_, editDefines_,
                              editOutputDir_,   editUnitOutputDir_, editLibraryDirs_, editUnitScopes_};
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    QLabel* label = MakeLabel(page, labels[i].name, labels[i].left, labels[i].top, labels[i].caption);
    label->setBuddy(buddies[i]);
    // A box is heard by its label; a choice speaks for itself (above).
    if (!qobject_cast<QComboBox*>(buddies[i])) buddies[i]->setAccessibleName(label->text());
  }
  auto* note = MakeLabel(page, "LabelBuildNote", 8, 130,
                         "Folders are taken from the source's folder; separate defines and library "
                         "folders with \";\".");
  note->setWordWrap(true);
  // Wrapping needs a width to break at: from left 8, 535 pixels end at 543, the right edge of the
  // edits (390 + 153).
  note->setFixedWidth(535);

  // Additional Flags join the switches: the makefile follows at once too.
  connect(editAdd_, &QLineEdit::textChanged, this, [this] { Q_EMIT Changed(); });
  // This signal and textChanged below also fire when code sets a value, not just when the user
  // does. Apply therefore has to block them, and SetAdditionalFlags makes use of them.
  for (QComboBox* combo : {comboSyntaxMode_, comboDebugInfo_, comboOptimization_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT Changed(); });
  for (QLineEdit* edit : {editDefines_, editOutputDir_, editUnitOutputDir_, editLibraryDirs_, editUnitScopes_})
    connect(edit, &QLineEdit::textChanged, this, [this] { Q_EMIT Changed(); });
}

// Disabled controls are read like the others, so a value the current dialect has no use for still
// reaches the settings; leaving it out is not done here.
void BuildPage::Read(compose::ProjectSettings& s) const {
  // The index is the enum value: "Delphi (-Mdelphi)" is entry 3 and becomes the SyntaxMode of
  // value 3.
  s.syntaxMode = static_cast<compose::SyntaxMode>(comboSyntaxMode_->currentIndex());
  s.debugInfo = static_cast<compose::DebugInfo>(comboDebugInfo_->currentIndex());
  s.optimization = static_cast<compose::Optimization>(comboOptimization_->currentIndex());
  s.additionalFlags = ToBytes(editAdd_->text());
  s.defines = ToBytes(editDefines_->text());
  s.outputDirectory = ToBytes(editOutputDir_->text());
  s.unitOutputDirectory = ToBytes(editUnitOutputDir_->text());
  s.libraryDirectories = ToBytes(editLibraryDirs_->text());
  s.unitScopeNames = ToBytes(editUnitScopes_->text());
}

// Writes up to eight controls, each of which would otherwise send its own Changed while the page
// is half filled. Since none goes out, a caller that needs the composition to follow at once must
// ask for that itself.
void BuildPage::Apply(const compose::ProjectSettings& settings) {
  const std::pair<QComboBox*, int> choices[] = {
      {comboSyntaxMode_, static_cast<int>(settings.syntaxMode)},
      {comboDebugInfo_, static_cast<int>(settings.debugInfo)},
      {comboOptimization_, static_cast<int>(settings.optimization)},
  };
  for (const auto& [combo, index] : choices) {
    // Lives for one turn of the loop, so the combo's signals are back as soon as its index is set.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
  }
  // Pointers spare copying the strings; they stay valid because `settings` outlives the call.
  const std::pair<QLineEdit*, const std::string*> texts[] = {
      {editDefines_, &settings.defines},
      {editOutputDir_, &settings.outputDirectory},
      {editUnitOutputDir_, &settings.unitOutputDirectory},
      {editLibraryDirs_, &settings.libraryDirectories},
      {editUnitScopes_, &settings.unitScopeNames},
  };
  for (const auto& [edit, text] : texts) {
    const QSignalBlocker quiet(edit);
    edit->setText(FromBytes(*text));
  }
}

std::string BuildPage::AdditionalFlags() const { return ToBytes(editAdd_->text()); }

// Setting the text the edit already holds sends no textChanged, so the same flags again cause no
// Changed.
void BuildPage::SetAdditionalFlags(const std::string& flags) { editAdd_->setText(FromBytes(flags)); }

// Enables as well as disables, so it can be called on each change of dialect. Contents are left
// alone: a define typed for one dialect is still there when a dialect that uses it returns.
void BuildPage::FollowDialect(compose::Dialect dialect) {
  const std::pair<QWidget*, compose::Setting> settings[] = {
      {comboSyntaxMode_, compose::Setting::SyntaxMode},
      {comboDebugInfo_, compose::Setting::DebugInfo},
      {comboOptimization_, compose::Setting::Optimization},
      {editDefines_, compose::Setting::Defines},
      {editOutputDir_, compose::Setting::OutputDirectory},
      {editUnitOutputDir_, compose::Setting::UnitOutputDirectory},
      {editLibraryDirs_, compose::Setting::LibraryDirectories},
      {editUnitScopes_, compose::Setting::UnitScopeNames},
  };
  for (const auto& [widget, setting] : settings)
    widget->setEnabled(compose::SettingApplicable(dialect, setting));
  // This edit sits on another page, but its setting depends on the dialect in the same way.
  editAdd_->setEnabled(compose::SettingApplicable(dialect, compose::Setting::AdditionalFlags));
}

}  // namespace velmoran::ui
