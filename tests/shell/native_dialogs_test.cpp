// The Qt dialog layer, driven as a user would: the dialog opens, a file or folder is chosen
// (or the dialog is cancelled) and the host gets the location back.
#include "native_dialogs_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

using zuv::shell::QtNativeDialogs;

namespace {

// Answers the next modal file dialog: selects `path` and accepts, or rejects when empty.
// Returns the dialog's title through `title`.
void answerNextDialog(const QString& path, QString* title) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [path, title, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, *poll);
            return;
        }
        *title = dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        if (dialog->fileMode() == QFileDialog::Directory)
            dialog->setDirectory(path);
        else
            dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // public as a QDialog
    };
    QTimer::singleShot(10, *poll);
}

} // namespace

TEST(NativeDialogs, OpenSaveAndFolderAnswersAndCancel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("chosen.zuv");
    std::ofstream(file.toStdString()) << "x";
    QtNativeDialogs dialogs;

    QString title;
    answerNextDialog(file, &title);
    auto opened = dialogs.pickOpenFile("Open a project");
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(QUrl(QString::fromStdString(*opened)).toLocalFile(), file);
    EXPECT_EQ(title, "Open a project");

    answerNextDialog(QString(), &title);
    EXPECT_FALSE(dialogs.pickOpenFile("Open file").has_value()) << "cancel answers nothing";

    const QString target = dir.filePath("new design.zuv");
    answerNextDialog(target, &title);
    auto saved =
        dialogs.pickSaveFile("new design.zuv", std::filesystem::path(dir.path().toStdString()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QUrl(QString::fromStdString(*saved)).toLocalFile(), target);

    answerNextDialog(dir.path(), &title);
    auto folder = dialogs.pickFolder("Choose folder");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(QUrl(QString::fromStdString(*folder)).toLocalFile(), dir.path());
}
