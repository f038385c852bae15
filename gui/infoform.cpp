/*
 * Builds the about box with fixed pixel geometry, and a link-like label whose mouse handling
 * recolours it and passes its caption to the platform's desktop opener. TLinkLabel's press turns
 * it red and its release turns it navy again; only a left release inside the label's rectangle
 * counts as a click. TInfoform lays out its children at fixed positions, forces a white background
 * with black text, and hides itself on OK.
 */
#include "gui/infoform.h"

#include <QMouseEvent>
#include <QPainter>

#include "gui/icons.h"
#include "gui/platform/platform.h"
#include "gui/widgets.h"

namespace velmora {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// A separator: the sunken line along the bottom edge.
class Bevel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Two one-pixel lines in the bottom rows, grey over white, read as a sunken groove.
    const int y = height() - 2;
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(Qt::white);
    p.drawLine(0, y + 1, width() - 1, y + 1);
  }
};

}  // namespace

TLinkLabel::TLinkLabel(const QString& caption, Platform& platform, QWidget* parent)
    : QLabel(caption, parent), platform_(platform) {
  setCursor(Qt::PointingHandCursor);
  // Plain text, so a caption is shown as written and never parsed as markup.
  setTextFormat(Qt::PlainText);
  QFont f = FormFont();
  f.setUnderline(true);
  setFont(f);
  SetColour(kNavy);
}

void TLinkLabel::SetColour(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

void TLinkLabel::LabelMouseDown() {
  SetColour(kRed);
}
void TLinkLabel::LabelMouseUp() {
  SetColour(kNavy);
}
void TLinkLabel::LabelClick() {
  // The caption itself is what is opened, so the shown text must be the full link.
  platform_.OpenWithDesktop(text().toStdString());
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
  LabelMouseDown();
  // Accepting the press makes this label receive the matching release.
  event->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The release always restores navy first, even when the pointer left the label and no click
  // follows.
  LabelMouseUp();
  event->accept();
  // A click is a left press and release on the label itself.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    LabelClick();
  }
}

TInfoform::TInfoform(Platform& platform) {
  setObjectName(QStringLiteral("Infoform"));
  setWindowTitle(QStringLiteral("Info"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FormFont());
  setFixedSize(283, 169);
  // The size passed adds an allowance for the window frame around the fixed client size.
  CentreOnDesktop(this, QSize(283 + 8, 169 + 27));
  setAutoFillBackground(true);
  // The box is white whatever the desktop's theme, so its text is set too: a dark theme's
  // light text would vanish on it. The labels take both from here.
  QPalette pal = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Window, Qt::white);
    pal.setColor(group, QPalette::WindowText, Qt::black);
    pal.setColor(group, QPalette::Text, Qt::black);
    pal.setColor(group, QPalette::Base, Qt::white);
  }
  setPalette(pal);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(4, 4, 33, 33);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(ProgramIconPixmap(32));

  Label1 = new QLabel(QStringLiteral("Velmora v1.2"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(36, 8, 245, 25);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // A pixel size rather than a point size keeps the title inside its 25-pixel-high label at any
  // screen resolution.
  QFont titleFont(QStringLiteral("Tahoma"));
  titleFont.setPixelSize(21);
  Label1->setFont(titleFont);

  Bevel1 = new Bevel(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(4, 40, 277, 5);

  Label6 = new QLabel(this);
  Label6->setObjectName(QStringLiteral("Label6"));
  Label6->setGeometry(4, 56, 277, 13);
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  Label3 = AutoSizeLabel(this, "Label3", QStringLiteral("The Velmora developers"), 4, 56);

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(4, 80, 32, 24);
  Image2->setPixmap(FlagPixmap(QSize(32, 24)));

  Label4 = new TLinkLabel(QStringLiteral("mailto:velmora@example.org"), platform, this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->move(84, 76);
  // adjustSize fits the label to its caption, so the clickable area ends with the text.
  Label4->adjustSize();

  Label9 = new TLinkLabel(QStringLiteral("https://velmora.example.org"), platform, this);
  Label9->setObjectName(QStringLiteral("Label9"));
  Label9->move(84, 92);
  Label9->adjustSize();

  Label2 = AutoSizeLabel(this, "Label2", QStringLiteral("Freeware. Weitergabe erlaubt."), 4, 140);

  OK = new QPushButton(QStringLiteral("OK"), this);
  OK->setObjectName(QStringLiteral("OK"));
  OK->setGeometry(208, 136, 67, 25);
  // Default, so Enter presses OK and hides the box.
  OK->setDefault(true);
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
}

// Escape rejects the dialog, which hides it like OK does.
void TInfoform::OKClick() {
  hide();
}

}  // namespace velmora
