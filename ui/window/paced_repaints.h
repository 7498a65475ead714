#pragma once
// A list whose entries can change faster than a screen shows frames (a
// thousand folders added in a second) is painted at most once a frame: each
// paint of a list with scroll bars costs about a millisecond, far more than
// the change itself. The first change after a quiet spell is painted at
// once; later ones within the same frame are painted together when the
// frame's time is up. Painting the window for any other reason (a grab, an
// expose) paints the list as it stands.
class QAbstractItemView;

namespace velmoran::ui {

// From now on, changes to `view`'s model repaint it at most once every
// `intervalMs` milliseconds.
void PaceRepaints(QAbstractItemView& view, int intervalMs);

}  // namespace velmoran::ui
