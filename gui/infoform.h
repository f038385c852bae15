#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace velmora {

class Platform;

// A label that looks and acts like a link: navy, red while a mouse button is held on it, and a
// left click hands its caption to the desktop.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& caption, Platform& platform, QWidget* parent);

  void LabelMouseDown();
  void LabelMouseUp();
  void LabelClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetColour(const QColor& colour);
  Platform& platform_;
};

// The about box. Not modal; OK, Enter, Escape and the close box only hide it.
class TInfoform : public QDialog {
 public:
  explicit TInfoform(Platform& platform);

  void OKClick();

  QLabel* Image1;
  QLabel* Label1;
  QWidget* Bevel1;
  QLabel* Label6;
  QLabel* Label3;
  QLabel* Image2;
  TLinkLabel* Label4;
  TLinkLabel* Label9;
  QLabel* Label2;
  QPushButton* OK;
};

}  // namespace velmora
