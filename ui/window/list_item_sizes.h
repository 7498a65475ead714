#pragma once
// Folder lists that hold thousands of entries. Each entry is measured once,
// when it comes or changes, and the size kept on it; the list lays every
// entry out with one size, the widest entry's, so that laying the list out
// after an add costs no pass over the entries. The rectangles and scroll
// ranges are the ones a list that measures every entry gives: in a list of
// lines every entry spans the widest one anyway.
class QListWidget;

namespace velmoran::ui {

// From now on, every entry that `list` gets or whose text changes has its
// size kept; the entries it holds already are measured now.
void KeepItemSizes(QListWidget& list);

}  // namespace velmoran::ui
