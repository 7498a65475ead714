#pragma once
// The About box: icon, name, version, copyright line and the home page link.
#include <QDialog>
#include <QLabel>

namespace velmoran::ui {

inline constexpr char kHomePage[] = "https://velmoran.example.org/";
inline constexpr char kCopyright[] = "Copyright \u00a9 2026 The Velmoran developers";

// A label that reports clicks, for the web link.
class LinkLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Its controls are reached by their objectNames (findChild).
class AboutBox final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* owner);

 private:
  // Escape does nothing: the box has no cancel button.
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velmoran::ui
