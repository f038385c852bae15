#pragma once

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/settings.h"
#include "core/sync.h"

namespace velmora {

class Platform;

// The sync calculator ("Sync it!"): offset, factor or frame rates from two reference points.
// Created once and kept, so entries, modes, labels and results are there again at the next
// opening. It reads the formats from the main window's settings whenever it calculates.
class Tsync : public QDialog {
 public:
  static constexpr int kClientWidth = 305;
  static constexpr int kClientHeight = 225;

  Tsync(Platform& platform, const ConversionSettings& settings);

  // Places the controls: the layout's places and sizes where the texts fit, more room where a
  // caption (of any language) or a full hhmmss entry with milliseconds would not.
  void FitTexts();

  void berbtnClick();
  // Runs after the dialog's result became OK; it closes with OK whatever the calculation does.
  void okbtnClick();

  // What the main window takes over after OK, as full values.
  SyncResults results;

  QFrame* Panel1;
  QGroupBox* gb1;
  QRadioButton* inhms;
  QRadioButton* insec;
  QLabel* Label1;
  QLineEdit* int1;
  QLabel* Label2;
  QLineEdit* int2;
  QGroupBox* gb2;
  QRadioButton* ohms;
  QRadioButton* osec;
  QLabel* Label4;
  QLineEdit* ot1;
  QLabel* Label5;
  QLineEdit* ot2;
  QLabel* Label7;
  QLabel* infps;
  QLabel* Label8;
  QLabel* ofps;
  QLabel* Label9;
  QLabel* oset;
  QLabel* Label10;
  QLabel* fkt;
  QPushButton* berbtn;
  QPushButton* okbtn;
  QPushButton* clbtn;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Calculate();
  SyncEntries Entries() const;

  Platform& platform_;
  const ConversionSettings& settings_;
};

}  // namespace velmora
