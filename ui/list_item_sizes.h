#pragma once
// Folder lists that hold thousands of entries: each entry's size is measured
// once, when it comes or changes, and kept on the entry, so that laying out
// the list after a change does not measure every text again. A list that
// measured every text at every add made adding folders quadratic.
class QListWidget;

namespace velmoran::ui {

// From now on, every entry that `list` gets or whose text changes has its
// size kept; the entries it holds already are measured now.
void KeepItemSizes(QListWidget& list);

}  // namespace velmoran::ui
