/*
 * Builds the forms' controls and the behaviour they share. Bytes become QStrings through Display,
 * which the DisplayText overloads feed after joining lines with LF or recoding from a named
 * encoding. Hints are a widget property looked up through the parent chain, and HintTracker passes
 * the one under the mouse to the Platform on Enter and Leave. RadioGroupKeys filters the events of
 * a group's buttons and optional drop-down list, and FollowSelection keeps the selection, focus
 * policies and list entry in step. The helpers give each new object a widget as its Qt parent, so
 * it is deleted with that widget.
 */
#include "gui/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "core/linebuffer.h"
#include "core/text.h"
#include "gui/platform/platform.h"

namespace velmora {

namespace {

// Marks a widget that WindowRoleFactory reports with the Window role.
constexpr const char* kWindowRole = "velmoraWindowRole";

// Returns nullptr for every object without the property, so Qt uses another interface for it; a
// marked widget gets a generic widget interface with the Window role.
QAccessibleInterface* WindowRoleFactory(const QString& /*key*/, QObject* object) {
  if (object == nullptr || !object->isWidgetType() || !object->property(kWindowRole).toBool()) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

constexpr const char* kHintProperty = "velmoraHint";

// Parented to the watched widget, so the hook and its callback are deleted with it; it never
// consumes the event, so the widget still handles its own Resize.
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

// A control as the forms name it: the caption (if any) comes before the parent.
template <typename W, typename... Caption>
W* Named(QWidget* parent, const char* name, const Caption&... caption) {
  // The caption arguments come before the parent, as in QPushButton(text, parent); with no caption
  // this is W(parent).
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
  // Each CR LF becomes one LF, and a lone CR or LF is copied unchanged: "a\r\nb\n" becomes
  // "a\nb\n".
  for (size_t at; (at = text.find("\r\n", from)) != std::string_view::npos; from = at + 2) {
    joined.append(text.substr(from, at - from));
    joined.push_back('\n');
  }
  // The tail after the last CR LF, or the whole text when there is none.
  joined.append(text.substr(from));
  return Display(joined);
}

QString DisplayText(const LineBuffer& lines) {
  std::string joined;
  joined.reserve(lines.TextSize());
  // Every line, the last included, gets an LF, so three lines give three LFs.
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
  // The joined text is recoded in one call, not line by line.
  const std::string utf8 = TextRecoder(encoding.name, "UTF-8").Convert(joined);
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString DisplayText(std::string_view text, const Encoding& encoding) {
  if (encoding.IsUtf8()) return DisplayText(text);
  // CR LF is joined after recoding, so the search for "\r\n" runs on the UTF-8 bytes.
  const std::string utf8 = TextRecoder(encoding.name, "UTF-8").Convert(text);
  return DisplayText(utf8);
}

QFont FormFont() {
  // The layout was drawn for a narrow 8 pt face; DejaVu Sans Condensed is Debian's closest, the
  // default sans face stands in where it is missing.
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), font.defaultFamily()});
  // 8 pt at 96 dpi is 8 × 96 / 72 ≈ 10.7 pixels, rounded to 11; a pixel size does not grow with
  // the screen's dpi.
  font.setPixelSize(11);
  return font;
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
}

QString HintOf(const QWidget* widget) {
  // The walk stops at the window, so a dialog never shows a hint of the window it opened over; if
  // nothing up to the window has a hint, the result is empty.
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
  // Returning false throughout: the tracker only watches, and every widget still gets its events.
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
  // Without a primary screen the window stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->availableGeometry();
    // With the desktop at 0,0 sized 1920 × 1040 and outer 400 × 300, the centre is (959, 519) and
    // the window moves to (759, 369).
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

// The group object is parented to the first button's parent, so buttons must not be empty; rows is
// clamped, so 5 buttons with rows 7 give rows_ 5 and no list.
RadioGroupKeys::RadioGroupKeys(const QList<QRadioButton*>& buttons, std::optional<List> list)
    : QObject(buttons.front()->parent()),
      buttons_(buttons),
      rows_(list ? std::min(list->rows, buttons.size()) : buttons.size()) {
  for (QRadioButton* b : buttons_) {
    b->installEventFilter(this);
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) FollowSelection();
    });
  }
  // Only when buttons follow the rows are indicator_ and list_ set; otherwise they stay null.
  if (list && rows_ < buttons_.size()) {
    indicator_ = list->indicator;
    list_ = list->list;
    // Hidden buttons stay in the group and still hold the checked state.
    for (qsizetype i = rows_; i < buttons_.size(); ++i) buttons_[i]->hide();
    // The indicator shows the state and takes clicks; the keys are the list's.
    indicator_->setAutoExclusive(false);
    indicator_->setFocusPolicy(Qt::NoFocus);
    list_->installEventFilter(this);
    RelabelList();
    list_->setCurrentIndex(0);
    connect(list_, &QComboBox::activated, this, [this](int entry) { ClickListed(entry); });
    connect(indicator_, &QRadioButton::clicked, this, [this] {
      list_->setFocus(Qt::MouseFocusReason);
      ClickListed(list_->currentIndex());
    });
  }
  // Sets the initial focus policies before any toggle has fired.
  FollowSelection();
}

bool RadioGroupKeys::eventFilter(QObject* watched, QEvent* event) {
  const bool onList = list_ != nullptr && watched == list_;
  if (event->type() == QEvent::Shortcut) {
    // Qt only moves the focus to a control whose letter is shared; a radio button is chosen by
    // its letter, so it is selected as well.
    if (!onList) {
      // Consuming the event keeps Qt from only moving the focus.
      Select(buttons_.indexOf(static_cast<QRadioButton*>(watched)), Qt::ShortcutFocusReason);
      return true;
    }
    const qsizetype entry = letters_.indexOf(static_cast<QShortcutEvent*>(event)->shortcutId());
    // A shortcut the list did not grab for an entry is left to Qt.
    if (entry < 0) return false;
    Select(rows_ + entry, Qt::ShortcutFocusReason);
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Any modifier but the keypad's passes the key on, so Shift+arrow reaches the control.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
  if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
  if (step == 0) return false;
  // On the list, the position is rows_ plus the shown entry, so arrows move entry by entry.
  Move(onList ? rows_ + list_->currentIndex()
              : buttons_.indexOf(static_cast<QRadioButton*>(watched)),
       step);
  return true;
}

void RadioGroupKeys::RelabelList() {
  if (list_ == nullptr) return;
  // Earlier grabs are released, so the new ones are registered after every other accelerator.
  for (int id : letters_) list_->releaseShortcut(id);
  letters_.clear();
  for (qsizetype i = rows_; i < buttons_.size(); ++i) {
    const QString caption = buttons_[i]->text();
    const int entry = static_cast<int>(i - rows_);
    // Existing entries are relabelled in place; missing ones are appended.
    if (entry < list_->count()) {
      list_->setItemText(entry, WithoutAccelerator(caption));
    } else {
      list_->addItem(WithoutAccelerator(caption));
    }
    // 0, which is no shortcut's id, for a caption without a letter.
    letters_.append(list_->grabShortcut(QKeySequence::mnemonic(caption)));
  }
  indicator_->setAccessibleName(list_->currentText());
}

// Round the group from the button at `from`, past disabled ones, as the desktop's own radio
// groups do.
void RadioGroupKeys::Move(qsizetype from, int step) {
  const qsizetype n = buttons_.size();
  // At most n − 1 tries: if every other button is disabled, nothing moves.
  for (qsizetype tried = 1; tried < n; ++tried) {
    // With n = 5, from 0 and step −1: (−1 % 5 + 5) % 5 = 4, the last button; hidden list buttons
    // stay enabled, so the arrows reach the entries.
    const qsizetype at = ((from + step * tried) % n + n) % n;
    if (!buttons_[at]->isEnabled()) continue;
    Select(at, step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return;
  }
}

void RadioGroupKeys::Select(qsizetype at, Qt::FocusReason reason) {
  // indexOf gives −1 for an object not in the group.
  if (at < 0) return;
  if (at < rows_) {
    buttons_[at]->setFocus(reason);
    buttons_[at]->setChecked(true);
    return;
  }
  list_->setCurrentIndex(static_cast<int>(at - rows_));
  list_->setFocus(reason);
  // FollowSelection runs explicitly because checking a button already checked emits no toggled.
  buttons_[at]->setChecked(true);
  FollowSelection();
}

void RadioGroupKeys::ClickListed(int entry) {
  // currentIndex is −1 on an empty list.
  if (entry < 0 || rows_ + entry >= buttons_.size()) return;
  buttons_[rows_ + entry]->click();
  // A click on the entry already selected changes no button, but the indicator took it.
  FollowSelection();
}

// Tab reaches the group at its selected button, however the selection was made; the list is
// the selected button where one of its entries is.
void RadioGroupKeys::FollowSelection() {
  for (qsizetype i = 0; i < rows_; ++i) {
    // Only the checked row button is a tab stop; the others still take focus on a click.
    buttons_[i]->setFocusPolicy(buttons_[i]->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  }
  if (list_ == nullptr) return;
  qsizetype listed = -1;
  for (qsizetype i = rows_; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked()) listed = i - rows_;
  }
  // With no entry's button checked, the list keeps the entry it shows.
  if (listed >= 0) list_->setCurrentIndex(static_cast<int>(listed));
  indicator_->setChecked(listed >= 0);
  indicator_->setAccessibleName(list_->currentText());
  list_->setFocusPolicy(listed >= 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void KeyboardRadioGroup(const QList<QRadioButton*>& buttons) {
  // The constructor reads buttons.front(), so an empty list makes no group.
  if (!buttons.isEmpty()) new RadioGroupKeys(buttons);
}

QString WithoutAccelerator(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // "&&" is a shown "&".
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    shown.append(caption[i]);
  }
  return shown;
}

void OrderAccelerators(const QList<QAbstractButton*>& buttons) {
  for (QAbstractButton* b : buttons) {
    const QString caption = b->text();
    // setText with an unchanged text does nothing, so clearing first makes the button register its
    // accelerator again.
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
  // Plain text, so "<" shows as written; adjustSize runs after the format is set so the size fits
  // the text.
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
  // Drops arrive on the viewport, so it refuses them as well.
  memo->viewport()->setAcceptDrops(false);
  // A read-only memo keeps no undo history.
  memo->setUndoRedoEnabled(!readOnly);
  return memo;
}

void UseWindowRole(QWidget* window) {
  // The static initialiser installs the factory once per process, however many windows call this.
  static const bool installed = (QAccessible::installFactory(WindowRoleFactory), true);
  (void)installed;
  window->setProperty(kWindowRole, true);
}

}  // namespace velmora
