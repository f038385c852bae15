#include "gui/platform/messagedialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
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

// What a screen reader is told about a box: an alert, named by its title, its text as the
// description, as the desktop's own message box is announced.
class AlertAccessible : public QAccessibleWidget {
 public:
  explicit AlertAccessible(MessageDialog* box)
      : QAccessibleWidget(box, QAccessible::AlertMessage), box_(box) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description || t == QAccessible::Value) {
      return box_->textView->toPlainText();
    }
    return QAccessibleWidget::text(t);
  }

 private:
  MessageDialog* box_;
};

QAccessibleInterface* AlertFactory(const QString&, QObject* object) {
  if (auto* box = dynamic_cast<MessageDialog*>(object)) return new AlertAccessible(box);
  return nullptr;
}

}  // namespace

MessageDialog::MessageDialog(const QString& text, const QString& caption, MessageIcon icon,
                             MessageButtons buttons, QWidget* parent, const QString& repairCaption)
    : QDialog(parent), buttons_(buttons) {
  static const bool accessible = (QAccessible::installFactory(AlertFactory), true);
  (void)accessible;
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
  if (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoDefaultNo) {
    first = buttonBox->addButton(QDialogButtonBox::Yes);
    QPushButton* no = buttonBox->addButton(QDialogButtonBox::No);
    // A question whose Yes destroys something the user may still need waits for a deliberate
    // Yes: Enter answers No.
    if (buttons == MessageButtons::YesNoDefaultNo) {
      first->setAutoDefault(false);
      first = no;
    }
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
  // The desktop's message box announces itself to screen readers, which sound the alert.
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
  QApplication::beep();
  QDialog::showEvent(event);
}

void MessageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && !textView->textCursor().hasSelection()) {
    // The whole box as text, laid out as the desktop's message box copies itself, so that a
    // user can paste a message into a report.
    const QString rule = QStringLiteral("---------------------------\n");
    QString copy = rule + windowTitle() + QLatin1Char('\n') + rule + textView->toPlainText() +
                   QLatin1Char('\n') + rule;
    for (const QAbstractButton* button : buttonBox->buttons()) {
      copy += button->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    }
    copy += QLatin1Char('\n') + rule;
    QGuiApplication::clipboard()->setText(copy);
    return;
  }
  // A button's underlined letter answers without Alt too, as in the desktop's message box.
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
  if (held == Qt::NoModifier && event->key() != 0) {
    for (QAbstractButton* button : buttonBox->buttons()) {
      const QKeySequence letter = QKeySequence::mnemonic(button->text());
      if (!letter.isEmpty() && int(letter[0].key()) == event->key()) {
        button->animateClick();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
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
