/*
 * Builds the whole dialog in its constructor, from top to bottom: name, version, a toggle with a
 * hidden text view for each document that opens, then the close button. A document that cannot be
 * opened is skipped and sets a flag, and after the loop that flag adds a single message however
 * many failed.
 */
#include "about_box.h"

#include "i18n/localisation.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zuv::shell::root {

AboutBox::AboutBox(QString version, QString documentsDir, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutBox");
    setModal(true);
    setWindowTitle(t("release.about"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(t("app.name"), this);
    name->setObjectName("aboutName");
    QFont f = name->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    name->setFont(f);
    layout->addWidget(name);
    auto* ver = new QLabel(version, this);
    ver->setObjectName("aboutVersion");
    ver->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(ver);
    for (const char* file : {"LICENSE", "EULA.md", "THIRD_PARTY_NOTICES.json"}) {
        QFile in(documentsDir + "/" + file);
        if (!in.open(QIODevice::ReadOnly)) {
            failed_ = true;
            continue;
        }
        auto* toggle = new QToolButton(this);
        toggle->setObjectName(QString("aboutToggle-%1").arg(file));
        toggle->setText(file);
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        // The file is read in full, then cut to its first 524288 bytes before decoding, which
        // bounds the text the widget has to hold.
        auto* text = new QPlainTextEdit(QString::fromUtf8(in.readAll().left(512 * 1024)), this);
        text->setReadOnly(true);
        text->setMinimumHeight(160);
        text->hide();
        // Both captured widgets are children of the dialog, which is also the connection's
        // context, so they share its lifetime.
        connect(toggle, &QToolButton::toggled, this, [toggle, text](bool on) {
            text->setVisible(on);
            toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        });
        layout->addWidget(toggle);
        layout->addWidget(text);
    }
    if (failed_) {
        auto* failed = new QLabel(t("release.loadFailed"), this);
        failed->setObjectName("aboutFailed");
        layout->addWidget(failed);
    }
    auto* buttons = new QDialogButtonBox(this);
    // The reject role makes a click emit rejected, connected below to the dialog's own reject.
    QPushButton* close = buttons->addButton(t("common.close"), QDialogButtonBox::RejectRole);
    close->setObjectName("aboutClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

} // namespace zuv::shell::root
