#include "gui/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QVariant>
#include <QWidget>

#include "core/linebuffer.h"
#include "core/text.h"
#include "gui/platform/platform.h"

namespace velmora {

namespace {

constexpr const char* kWindowRole = "velmoraWindowRole";

QAccessibleInterface* WindowRoleFactory(const QString& /*key*/, QObject* object) {
  if (object == nullptr || !object->isWidgetType() || !object->property(kWindowRole).toBool()) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

constexpr const char* kHintProperty = "velmoraHint";

class ResizeHook : public QObject {
 public:
  ResizeHook(QWidget* widget, std::function<void(int, int)> layout)
      : QObject(widget), layout_(std::move(layout)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* resize = static_cast<QResizeEvent*>(event);
      layout_(resize->size().width(), resize->size().height());
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(int, int)> layout_;
};

class RadioGroupKeys : public QObject {
 public:
  explicit RadioGroupKeys(const QList<QRadioButton*>& buttons)
      : QObject(buttons.front()->parent()), buttons_(buttons) {
    for (QRadioButton* b : buttons_) {
      b->installEventFilter(this);
      connect(b, &QRadioButton::toggled, this, [this](bool on) {
        if (on) FollowSelection();
      });
    }
    FollowSelection();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = static_cast<QRadioButton*>(watched);
    if (event->type() == QEvent::Shortcut) {
      // Qt only moves the focus to a control whose letter is shared; a radio button is
      // chosen by its letter, so it is selected as well.
      button->setFocus(Qt::ShortcutFocusReason);
      button->setChecked(true);
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    int step = 0;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (step == 0) return false;
    Move(button, step);
    return true;
  }

 private:
  // Round the group from the focused button, past disabled ones, as the desktop's own
  // radio groups do.
  void Move(QRadioButton* from, int step) {
    const qsizetype n = buttons_.size();
    qsizetype at = buttons_.indexOf(from);
    for (qsizetype tried = 1; tried < n; ++tried) {
      QRadioButton* next = buttons_[((at + step * tried) % n + n) % n];
      if (!next->isEnabled()) continue;
      next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
      next->setChecked(true);
      return;
    }
  }

  // Tab reaches the group at its selected button, however the selection was made.
  void FollowSelection() {
    for (QRadioButton* b : buttons_) {
      b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }

  QList<QRadioButton*> buttons_;
};

// A control as the forms name it: the caption (if any) comes before the parent.
template <typename W, typename... Caption>
W* Named(QWidget* parent, const char* name, const Caption&... caption) {
  auto* w = new W(caption..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

QString Display(std::string_view bytes) {
  const std::string utf8 = ToUtf8ForDisplay(bytes);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString DisplayText(std::string_view text) {
  // One pass: replacing in the decoded text would move its tail once per batch of matches.
  std::string joined;
  joined.reserve(text.size());
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string_view::npos; from = at + 2) {
    joined.append(text.substr(from, at - from));
    joined.push_back('\n');
  }
  joined.append(text.substr(from));
  return Display(joined);
}

QString DisplayText(const LineBuffer& lines) {
  std::string joined;
  joined.reserve(lines.TextSize());
  for (size_t i = 0; i < lines.Count(); ++i) {
    joined.append(lines.Get(i));
    joined.push_back('\n');
  }
  return Display(joined);
}

QString DisplayText(const LineBuffer& lines, const Encoding& encoding) {
  if (encoding.IsUtf8()) return DisplayText(lines);
  std::string joined;
  joined.reserve(lines.TextSize());
  for (size_t i = 0; i < lines.Count(); ++i) {
    joined.append(lines.Get(i));
    joined.push_back('\n');
  }
  const std::string utf8 = TextRecoder(encoding.name, "UTF-8").Convert(joined);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString DisplayText(std::string_view text, const Encoding& encoding) {
  if (encoding.IsUtf8()) return DisplayText(text);
  const std::string utf8 = TextRecoder(encoding.name, "UTF-8").Convert(text);
  return DisplayText(utf8);
}

QFont FormFont() {
  // The layout was drawn for a narrow 8 pt face; DejaVu Sans Condensed is Debian's closest, the
  // default sans face stands in where it is missing.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), font.defaultFamily()});
  font.setPixelSize(11);
  return font;
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
}

QString HintOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QString hint = w->property(kHintProperty).toString();
    if (!hint.isEmpty()) return hint;
    if (w->isWindow()) break;
  }
  return {};
}

void OnResize(QWidget* widget, std::function<void(int, int)> layout) {
  new ResizeHook(widget, std::move(layout));
}

HintTracker::HintTracker(Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform) {}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Enter) {
    platform_.SetHint(HintOf(widget).toStdString());
  } else if (event->type() == QEvent::Leave) {
    // Leaving a child means being over its parent again, unless a sibling's Enter follows.
    const QWidget* under = widget->isWindow() ? nullptr : widget->parentWidget();
    platform_.SetHint(under ? HintOf(under).toStdString() : std::string());
  }
  return false;
}

void CentreOnDesktop(QWidget* window, QSize outer) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    window->move(desk.center() - QPoint(outer.width() / 2, outer.height() / 2));
  }
}

void CentreOver(QWidget* window, QSize outer, const QWidget* owner) {
  const QRect frame = owner->frameGeometry();
  window->move(frame.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    int x, int y) {
  auto* b = Named<QPushButton>(parent, name, caption);
  b->setGeometry(x, y, 75, 25);
  b->setAutoDefault(false);
  if (!hint.isEmpty()) SetHint(b, hint);
  return b;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption, QRect place) {
  auto* r = Named<QRadioButton>(parent, name, caption);
  r->setGeometry(place);
  return r;
}

void KeyboardRadioGroup(const QList<QRadioButton*>& buttons) {
  if (!buttons.isEmpty()) new RadioGroupKeys(buttons);
}

void OrderAccelerators(const QList<QAbstractButton*>& buttons) {
  for (QAbstractButton* b : buttons) {
    const QString caption = b->text();
    b->setText(QString());
    b->setText(caption);
  }
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& title) {
  return Named<QGroupBox>(parent, name, title);
}

QWidget* Panel(QWidget* parent, const char* name) {
  return Named<QWidget>(parent, name);
}

QLabel* AutoSizeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = Named<QLabel>(parent, name, text);
  label->setTextFormat(Qt::PlainText);
  label->move(x, y);
  label->adjustSize();
  return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* edit = Named<QLineEdit>(parent, name, text);
  edit->setGeometry(place);
  return edit;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, bool wordWrap, bool readOnly) {
  auto* memo = Named<QPlainTextEdit>(parent, name);
  memo->setReadOnly(readOnly);
  memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setAcceptDrops(false);
  memo->viewport()->setAcceptDrops(false);
  memo->setUndoRedoEnabled(!readOnly);
  return memo;
}

void UseWindowRole(QWidget* window) {
  static const bool installed = (QAccessible::installFactory(WindowRoleFactory), true);
  (void)installed;
  window->setProperty(kWindowRole, true);
}

}  // namespace velmora
