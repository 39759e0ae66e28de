/*
 * Shows Qt's folder, open and save dialogs, and opens a file's folder in the desktop's file
 * manager. The methods put these calls in onGuiThread, which runs them on the application's thread
 * and hands back the result, so a caller on another thread blocks until the user is done. Dialog
 * results then pass through answer(), which turns an empty URL into no choice.
 */
#include "native_dialogs_qt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QThread>
#include <QUrl>

namespace zuv::shell {
namespace {

template <class F> auto onGuiThread(F&& task) -> decltype(task()) {
    using Result = decltype(task());
    if (!qApp) return Result{};
    // A blocking queued call to the current thread would deadlock, so the task runs directly.
    if (QThread::currentThread() == qApp->thread()) return task();
    Result result{};
    // Capturing locals by reference works because this call waits until the task has run.
    QMetaObject::invokeMethod(
        qApp, [&] { result = task(); }, Qt::BlockingQueuedConnection);
    return result;
}

std::optional<std::string> answer(const QUrl& url) {
    if (url.isEmpty()) return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

std::optional<std::string> QtNativeDialogs::pickFolder(const std::string& title) {
    return onGuiThread([&] {
        return answer(QFileDialog::getExistingDirectoryUrl(QApplication::activeWindow(),
                                                           QString::fromStdString(title)));
    });
}

std::optional<std::string> QtNativeDialogs::pickOpenFile(const std::string& title) {
    return onGuiThread([&] {
        return answer(QFileDialog::getOpenFileUrl(QApplication::activeWindow(),
                                                  QString::fromStdString(title)));
    });
}

std::optional<std::string>
QtNativeDialogs::pickSaveFile(const std::string& suggestedName,
                              const std::optional<std::filesystem::path>& startFolder) {
    return onGuiThread([&] {
        const QString name = QString::fromStdString(suggestedName);
        // A file URL in a folder preselects the name there; a bare name keeps the
        // dialog's own folder.
        const QUrl start =
            startFolder ? QUrl::fromLocalFile(qtPath(*startFolder) + "/" + name) : QUrl(name);
        return answer(QFileDialog::getSaveFileUrl(QApplication::activeWindow(), QString(), start));
    });
}

// Opens the parent folder without selecting the file in it.
host::Outcome<void> QtNativeDialogs::reveal(const std::filesystem::path& file) {
    const QUrl folder = QUrl::fromLocalFile(qtPath(file.parent_path()));
    const bool opened = onGuiThread([&] { return QDesktopServices::openUrl(folder); });
    if (!opened) return host::Failure{"the file manager could not be opened"};
    return {};
}

} // namespace zuv::shell
