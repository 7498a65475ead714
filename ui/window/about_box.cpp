/*
 * Builds the About box at fixed pixel positions and connects its two active controls. A click on
 * the link label opens the address it shows through the current platform, and the OK button closes
 * the box. Keys go to QDialog except Escape, which is swallowed.
 */
#include "ui/window/about_box.h"

#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "ui/application.h"
#include "ui/platform.h"
#include "ui/window/pictures.h"

namespace velmoran::ui {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  return label;
}

}  // namespace

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // As with a button, a press that is dragged off the label before the release does not count as a
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked();
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
  InitResources();
  InitBoldWindowFace();
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("About"));
  // CustomizeWindowHint turns off the default title bar buttons, so only those named here are
  // asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  // The controls have no layout, so their coordinates hold only for this size: the group box ends
  // at 6 + 289 = 295, leaving the same 6 pixels on the right as on the left.
  setFixedSize(301, 126);

  auto* groupBoxAbout = new QGroupBox(this);
  groupBoxAbout->setObjectName(QStringLiteral("GroupBoxAbout"));
  groupBoxAbout->setGeometry(6, 0, 289, 91);

  auto* imageIcon = MakeLabel(groupBoxAbout, "ImageIcon", 66, 13, QString());
  imageIcon->resize(32, 32);
  imageIcon->setPixmap(Picture(u":/icons/velmoran-32.png"));
  imageIcon->setAccessibleName(QStringLiteral("Velmoran icon"));

  auto* labelVelmoran =
      MakeLabel(groupBoxAbout, "LabelVelmoran", 108, 13, QStringLiteral("Velmoran"));
  QFont title = WindowFont();
  title.setPixelSize(13);
  title.setBold(true);
  labelVelmoran->setFont(title);

  auto* labelUrl = new LinkLabel(QString::fromLatin1(kHomePage), groupBoxAbout);
  labelUrl->setObjectName(QStringLiteral("LabelURL"));
  labelUrl->move(24, 67);
  QPalette blue = labelUrl->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  labelUrl->setPalette(blue);
  labelUrl->setCursor(Qt::PointingHandCursor);
  // The link opens the home page it shows.
  connect(labelUrl, &LinkLabel::clicked, this,
          Guarded([labelUrl] { CurrentPlatform().OpenUrl(QUrl(labelUrl->text())); }));

  auto* labelVersion =
      MakeLabel(groupBoxAbout, "LabelVersion", 108, 31, QStringLiteral("Version 1.9.1.1 (Beta)"));
  auto* labelCopyright =
      MakeLabel(groupBoxAbout, "LabelCopyright", 57, 49, QString::fromUtf8(kCopyright));
  // Must follow the font and text settings, which decide the sizes. It also bounds the link's
  // clickable area, as the click test uses the label's rectangle. The cast gives the list one
  // element type.
  for (QLabel* label :
       {labelVelmoran, static_cast<QLabel*>(labelUrl), labelVersion, labelCopyright})
    label->adjustSize();

  auto* buttonOk = new QPushButton(QStringLiteral("OK"), this);
  buttonOk->setObjectName(QStringLiteral("ButtonOK"));
  // Centered: (301 - 97) / 2 = 102.
  buttonOk->setGeometry(102, 96, 97, 25);
  // Neither default nor cancel; Enter presses it only while it has the focus,
  // which it has from the start as the only control that takes focus.
  buttonOk->setAutoDefault(true);
  buttonOk->setDefault(false);
  // The dialog's result is therefore Rejected even for OK, so a caller cannot tell the ways of
  // closing apart by it.
  connect(buttonOk, &QPushButton::clicked, this, &QDialog::reject);
  buttonOk->setFocus(Qt::OtherFocusReason);
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepting the key keeps it from going on to the parent widget, and returning here keeps
    // QDialog from closing the box.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace velmoran::ui
