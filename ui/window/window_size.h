#pragma once
// The main window's size: it starts at its designed size, which is also its
// least; the controls keep their designed places while the output group and
// its list take the added width and height. Place and size are kept in the
// configuration file.
#include <string>

class QMainWindow;

namespace velmoran::ui {

// The designed size, with the menu bar, as the least and the first.
void AllowResizing(QMainWindow& window);
// A stored size below the designed one (or none) gives the designed one.
void RestoreWindowSize(QMainWindow& window, int width, int height);
// Into the configuration file at `iniPath`, when it exists, as the window closes.
void StoreWindowPlace(const QMainWindow& window, const std::string& iniPath);

}  // namespace velmoran::ui
