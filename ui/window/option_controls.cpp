// The option controls: their table (parent, place, caption), the radio
// groups, and what follows the compiler and the source.
#include "ui/window/option_controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVariant>
#include <array>
#include <map>
#include <type_traits>

#include "compose/source_kind.h"
#include "ui/application.h"
#include "ui/window/controls.h"

namespace velmoran::ui {
namespace {

using compose::Option;
using compose::TargetButton;

// The option controls of the Options and Makefile pages in creation order:
// the option each stands for, its parent, place, caption, and whether a
// click refreshes at once. CheckBoxDOS is the one without a handler; its
// state shows at the next idle moment or refresh.
struct OptionRow {
  std::variant<Option, TargetButton> option;
  bool radio;
  const char* parent;
  const char* name;
  int left, top, width, height;
  const char* caption;
  bool refreshes;
};

constexpr const char* kOptions = "TabSheetOptions";
const OptionRow kOptionRows[] = {
    {Option::I386, true, kOptions, "RadioButtonO3", 6, 96, 73, 13, "i386 (-O3)", true},
    {Option::I486, true, kOptions, "RadioButtonO4", 6, 114, 73, 13, "i486 (-O4)", true},
    {Option::Pentium, true, kOptions, "RadioButtonO5", 84, 95, 93, 19, "Pentium (-O5)",
     true},
    {Option::PentiumPro, true, kOptions, "RadioButtonO6", 84, 114, 109, 13,
     "Pentium Pro (-O6)", true},
    {Option::Gui, true, "GroupBoxTarget", "RadioButtonGUI", 6, 18, 85, 13,
     "GUI (-CG)", true},
    {Option::Console, true, "GroupBoxTarget", "RadioButtonConsole", 6, 36, 91, 13,
     "Console (-CC)", true},
    {Option::Hints, false, "GroupBoxFeedback", "CheckBoxHints", 6, 18, 109, 13,
     "Output Hints (-H)", true},
    {Option::Warnings, false, "GroupBoxFeedback", "CheckBoxWarnings", 6, 36, 127, 13,
     "Output Warnings (-W)", true},
    {Option::Quiet, false, "GroupBoxFeedback", "CheckBoxQuiet", 6, 52, 97, 19,
     "Quiet (-Q)", true},
    {Option::DosFileNames, false, "GroupBoxMisc", "CheckBoxDOS", 12, 18, 121, 13,
     "DOS filenames (-P)", false},
    {Option::DetailedMapFile, false, "GroupBoxOtherTypes", "CheckBoxMapfile", 6, 36, 127, 13,
     "Detailed Mapfile (-GD)", true},
    {Option::ObjectFile, false, "GroupBoxOtherTypes", "CheckBoxObject", 6, 52, 97, 19,
     "Object File (-J)", true},
    {Option::CppObjectFile, false, "GroupBoxOtherTypes", "CheckBoxObjectCPP", 6, 73, 133, 13,
     "C++ Object File (-JP)", true},
    {Option::BuildAll, false, "GroupBoxOtherTypes", "CheckBoxAll", 6, 18, 109, 13,
     "Build All Units (-B)", true},
    {TargetButton::Unit, true, "GroupBoxTargetType", "RadioButtonUnit", 12, 18, 139,
     13, "Compile as unit", true},
    {TargetButton::Program, true, "GroupBoxTargetType", "RadioButtonProgram", 12, 36,
     115, 13, "Compile as program", true},
    {TargetButton::Dll, true, "GroupBoxTargetType", "RadioButtonDll", 144, 18, 97, 13,
     "Compile as dll", true},
    {TargetButton::Bpl, true, "GroupBoxTargetType", "RadioButtonBPL", 144, 36, 103,
     13, "Compile as bpl", true},
};

// The source's first bytes are enough for its first word.
constexpr qint64 kSourceHeadBytes = 64 * 1024;

}  // namespace

OptionControls::OptionControls(QWidget& window) {
  const compose::OptionState defaults = compose::OptionState::Defaults();
  // Radio buttons exclude each other per parent. Qt's own auto-exclusion
  // also reaches into child widgets (the optimisation buttons would clear the
  // target buttons of a group box on the same page), so each group is explicit.
  std::map<QWidget*, QButtonGroup*> radioGroups;
  for (const OptionRow& row : kOptionRows) {
    auto* parent = window.findChild<QWidget*>(QLatin1String(row.parent));
    QAbstractButton* button =
        row.radio ? static_cast<QAbstractButton*>(MakeButton<QRadioButton>(
                        parent, row.name, row.left, row.top, row.width, row.height, row.caption))
                  : MakeButton<QCheckBox>(parent, row.name, row.left, row.top, row.width,
                                          row.height, row.caption);
    std::visit([&](auto option) { button->setChecked(defaults[option]); }, row.option);
    controls_.push_back({button, row.option});
  }
  for (const Control& control : controls_) {
    auto* radio = qobject_cast<QRadioButton*>(control.button);
    if (!radio) continue;
    QButtonGroup*& group = radioGroups[radio->parentWidget()];
    if (!group) group = new QButtonGroup(&window);
    group->addButton(radio);
    KeepCheckedTabStop(radio);
  }

  // A check box clicks on every change of state, a radio button when it
  // becomes checked.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    QAbstractButton* button = controls_[i].button;
    if (!kOptionRows[i].refreshes) continue;
    if (qobject_cast<QRadioButton*>(button)) {
      connect(button, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked) Q_EMIT Clicked();
      });
    } else {
      connect(button, &QAbstractButton::toggled, this, [this] { Q_EMIT Clicked(); });
    }
  }
  for (const Control& control : controls_)
    connect(control.button, &QAbstractButton::toggled, this, [this] { Q_EMIT Changed(); });
}

void OptionControls::Read(compose::OptionState& state) const {
  for (const Control& control : controls_)
    std::visit([&](auto option) { state[option] = control.button->isChecked(); }, control.option);
}

void OptionControls::Apply(const compose::OptionState& state) {
  for (const Control& control : controls_) {
    const bool on = std::visit([&](auto option) { return state[option]; }, control.option);
    // A radio button is turned off by turning another of its group on.
    if (!on && control.button->autoExclusive()) continue;
    const QSignalBlocker quiet(control.button);
    control.button->setChecked(on);
  }
}

void OptionControls::FollowTarget(compose::Dialect dialect, const compose::TargetPlatform& target) {
  for (const Control& control : controls_) {
    const bool applies = std::visit(
        [&](auto option) {
          if constexpr (std::is_same_v<decltype(option), compose::Option>)
            return compose::OptionApplicable(dialect, target, option);
          else
            return compose::TargetButtonApplicable(dialect, option);
        },
        control.option);
    control.button->setEnabled(applies);
  }
}

void OptionControls::FollowDialect(compose::Dialect dialect) {
  for (const Control& control : controls_) {
    const auto* option = std::get_if<Option>(&control.option);
    if (!option) continue;
    // The designed caption is kept the first time, to come back to.
    QAbstractButton* button = control.button;
    if (!button->property("designedCaption").isValid()) button->setProperty("designedCaption", button->text());
    const std::string_view caption = compose::OptionCaption(dialect, *option);
    button->setText(caption.empty() ? button->property("designedCaption").toString()
                                    : QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
  }
}

void OptionControls::FollowSourceKind(compose::Dialect dialect, const std::string& sourcePath) {
  if (!compose::TraitsOf(dialect).targetFollowsSource) return;
  QFile file(FromBytes(sourcePath));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray head = file.read(kSourceHeadBytes);
  const auto type = compose::TargetTypeOfSource(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
  if (!type) return;
  TargetButton wanted = TargetButton::Program;
  if (*type == compose::TargetType::Unit) wanted = TargetButton::Unit;
  if (*type == compose::TargetType::Dll) wanted = TargetButton::Dll;
  for (const Control& control : controls_) {
    const auto* button = std::get_if<TargetButton>(&control.option);
    if (button && *button == wanted) control.button->setChecked(true);
  }
}

}  // namespace velmoran::ui
