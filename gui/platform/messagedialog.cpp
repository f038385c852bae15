#include "gui/platform/messagedialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QStyle::StandardPixmap StandardIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error:
      return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Warning:
      return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Information:
      return QStyle::SP_MessageBoxInformation;
    case MessageIcon::Question:
      return QStyle::SP_MessageBoxQuestion;
  }
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

MessageDialog::MessageDialog(const QString& text, const QString& caption, MessageIcon icon,
                             MessageButtons buttons, QWidget* parent, const QString& repairCaption)
    : QDialog(parent), buttons_(buttons) {
  setObjectName(QStringLiteral("MessageDialog"));
  setWindowTitle(caption);

  iconLabel = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  iconLabel->setPixmap(style()->standardIcon(StandardIcon(icon), nullptr, this).pixmap(iconSize));
  iconLabel->setAlignment(Qt::AlignTop);

  // A text view rather than a label: it wraps inside an endless word (a path) and scrolls.
  // Plain text, so that "<BODY>" in a message is never taken for markup.
  textView = new QTextEdit(this);
  textView->setObjectName(QStringLiteral("text"));
  textView->setReadOnly(true);
  textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textView->setFrameShape(QFrame::NoFrame);
  textView->setFocusPolicy(Qt::ClickFocus);
  textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView->viewport()->setAutoFillBackground(false);
  textView->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  textView->setAcceptRichText(false);
  textView->setPlainText(text);

  buttonBox = new QDialogButtonBox(this);
  QPushButton* first = nullptr;
  if (buttons == MessageButtons::YesNo) {
    first = buttonBox->addButton(QDialogButtonBox::Yes);
    buttonBox->addButton(QDialogButtonBox::No);
  } else {
    first = buttonBox->addButton(QDialogButtonBox::Ok);
  }
  if (buttons == MessageButtons::OkRepair) {
    QPushButton* repair = buttonBox->addButton(repairCaption, QDialogButtonBox::ActionRole);
    repair->setObjectName(QStringLiteral("repairButton"));
    repair->setAutoDefault(false);
    connect(repair, &QPushButton::clicked, this, [this] { done(kRepairResult); });
  }
  first->setDefault(true);
  first->setFocus();
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(iconLabel, 0, 0);
  grid->addWidget(textView, 0, 1);
  grid->addWidget(buttonBox, 1, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  FitToScreen();
}

MessageAnswer MessageDialog::Answer() const {
  if (buttons_ == MessageButtons::Ok) return MessageAnswer::Ok;
  if (buttons_ == MessageButtons::OkRepair) {
    return result() == kRepairResult ? MessageAnswer::Repair : MessageAnswer::Ok;
  }
  return result() == QDialog::Accepted ? MessageAnswer::Yes : MessageAnswer::No;
}

void MessageDialog::showEvent(QShowEvent* event) {
  // The screen is known for sure only now.
  FitToScreen();
  QDialog::showEvent(event);
}

void MessageDialog::FitToScreen() {
  QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                               : QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(800, 600);
  // Room for the title bar, the icon, the buttons and the dialog's margins.
  const int maxWidth = std::max(200, std::min(room.width() - 160, 640));
  const int maxHeight = std::max(60, room.height() - 200);

  QTextDocument* doc = textView->document();
  doc->setTextWidth(-1);
  const int margins = int(std::ceil(2 * doc->documentMargin()));
  const int width = std::min(int(std::ceil(doc->idealWidth())) + margins + 1, maxWidth);
  doc->setTextWidth(width);
  const int height = int(std::ceil(doc->size().height()));
  const bool scrolls = height > maxHeight;
  textView->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int bar = scrolls ? textView->verticalScrollBar()->sizeHint().width() : 0;
  textView->setFixedSize(width + bar, scrolls ? maxHeight : height);
}

}  // namespace velmora
