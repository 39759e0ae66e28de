/*
 * Lets the user edit a node's SVG text and hand it to a callback. The constructor builds the
 * widgets and connects them; the event filter on the text area and the Apply button both lead to
 * tryApply(). That closes the dialog only when the callback reports no error, so after a failure
 * the user's text is still there.
 */
#include "edit_svg_dialog.h"

#include "i18n/localisation.h"
#include "io/svg/svg_import.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zuv::shell {

EditSvgDialog::EditSvgDialog(const QString& svg, std::function<std::string(const std::string&)> apply,
                             QWidget* parent)
    : QDialog(parent), applyFn_(std::move(apply)) {
    setObjectName("editSvgDialog");
    setWindowTitle(t("svg.edit.title"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(svg, this);
    text_->setObjectName("svgText");
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    text_->selectAll();
    // With the focus in the text area, Tab and Ctrl+Enter reach that widget first, so they are
    // caught here.
    text_->installEventFilter(this);
    layout->addWidget(text_, 1);
    message_ = new QLabel(this);
    message_->setObjectName("svgMessage");
    layout->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    copy_ = new QPushButton(t("svg.edit.copy"), this);
    copy_->setObjectName("svgCopy");
    auto* cancel = new QPushButton(t("common.cancel"), this);
    cancel->setObjectName("svgCancel");
    apply_ = new QPushButton(t("svg.edit.apply"), this);
    apply_->setObjectName("svgApply");
    // Plain Return must not trigger Apply through the dialog's default-button handling.
    apply_->setDefault(false);
    apply_->setAutoDefault(false);
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    layout->addLayout(buttons);
    connect(copy_, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(text_->toPlainText());
        copy_->setText(t("svg.edit.copied"));
        // The button is the timer's context, so destroying the dialog early drops the call.
        QTimer::singleShot(2000, copy_, [this] { copy_->setText(t("svg.edit.copy")); });
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { tryApply(); });
    resize(640, 480);
    text_->setFocus();
}

bool EditSvgDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            text_->insertPlainText("  ");
            return true;
        }
        // A bit test, because Enter on the keypad also carries the keypad modifier and would fail
        // an equality test.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            tryApply();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the trimmed text before calling back; an empty answer means success, and a missing
// callback counts as the failure "no-apply".
void EditSvgDialog::tryApply() {
    const std::string svg = text_->toPlainText().trimmed().toStdString();
    if (!io::svg::isSvgString(svg)) {
        message_->setText(t("svg.edit.invalid"));
        return;
    }
    std::string error = applyFn_ ? applyFn_(svg) : std::string("no-apply");
    if (error.empty()) {
        accept();
        return;
    }
    qWarning().noquote() << "Failed to apply SVG edit:" << QString::fromStdString(error);
    message_->setText(t("svg.edit.failed", {{"code", error}}));
}

} // namespace zuv::shell
