#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"

class QWidget;

namespace velmora {

class LineBuffer;
class Platform;

// Bytes shown to the user: valid UTF-8 as UTF-8, anything else as Windows-1252.
QString Display(std::string_view bytes);
// A whole text (CR LF after every line) for a plain-text view: lines end with "\n".
QString DisplayText(std::string_view text);
// The same for the lines of a buffer, without building its CR LF text first.
QString DisplayText(const LineBuffer& lines);
// The same for text in a known encoding: text that is not UTF-8 is decoded from it, so that a
// Windows-1251 file shows Cyrillic.
QString DisplayText(const LineBuffer& lines, const Encoding& encoding);
QString DisplayText(std::string_view text, const Encoding& encoding);

// The forms' font: 8 pt at 96 dpi, an 11-pixel character height.
QFont FormFont();

// Hints live on the widgets; a widget without one shows its nearest ancestor's.
void SetHint(QWidget* widget, const QString& hint);
QString HintOf(const QWidget* widget);

// Calls a function whenever a widget changes size, so children can follow their parent the way
// the forms' alignment rules say.
void OnResize(QWidget* widget, std::function<void(int width, int height)> layout);

// Watches the mouse entering and leaving widgets of the whole application and keeps the
// platform's current hint equal to the hint under the mouse.
class HintTracker : public QObject {
 public:
  HintTracker(Platform& platform, QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Platform& platform_;
};

// Places a window of the given outer size in the middle of the desktop.
void CentreOnDesktop(QWidget* window, QSize outer);
// A window that is a plain widget tells screen readers it is one (the frame role), as a main
// window does; otherwise they hear an unnamed pane.
void UseWindowRole(QWidget* window);

// Places a window of the given outer size in the middle of another window.
void CentreOver(QWidget* window, QSize outer, const QWidget* owner);

// The controls of the forms, named as the forms name them and placed in their parent's client
// area. Buttons are 75 × 25 and leave Enter to their form; a hint is set when one is given.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    int x, int y);
QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption, QRect place);
// Radio buttons, given top to bottom, as one group as keyboard users know it: only the
// selected button is a tab stop, the arrow keys move the selection round the group, and an
// accelerator selects its button even when other controls share the letter (repeated presses
// still move on to those).
//
// A group with more buttons than rows shows the buttons after its rows as the entries of one
// drop-down list on a row below them, beside an indicator that is checked while one of them
// is selected; the buttons themselves stay hidden, so that a selection is still a button's.
// The arrow keys go on from the last row into the list, entry by entry, and round to the
// first row; the list's own keys (type-ahead, Home and End, its popup) choose among its
// entries; an entry's accelerator selects it in the list. A choice in the list, like a click
// on the indicator for the entry shown, is a click on the entry's button.
class RadioGroupKeys : public QObject {
 public:
  struct List {
    qsizetype rows;  // the buttons with rows of their own, the first ones
    QRadioButton* indicator;
    QComboBox* list;
  };
  explicit RadioGroupKeys(const QList<QRadioButton*>& buttons, std::optional<List> list = {});
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The list's entries as their buttons' captions say now, and the entries' accelerators taken
  // again, so that they come after every accelerator set before this call.
  void RelabelList();

 private:
  void Move(qsizetype from, int step);
  void Select(qsizetype at, Qt::FocusReason reason);
  void ClickListed(int entry);
  void FollowSelection();

  QList<QRadioButton*> buttons_;
  qsizetype rows_;
  QRadioButton* indicator_ = nullptr;
  QComboBox* list_ = nullptr;
  QList<int> letters_;  // the entries' accelerators, as the list holds them
};

// Makes radio buttons one keyboard group (see RadioGroupKeys) that lives as long as they do.
void KeyboardRadioGroup(const QList<QRadioButton*>& buttons);
// A button's caption as a list shows it: without the accelerator's "&".
QString WithoutAccelerator(const QString& caption);
// Repeated presses of a letter that several controls share reach them in the order their
// captions were set; setting them again in the given order makes that the order, whatever
// order a language file or the builder set them in.
void OrderAccelerators(const QList<QAbstractButton*>& buttons);
QGroupBox* Group(QWidget* parent, const char* name, const QString& title);
QWidget* Panel(QWidget* parent, const char* name);
// A label as wide and high as its caption.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, const QString& text, int x, int y);
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, QRect place);

// A read-only plain-text memo as the forms use it: both scroll bars, no drops of its own.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, bool wordWrap, bool readOnly);

}  // namespace velmora
