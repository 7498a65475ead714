#pragma once
// How each kind of compiler message looks in the output list and what
// assistive technology says of it, derived from the list's palette and font.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <array>
#include <cstddef>

#include "messages/message.h"

namespace velmoran::ui {

// How a line of one message kind looks: colour and weight, and the word a
// screen reader says beside the line.
struct SeverityLook {
  QColor colour;  // invalid: the palette's own text colour
  QFont font;
  QString description;  // empty for a line that is no message
};

// The colour of a message kind on the palette's base colour: a fixed hue
// per kind, lightened or darkened until it reads against the base (a
// contrast ratio of at least 4.5, as for body text).
QColor SeverityColour(messages::MessageKind kind, const QPalette& palette);
// The contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// The look of every message kind.
class SeverityLooks {
 public:
  // Derived anew whenever the list's palette or font changes.
  static SeverityLooks For(const QPalette& palette, const QFont& font);
  const SeverityLook& operator[](messages::MessageKind kind) const {
    return looks_[static_cast<std::size_t>(kind)];
  }

 private:
  std::array<SeverityLook, 6> looks_;  // by MessageKind
};

}  // namespace velmoran::ui
