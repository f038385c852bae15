#include "gui/platform/qtplatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "core/text.h"
#include "gui/platform/launchers.h"
#include "gui/platform/messagedialog.h"
#include "gui/startup.h"
#include "gui/widgets.h"

namespace velmora {

namespace {

QString FromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QWidget* DialogParent() {
  return QApplication::activeWindow();
}

// Qt's own file dialog takes the sizes and dates from the desktop's locale whatever the
// program's language; this puts them in the language the window speaks.
class LocalizedFileModel : public QIdentityProxyModel {
 public:
  LocalizedFileModel(const QLocale& locale, QObject* parent)
      : QIdentityProxyModel(parent), locale_(locale) {}
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files != nullptr && index.isValid()) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == 1 && !files->isDir(source)) {
        return locale_.formattedDataSize(files->size(source));
      }
      if (index.column() == 3) {
        return locale_.toString(files->lastModified(source), QLocale::ShortFormat);
      }
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  QLocale locale_;
};

}  // namespace

QStringList QtPlatform::NameFilters(const std::string& filter) {
  const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const QString& pattern = parts[i + 1];
    // Patterns are separated by ";" in the list and by blanks for Qt. Files without a dot are
    // files too on this system, so "*.*" becomes "*".
    QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    // Qt reads the patterns from the parentheses, so a description that already names its
    // pattern there gets the translated one instead of a second pair.
    const QString named = QStringLiteral("(") + pattern + QStringLiteral(")");
    const QString spaced =
        QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    if (description.endsWith(named)) {
      description.chop(named.size());
    } else if (description.endsWith(spaced)) {
      description.chop(spaced.size());
    }
    filters << description.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QStringLiteral(")");
  }
  return filters;
}

std::unique_ptr<QFileDialog> QtPlatform::MakeFileDialog(const FileDialogRequest& request, bool save,
                                                        QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The forms ask their own overwrite question.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = NameFilters(request.filter);
  dialog->setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
    dialog->selectNameFilter(filters[request.filterIndex - 1]);
  }
  if (save) {
    // A typed name gets the extension of the filter showing when it is confirmed.
    auto follow = [dialog = dialog.get(), filter = request.filter, filters] {
      const int index = int(filters.indexOf(dialog->selectedNameFilter())) + 1;
      dialog->setDefaultSuffix(FromUtf8(FilterExtension(filter, index)));
    };
    follow();
    QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(), follow);
  } else {
    dialog->setDefaultSuffix(FromUtf8(request.defaultExt));
  }
  if (!request.fileName.empty()) dialog->selectFile(QFile::decodeName(request.fileName.c_str()));
  // Qt's own words for the dialog, in the language its buttons speak (the desktop's dialog
  // would otherwise have no title), then whose it is, escaped as the main window's title.
  const QString usual = save ? QFileDialog::tr("Save As") : QFileDialog::tr("Open");
  if (request.about.empty()) {
    dialog->setWindowTitle(usual);
  } else {
    const size_t slash = request.about.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? request.about : request.about.substr(slash + 1);
    dialog->setWindowTitle(usual + QStringLiteral(" – ") + Display(EscapeControls(name)));
  }
  // The desktop's dialog speaks the desktop's language. In a window that speaks another, Qt's
  // own dialog speaks the window's: its words through Qt's translation, the type names, sizes
  // and dates through the window's locale.
  const QLocale window = WindowLocale();
  if (window.language() != QLocale::system().language()) {
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setLocale(window);
    dialog->setProxyModel(new LocalizedFileModel(window, dialog.get()));
  }
  return dialog;
}

std::string QtPlatform::ConfirmedFileName(const std::string& proposed, const QString& chosen) {
  const QFileInfo confirmed(chosen);
  if (!proposed.empty()) {
    const QFileInfo shown(QFile::decodeName(proposed.c_str()));
    if (shown.absoluteFilePath() == confirmed.absoluteFilePath()) return proposed;
    if (shown.fileName() == confirmed.fileName()) {
      // The name kept in another folder.
      const size_t slash = proposed.find_last_of('/');
      return QFile::encodeName(confirmed.absolutePath()).toStdString() + "/" +
             (slash == std::string::npos ? proposed : proposed.substr(slash + 1));
    }
  }
  return QFile::encodeName(chosen).toStdString();
}

FileDialogResult QtPlatform::RunFileDialog(const FileDialogRequest& request, bool save) {
  auto dialog = MakeFileDialog(request, save, DialogParent());
  if (!request.folder.empty()) {
    dialog->setDirectory(QFile::decodeName(request.folder.c_str()));
  } else if (!lastFolder_.isEmpty()) {
    dialog->setDirectory(lastFolder_);
  }
  // The proposed name stays proposed in whichever folder the dialog opened.
  if (!request.fileName.empty()) dialog->selectFile(QFile::decodeName(request.fileName.c_str()));
  FileDialogResult result;
  result.filterIndex = request.filterIndex;
  const QStringList filters = dialog->nameFilters();
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return result;
  const QString chosen = dialog->selectedFiles().first();
  result.accepted = true;
  result.fileName = ConfirmedFileName(request.fileName, chosen);
  qsizetype index = filters.indexOf(dialog->selectedNameFilter());
  if (index >= 0) result.filterIndex = int(index) + 1;
  lastFolder_ = QFileInfo(chosen).absolutePath();
  return result;
}

FileDialogResult QtPlatform::OpenDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

FileDialogResult QtPlatform::SaveDialog(const FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

std::unique_ptr<MessageDialog> QtPlatform::MakeMessageBox(const std::string& text,
                                                          const std::string& caption,
                                                          MessageIcon icon, MessageButtons buttons,
                                                          QWidget* parent,
                                                          const std::string& repairCaption) {
  // Texts of several lines (the usage text) join them with CR LF.
  return std::make_unique<MessageDialog>(
      FromUtf8(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), FromUtf8(caption), icon,
      buttons, parent, FromUtf8(repairCaption));
}

MessageAnswer QtPlatform::MessageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) {
  auto box = MakeMessageBox(text, caption, icon, buttons, DialogParent(), RepairCaption());
  box->exec();
  return box->Answer();
}

std::optional<std::string> QtPlatform::ChooseItem(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << FromUtf8(item);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(DialogParent(), FromUtf8(caption), FromUtf8(prompt),
                                               list, 0, false, &ok);
  if (!ok) return std::nullopt;
  return chosen.toStdString();
}

std::unique_ptr<QInputDialog> QtPlatform::MakeInputBox(const std::string& caption,
                                                       const std::string& prompt,
                                                       const std::string& text, QWidget* parent) {
  auto box = std::make_unique<QInputDialog>(parent);
  box->setInputMode(QInputDialog::TextInput);
  box->setWindowTitle(FromUtf8(caption));
  box->setLabelText(FromUtf8(prompt));
  box->setTextValue(FromUtf8(text));
  if (auto* edit = box->findChild<QLineEdit*>()) {
    // The limit is on typing: a longer value shown in the box must come back whole, or OK
    // without a change would store another number.
    edit->setMaxLength(std::max<int>(kInputBoxMaxLength, int(edit->text().size())));
    edit->setText(FromUtf8(text));
    edit->selectAll();
  }
  // Wide enough that the window manager shows the title whole beside its buttons: the title
  // measured in the desktop's title-bar face where the desktop names one, and at least in a
  // bold face of the dialog's own, as title bars draw it; and room for icon, close and
  // minimise.
  QFont boldFont = box->font();
  boldFont.setBold(true);
  const QFont titleBarFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  const int titleText = std::max(QFontMetrics(boldFont).horizontalAdvance(box->windowTitle()),
                                 QFontMetrics(titleBarFont).horizontalAdvance(box->windowTitle()));
  const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
  const int titleWidth = titleText + 5 * std::max(titleBar, 24);
  box->setMinimumWidth(std::max(box->minimumSizeHint().width(), titleWidth));
  box->resize(std::max(box->sizeHint().width(), titleWidth), box->sizeHint().height());
  return box;
}

std::optional<std::string> QtPlatform::InputBox(const std::string& caption,
                                                const std::string& prompt,
                                                const std::string& text) {
  auto box = MakeInputBox(caption, prompt, text, nullptr);
  CentreOnDesktop(box.get(), box->size());
  if (box->exec() != QDialog::Accepted) return std::nullopt;
  return box->textValue().toStdString();
}

ModalResult QtPlatform::ShowModal(QDialog& form) {
  return form.exec() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel;
}

bool QtPlatform::OpenWithLaunchers(const std::string& file) {
  const QString path = QFile::decodeName(file.c_str());
  if (!QFileInfo(path).isFile()) return false;
  const bool webPage = QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("text/html"));
  // Long enough for a launcher to find no program and say so; a browser that runs in the
  // foreground is still running then, which counts as shown.
  constexpr std::chrono::milliseconds kPatience{3000};
  return OpenWithFirstLauncher(DesktopLaunchers(webPage), file, kPatience);
}

void QtPlatform::OpenWithDesktop(const std::string& fileOrAddress) {
  const QString target = FromUtf8(fileOrAddress);
  // Addresses go as they are; anything else is a path of this file system, and an absolute
  // path always is (a folder may well be named "http:").
  const bool address = !target.startsWith(QLatin1Char('/')) &&
                       (target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ||
                        target.contains(QLatin1String("://")));
  QUrl url = address ? QUrl(target) : QUrl::fromLocalFile(QFile::decodeName(fileOrAddress.c_str()));
  QDesktopServices::openUrl(url);
}

namespace {

// The desktop files registered for a MIME type by the shared MIME database's caches and the
// user's and system's mimeapps.list (defaults and added associations).
QStringList RegisteredHandlers(const QStringList& types) {
  QStringList lists;
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    lists << dir + QStringLiteral("/mimeapps.list");
  }
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    lists << dir + QStringLiteral("/mimeapps.list") << dir + QStringLiteral("/mimeinfo.cache");
  }
  QStringList handlers;
  for (const QString& list : lists) {
    if (!QFileInfo(list).isFile()) continue;
    // Desktop files are ini files in all that matters here: "type=a.desktop;b.desktop;".
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly)) continue;
    QString section;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      if (line.startsWith(QLatin1Char('['))) {
        section = line;
        continue;
      }
      if (section != QLatin1String("[Default Applications]") &&
          section != QLatin1String("[Added Associations]") &&
          section != QLatin1String("[MIME Cache]")) {
        continue;
      }
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq <= 0 || !types.contains(line.left(eq).trimmed())) continue;
      handlers << line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
  }
  return handlers;
}

bool DesktopFileInstalled(const QString& id) {
  // An id "vendor-app.desktop" may also live as vendor/app.desktop.
  QString nested = id;
  nested.replace(QLatin1Char('-'), QLatin1Char('/'));
  for (const QString& dir :
       QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    if (QFileInfo(dir + QLatin1Char('/') + id).isFile() ||
        QFileInfo(dir + QLatin1Char('/') + nested).isFile()) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool QtPlatform::CanOpenWithDesktop(const std::string& file) {
  const QString path = QFile::decodeName(file.c_str());
  if (!QFileInfo(path).isFile()) return false;
  // QDesktopServices hands files to one of these; without any it only complains on stderr.
  bool launcher = false;
  for (const char* name : {"xdg-open", "gio", "kde-open5", "kde-open"}) {
    launcher = launcher || !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
  }
  if (!launcher) return false;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  QStringList types = type.aliases();
  types << type.name();
  for (const QString& handler : RegisteredHandlers(types)) {
    if (DesktopFileInstalled(handler.trimmed())) return true;
  }
  // A page without a registered browser still opens in the system's default browser.
  if (type.inherits(QStringLiteral("text/html"))) {
    for (const char* name : {"x-www-browser", "www-browser", "sensible-browser"}) {
      if (!QStandardPaths::findExecutable(QLatin1String(name)).isEmpty()) return true;
    }
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
  }
  return false;
}

void QtPlatform::WriteErrorLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void QtPlatform::ProcessPendingEvents() {
  // Only repaints and the like: clicks and drops wait until the conversion has finished.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace velmora
