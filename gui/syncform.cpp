#include "gui/syncform.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <array>
#include <tuple>

#include "gui/languageapply.h"
#include "gui/platform/platform.h"
#include "gui/widgets.h"

namespace velmora {

namespace {

// Entries are read one byte per character: the six-character rule of hhmmss mode counts what
// the user sees, and a character beyond Latin-1 becomes "?", which no number rule takes.
std::string EntryText(const QLineEdit* edit) {
  return edit->text().toLatin1().toStdString();
}

// One group of the two: how its times are written, and the first and second time, named as
// given in `names` (group, hhmmss, seconds, first label, first edit, second label, second edit).
// The group's title and the labels' captions come from the language table afterwards.
std::tuple<QGroupBox*, QRadioButton*, QRadioButton*, QLabel*, QLineEdit*, QLabel*, QLineEdit*>
TimeGroup(QWidget* parent, const std::array<const char*, 7>& names, int x) {
  QGroupBox* g = Group(parent, names[0], QString());
  g->setGeometry(x, 8, 137, 117);
  QRadioButton* hms = Radio(g, names[1], QStringLiteral("hhmmss"), {8, 16, 69, 17});
  QRadioButton* sec = Radio(g, names[2], QStringLiteral("Sekunden"), {8, 32, 77, 17});
  sec->setChecked(true);
  // The main window's rule for a radio group holds here too.
  KeyboardRadioGroup({hms, sec});
  return {g,
          hms,
          sec,
          AutoSizeLabel(g, names[3], QString(), 8, 60),
          Edit(g, names[4], QStringLiteral("0"), {68, 56, 61, 21}),
          AutoSizeLabel(g, names[5], QString(), 8, 88),
          Edit(g, names[6], QStringLiteral("0"), {68, 84, 61, 21})};
}

}  // namespace

Tsync::Tsync(Platform& platform, const ConversionSettings& settings)
    : platform_(platform), settings_(settings) {
  setObjectName(QStringLiteral("sync"));
  setWindowTitle(QStringLiteral("Sync it!"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(FormFont());
  setFixedSize(kClientWidth, kClientHeight);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(4, 4, 297, 185);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  std::tie(gb1, inhms, insec, Label1, int1, Label2, int2) =
      TimeGroup(Panel1, {"gb1", "inhms", "insec", "Label1", "int1", "Label2", "int2"}, 8);
  std::tie(gb2, ohms, osec, Label4, ot1, Label5, ot2) =
      TimeGroup(Panel1, {"gb2", "ohms", "osec", "Label4", "ot1", "Label5", "ot2"}, 152);

  Label7 = AutoSizeLabel(Panel1, "Label7", QString(), 12, 136);
  infps = AutoSizeLabel(Panel1, "infps", QStringLiteral("0 fps"), 92, 136);
  Label8 = AutoSizeLabel(Panel1, "Label8", QString(), 156, 136);
  ofps = AutoSizeLabel(Panel1, "ofps", QStringLiteral("0 fps"), 228, 136);
  Label9 = AutoSizeLabel(Panel1, "Label9", QString(), 12, 156);
  oset = AutoSizeLabel(Panel1, "oset", QStringLiteral("0 s"), 48, 156);
  Label10 = AutoSizeLabel(Panel1, "Label10", QString(), 156, 156);
  fkt = AutoSizeLabel(Panel1, "fkt", QStringLiteral("1"), 192, 156);

  berbtn = Button(this, "berbtn", QString(), QString(), 4, 196);
  okbtn = Button(this, "okbtn", QString(), QString(), 144, 196);
  clbtn = Button(this, "clbtn", QString(), QString(), 224, 196);
  // A focused button takes Enter itself; anywhere else Enter means OK. Escape rejects.
  for (QPushButton* b : {berbtn, okbtn, clbtn}) b->setAutoDefault(true);
  ApplyDefaultTexts(this, LanguageWindow::Sync);
  okbtn->setDefault(true);
  FitTexts();

  const QList<QWidget*> chain = {inhms, insec, int1,   int2,  ohms, osec,
                                 ot1,   ot2,   berbtn, okbtn, clbtn};
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
  int1->setFocus();

  connect(berbtn, &QPushButton::clicked, this, [this] { berbtnClick(); });
  connect(okbtn, &QPushButton::clicked, this, [this] {
    // OK is the result before the calculation runs, so a failed calculation still closes
    // the dialog with OK.
    setResult(QDialog::Accepted);
    okbtnClick();
    done(QDialog::Accepted);
  });
  connect(clbtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsync::showEvent(QShowEvent* event) {
  // A language file may have changed the captions since the last showing.
  FitTexts();
  QDialog::showEvent(event);
}

void Tsync::FitTexts() {
  // Clear room between a caption and the control or value it names.
  constexpr int kGap = 6;
  auto width = [](QWidget* w) { return w->sizeHint().width(); };

  // The entries: as wide as the longest hhmmss time with milliseconds, right of their labels.
  QStyleOptionFrame frame;
  frame.initFrom(int1);
  const int frameWidth = int1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, int1);
  // The line edit's own margin (2 each side) and its cursor.
  const int editWidth = std::max(
      61, int1->fontMetrics().horizontalAdvance(QStringLiteral("000000.000")) + 2 * frameWidth + 5);
  const int labelWidth = std::max({width(Label1), width(Label2), width(Label4), width(Label5)});
  const int editX = std::max(68, 8 + labelWidth + kGap);
  const int radioWidth = std::max({width(inhms), width(insec), width(ohms), width(osec)});
  const int titleWidth = std::max(gb1->fontMetrics().horizontalAdvance(gb1->title()),
                                  gb2->fontMetrics().horizontalAdvance(gb2->title())) +
                         24;
  const int groupWidth = std::max({137, editX + editWidth + 8, 8 + radioWidth + 8, titleWidth});
  for (QRadioButton* r : {inhms, ohms}) r->resize(std::max(69, width(r)), 17);
  for (QRadioButton* r : {insec, osec}) r->resize(std::max(77, width(r)), 17);
  for (QLineEdit* e : {int1, ot1}) e->setGeometry(editX, 56, editWidth, 21);
  for (QLineEdit* e : {int2, ot2}) e->setGeometry(editX, 84, editWidth, 21);
  gb1->setGeometry(8, 8, groupWidth, 117);
  const int secondX = 8 + groupWidth + 7;
  gb2->setGeometry(secondX, 8, groupWidth, 117);

  // The results: each value right of its caption, the second column under the target group
  // and right of the widest first-column value: room for a usual one, and for what a
  // calculation showed ("25000.000 fps").
  const int valueWidth = std::max({fontMetrics().horizontalAdvance(QStringLiteral("000.000 fps")),
                                   width(infps), width(oset), width(ofps), width(fkt)});
  auto valueX = [&](QLabel* caption, int at) {
    return std::max(at, caption->x() + width(caption) + kGap);
  };
  Label7->move(12, 136);
  Label9->move(12, 156);
  infps->move(valueX(Label7, 92), 136);
  oset->move(valueX(Label9, 48), 156);
  const int column =
      std::max({secondX + 4, infps->x() + valueWidth + kGap, oset->x() + valueWidth + kGap});
  Label8->move(column, 136);
  Label10->move(column, 156);
  ofps->move(valueX(Label8, column + 72), 136);
  fkt->move(valueX(Label10, column + 36), 156);

  const int panelWidth =
      std::max(secondX + groupWidth + 8, std::max(ofps->x(), fkt->x()) + valueWidth + kGap);
  Panel1->setGeometry(4, 4, panelWidth, 185);
  const int clientWidth = panelWidth + 8;
  berbtn->move(4, 196);
  okbtn->move(clientWidth - 161, 196);
  clbtn->move(clientWidth - 81, 196);
  for (QPushButton* b : {berbtn, okbtn, clbtn}) {
    const QString caption = QString(b->text()).remove(QLatin1Char('&'));
    b->resize(std::max(75, b->fontMetrics().horizontalAdvance(caption) + 12), 25);
  }
  setFixedSize(clientWidth, kClientHeight);

  // A screen reader names an entry by its group and its label ("Quelle, erste Zeit"), in the
  // language the captions are in.
  auto named = [](QGroupBox* group, QLabel* label, QLineEdit* entry) {
    QString caption = label->text().trimmed();
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    if (!caption.isEmpty()) caption = caption.left(1).toLower() + caption.mid(1);
    const QString title = group->title().trimmed();
    entry->setAccessibleName(title.isEmpty() ? caption : title + QStringLiteral(", ") + caption);
  };
  named(gb1, Label1, int1);
  named(gb1, Label2, int2);
  named(gb2, Label4, ot1);
  named(gb2, Label5, ot2);
}

void Tsync::berbtnClick() {
  Calculate();
}

void Tsync::okbtnClick() {
  Calculate();
}

void Tsync::Calculate() {
  platform_.Guarded([this] {
    if (!CalculateSync(Entries(), settings_.inputFormat, settings_.outputFormat, results)) return;
    const auto texts = SyncLabelTexts(results);
    QLabel* labels[] = {infps, ofps, oset, fkt};
    for (size_t i = 0; i < texts.size(); ++i) {
      labels[i]->setText(QString::fromStdString(texts[i]));
      labels[i]->adjustSize();
    }
    // A long result would run under the next column's caption.
    FitTexts();
  });
}

SyncEntries Tsync::Entries() const {
  auto mode = [](const QRadioButton* hms) {
    return hms->isChecked() ? TimeEntryMode::Hhmmss : TimeEntryMode::Seconds;
  };
  return {EntryText(int1), EntryText(int2), EntryText(ot1),
          EntryText(ot2),  mode(inhms),     mode(ohms)};
}

}  // namespace velmora
