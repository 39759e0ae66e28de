/*
 * Keeps a failing screen from taking the window with it. ErrorBoundary runs its factory inside a
 * try block; an exception caught there, or one handed to fail() from outside, is recorded and
 * logged at once, while the visible swap waits for the event loop. The error screen's reload
 * signal then leads back to build(). Two flags steer this: failed_ admits one error per build, and
 * swapQueued_ keeps at most one swap pending.
 */
#include "error_screen.h"

#include "diagnostics/error_ring.h"
#include "i18n/localisation.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zuv::shell {

namespace {

constexpr const char* kBoundarySource = "react-boundary";

QLabel* label(QWidget* parent, const char* name, const char* key) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    bindText(l, key, [l](const QString& text) { l->setText(text); });
    return l;
}

} // namespace

ErrorScreen::ErrorScreen(const CapturedError& error, QWidget* parent)
    : QWidget(parent), error_(error) {
    setObjectName("errorScreen");
    setAccessibleName("alert");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* mark = new QLabel(this);
    mark->setPixmap(QIcon(":/icons/app.svg").pixmap(56, 56));
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);
    QLabel* title = label(this, "errorTitle", ZUV_TEXT_KEY("app.error.title"));
    QFont font = title->font();
    font.setPointSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(label(this, "errorBody", ZUV_TEXT_KEY("app.error.body")));

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* reload = new QPushButton(this);
    reload->setObjectName("primaryButton");
    bindText(reload, "app.error.reload", [reload](const QString& t) { reload->setText(t); });
    connect(reload, &QPushButton::clicked, this, &ErrorScreen::reloadRequested);
    buttons->addWidget(reload);
    auto* toggle = new QPushButton(this);
    toggle->setObjectName("errorDetailsToggle");
    toggle->setCheckable(true);
    bindText(toggle, "app.error.details", [toggle](const QString& t) { toggle->setText(t); });
    buttons->addWidget(toggle);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* details = new QWidget(this);
    details->setObjectName("errorDetails");
    auto* detailsLayout = new QVBoxLayout(details);
    auto* message = new QPlainTextEdit(details);
    message->setObjectName("errorMessage");
    message->setReadOnly(true);
    message->setMaximumHeight(140);
    // An error without a message gets a translated placeholder; a real message is shown as it is.
    if (error_.message.isEmpty())
        bindText(message, "app.error.unknown",
                 [message](const QString& t) { message->setPlainText(t); });
    else
        message->setPlainText(error_.message);
    detailsLayout->addWidget(message);
    copy_ = new QPushButton(details);
    copy_->setObjectName("copyDiagnostics");
    bindText(copy_, "app.error.copyDiagnostics", [this](const QString& t) {
        // Once the report has been copied, a label text delivered later must not replace the
        // confirmation.
        if (!copy_->property("copied").toBool()) copy_->setText(t);
    });
    connect(copy_, &QPushButton::clicked, this, &ErrorScreen::copyDiagnostics);
    detailsLayout->addWidget(copy_, 0, Qt::AlignCenter);
    details->setVisible(false);
    connect(toggle, &QPushButton::toggled, details, &QWidget::setVisible);
    layout->addWidget(details);
    layout->addStretch();
}

// Builds the report from this screen's own copy of the error and confirms only after reading the
// same text back from the clipboard. The "copied" mark is never cleared here, so it lasts as long
// as this screen; a failure after a reload gets a new screen with the plain label.
void ErrorScreen::copyDiagnostics() {
    ReportInput input;
    input.app = QJsonObject{{"name", "ZUV Create"}};
    input.error = error_;
    input.source = kBoundarySource;
    const QString report = buildDiagnosticsReport(input);
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return;
    clipboard->setText(report);
    // A clipboard that refused the text still holds what it had.
    if (clipboard->text() != report) return;
    copy_->setProperty("copied", true);
    copy_->setText(t("app.error.copied"));
}

// The first build runs inside the constructor, so a failed() signal from it is emitted before a
// caller can connect. hasFailed() gives the answer afterwards.
ErrorBoundary::ErrorBoundary(ScreenFactory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
    setObjectName("errorBoundary");
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    build();
}

void ErrorBoundary::build() {
    try {
        // An empty factory or a null result leaves the boundary blank and does not count as a
        // failure.
        screen_ = factory_ ? factory_(this) : nullptr;
        if (screen_) stack_->addWidget(screen_);
    } catch (...) {
        screen_ = nullptr;
        fail(fromCurrentException());
    }
}

void ErrorBoundary::fail(const CapturedError& error) {
    if (failed_) return;
    failed_ = true;
    error_ = error;
    ErrorInput input;
    input.error = error;
    // The recorded message falls back to the source name when the error has none, while the
    // failed() signal below carries the original, possibly empty, message.
    input.message = error.message.isEmpty() ? QString(kBoundarySource) : error.message;
    input.source = kBoundarySource;
    errorRing().record(input);
    qCritical().noquote() << "[ZUV] Uncaught rendering exception:" << textForm(error);
    emit failed(error.message);
    // A swap can still be pending when reload() has cleared failed_ and the new build fails as
    // well. The pending timer then shows the newer error_, so a second one is not needed.
    if (swapQueued_) return;
    swapQueued_ = true;
    QPointer<ErrorBoundary> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->showErrorScreen();
    });
}

void ErrorBoundary::showErrorScreen() {
    swapQueued_ = false;
    // A reload that succeeded before the timer fired has cleared the failure, and its new screen
    // must stay.
    if (!failed_) return;
    if (screen_) {
        stack_->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
        screen_ = nullptr;
    }
    auto* errorScreen = new ErrorScreen(error_, this);
    connect(errorScreen, &ErrorScreen::reloadRequested, this, &ErrorBoundary::reload);
    stack_->addWidget(errorScreen);
    stack_->setCurrentWidget(errorScreen);
}

void ErrorBoundary::reload() {
    // takeAt() hands over the layout item but not its widget, so each is released separately. The
    // widget goes through deleteLater() because reload() is usually reached from a click on a
    // button inside the error screen, and deleting that at once would destroy the sender during
    // its own signal.
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    screen_ = nullptr;
    // The failure state must be cleared before build(), since fail() returns early while failed_
    // is set and a second failure would go unrecorded.
    failed_ = false;
    error_ = {};
    build();
}

// The search starts at the object itself and climbs the parents, so with nested boundaries the
// innermost one is returned.
ErrorBoundary* ErrorBoundary::enclosing(QObject* object) {
    for (QObject* o = object; o; o = o->parent())
        if (auto* boundary = qobject_cast<ErrorBoundary*>(o)) return boundary;
    return nullptr;
}

} // namespace zuv::shell
