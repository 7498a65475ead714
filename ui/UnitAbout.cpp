/*
 * Builds a fixed-size About dialog in code, with every control placed by pixel coordinates instead
 * of a layout. A left click released on the link label becomes its clicked signal, which opens the
 * label's text as a URL. The OK button closes the dialog through reject, while Escape is swallowed
 * before QDialog can act on it.
 */
#include "ui/UnitAbout.h"

#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "ui/application.h"
#include "ui/platform.h"

namespace velmoran::ui {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  return label;
}

}  // namespace

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Releasing outside the label cancels the click, as with a button, because the widget that took
  // the press also receives the release.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked();
}

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner) {
  InitResources();
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("About"));
  // CustomizeWindowHint switches off the default decorations, so the title, system menu and close
  // button must each be named.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setFixedSize(301, 126);

  GroupBoxAbout = new QGroupBox(this);
  GroupBoxAbout->setObjectName(QStringLiteral("GroupBoxAbout"));
  GroupBoxAbout->setGeometry(6, 0, 289, 91);

  ImageIcon = MakeLabel(GroupBoxAbout, "ImageIcon", 66, 13, QString());
  ImageIcon->resize(32, 32);
  ImageIcon->setPixmap(QIcon(QStringLiteral(":/icons/velmoran-32.png")).pixmap(32, 32));
  ImageIcon->setAccessibleName(QStringLiteral("Velmoran icon"));

  LabelVelmoran = MakeLabel(GroupBoxAbout, "LabelVelmoran", 108, 13, QStringLiteral("Velmoran"));
  QFont title = WindowFont();
  title.setPixelSize(13);
  title.setBold(true);
  LabelVelmoran->setFont(title);

  LabelURL = new TLinkLabel(QString::fromLatin1(kHomePage), GroupBoxAbout);
  LabelURL->setObjectName(QStringLiteral("LabelURL"));
  LabelURL->move(24, 67);
  QPalette blue = LabelURL->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  LabelURL->setPalette(blue);
  LabelURL->setCursor(Qt::PointingHandCursor);
  connect(LabelURL, &TLinkLabel::clicked, this, Guarded([this] { LabelURLClick(); }));

  LabelVersion =
      MakeLabel(GroupBoxAbout, "LabelVersion", 108, 31, QStringLiteral("Version 1.9.1.1 (Beta)"));
  LabelCopyright =
      MakeLabel(GroupBoxAbout, "LabelCopyright", 57, 49, QString::fromUtf8(kCopyright));
  // No layout sizes these labels, so this must follow the text and font changes or the bold title
  // could be cut off. It also sets the link's clickable area, since the release test uses the
  // label's rectangle.
  for (QLabel* label : {LabelVelmoran, static_cast<QLabel*>(LabelURL), LabelVersion, LabelCopyright})
    label->adjustSize();

  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
  // Centred by hand: (301 - 97) / 2 = 102, so a new window or button width needs a new left edge.
  ButtonOK->setGeometry(102, 96, 97, 25);
  // Neither default nor cancel; Enter presses it only while it has the focus,
  // which it has from the start as the only control that takes focus.
  ButtonOK->setAutoDefault(true);
  ButtonOK->setDefault(false);
  connect(ButtonOK, &QPushButton::clicked, this, Guarded([this] { ButtonOKClick(); }));
  ButtonOK->setFocus(Qt::OtherFocusReason);
}

// The visible text is also the address, so rewording the label changes what is opened.
void TFormAbout::LabelURLClick() { CurrentPlatform().OpenUrl(QUrl(LabelURL->text())); }

// A caller of exec() gets Rejected whether the user presses OK or closes the window.
void TFormAbout::ButtonOKClick() { reject(); }

void TFormAbout::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // QDialog would call reject on Escape; accepting the event here also keeps it from travelling
    // on to a parent widget.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace velmoran::ui
