// The severity looks and their contrast arithmetic (relative luminance as
// for sRGB).
#include "ui/output/severity_look.h"

#include <algorithm>
#include <cmath>

namespace velmoran::ui {

namespace {

using messages::MessageKind;

// Undoes the sRGB curve for a channel of 0 to 1, because the weights in Luminance hold for linear
// light.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. White on black
// gives (1 + 0.05) / (0 + 0.05) = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor SeverityColour(MessageKind kind, const QPalette& palette) {
  int hue = 0;
  switch (kind) {
    case MessageKind::None: return {};
    case MessageKind::Error:
    case MessageKind::Fatal: hue = 0; break;      // red
    case MessageKind::Warning: hue = 28; break;   // orange
    case MessageKind::Hint: hue = 215; break;     // blue
    case MessageKind::Note: hue = 170; break;     // teal
  }
  constexpr double kReadable = 4.5;
  const QColor base = palette.color(QPalette::Base);
  // Away from the base: darker on a light one, lighter on a dark one.
  const bool darkBase = Luminance(base) < 0.18;
  // On a light base the search ends by lightness 0 at the latest: black on a base of luminance
  // 0.18 has (0.18 + 0.05) / 0.05 = 4.6. On a dark base just under 0.18 even the last try, 252,
  // can stay below 4.5, and the text colour is returned.
  for (int lightness = darkBase ? 150 : 120; lightness >= 0 && lightness <= 255;
       lightness += darkBase ? 6 : -6) {
    const QColor colour = QColor::fromHsl(hue, 220, lightness);
    if (ContrastRatio(colour, base) >= kReadable) return colour;
  }
  return palette.color(QPalette::Text);
}

SeverityLooks SeverityLooks::For(const QPalette& palette, const QFont& font) {
  SeverityLooks looks;
  // No call fills the entry for None, so it keeps an invalid colour and an empty description,
  // which stand for an ordinary line.
  const auto look = [&](MessageKind kind, QFont::Weight weight, bool italic, const char* description) {
    SeverityLook& entry = looks.looks_[static_cast<std::size_t>(kind)];
    entry.colour = SeverityColour(kind, palette);
    entry.font = font;
    entry.font.setWeight(weight);
    entry.font.setItalic(italic);
    entry.description = QString::fromLatin1(description);
  };
  look(MessageKind::Error, QFont::Bold, false, "Error");
  look(MessageKind::Fatal, QFont::Black, false, "Fatal error");
  look(MessageKind::Warning, QFont::DemiBold, false, "Warning");
  look(MessageKind::Hint, QFont::Normal, false, "Hint");
  look(MessageKind::Note, QFont::Normal, true, "Note");
  return looks;
}

}  // namespace velmoran::ui
