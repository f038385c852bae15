// Drops: files from a file manager onto the input group, as text/uri-list, handed to the drop
// batch once the drop is acknowledged.

#include "gui/maindrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QUrl>

#include "gui/mainform.h"

namespace velmora {

bool TForm1::AcceptsDrop(const QMimeData* data) const {
  return !busy_ && data && data->hasUrls() && !DroppedFiles(data).empty();
}

bool TForm1::FilterDropOnInput(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (AcceptsDrop(drag->mimeData())) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!AcceptsDrop(drop->mimeData())) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      // The batch asks questions in dialogs of its own; the file manager should not wait
      // for them, so it runs once the drop has been acknowledged.
      std::vector<std::string> files = DroppedFiles(drop->mimeData());
      busy_ = true;
      QMetaObject::invokeMethod(
          this,
          [this, files] {
            busy_ = false;
            LMDFMDrop1FMDragDrop(files);
          },
          Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data) return files;
  // The list's own bytes, not QUrl's paths: a name that is no UTF-8 (an old archive's
  // "alt\xE4.srt") comes percent-encoded and would lose its bytes in a QString.
  const QByteArray list = data->data(QStringLiteral("text/uri-list"));
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line);
    if (!url.isLocalFile()) continue;
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")) {
      files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
      continue;
    }
    files.push_back(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  return files;
}

}  // namespace velmora
