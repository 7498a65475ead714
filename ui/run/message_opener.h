#pragma once
// Opening a message's file at its line: on a double-click or Enter in the
// output list, and F8 / Shift+F8 walking the messages that have a location.
#include <QObject>
#include <string>

#include "ui/run/message_files.h"

namespace velmoran::ui {

class CompositionKeeper;
class RunPanel;

class MessageOpener final : public QObject {
  Q_OBJECT

 public:
  // The source and the folder lists come from `composition`; a file not
  // found is a notice in `panel`.
  MessageOpener(RunPanel& panel, const CompositionKeeper& composition);

  // Maps the Windows drive paths of a compiler run under Wine back to Linux
  // paths; by default through the Wine prefix in use.
  void SetWindowsPathMapper(WindowsPathMapper mapper) { windowsPathMapper_ = std::move(mapper); }
  // TOOLS/EDITOR.
  void SetEditorCommand(const std::string& command) { editorCommand_ = command; }
  // Opens the file of the message at `row` at its line, in the configured
  // editor or with the desktop's default application; false when the line
  // has no location.
  bool Open(int row);
  // Selects and opens the next (or previous) message with a location.
  void GoTo(int step);

 private:
  RunPanel& panel_;
  const CompositionKeeper& composition_;
  std::string editorCommand_;
  WindowsPathMapper windowsPathMapper_ = MapThroughWinePrefix;
};

}  // namespace velmoran::ui
