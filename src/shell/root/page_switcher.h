#pragma once
// The page switcher at the bottom left of the canvas: a trigger with the focused page's
// label and position (n/m), and a list of the active project's pages. A row's click focuses
// its page, a double-click renames it in place (80 characters at most; Enter or leaving the
// field commits, Escape cancels), its buttons duplicate or delete it (after a question), and
// dragging a row reorders the pages. "New page" adds one. An adapter over the project store:
// it reads the store on refresh() and changes it only through the store's page operations.

#include "document/store/project_store.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zuv::shell::root {

// Asks the user; true to go ahead. Tests answer without a dialog.
using ConfirmFn = std::function<bool(const QString& title, const QString& body)>;
ConfirmFn messageBoxConfirm(QWidget* parent);

class PageRow;

class PageSwitcher : public QFrame {
    Q_OBJECT
  public:
    PageSwitcher(doc::store::ProjectStore& store, ConfirmFn confirm, QWidget* parent = nullptr);

    void refresh();
    bool listOpen() const;
    void setListOpen(bool open);
    // The row widgets, in page order (tests).
    QList<PageRow*> rows() const;

  signals:
    // The list opened or closed, or its rows changed: the owner places it again.
    void geometryChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class PageRow;
    void focusPage(const std::string& id);
    void startRename(PageRow* row);
    void finishRename(PageRow* row, bool commit);
    void duplicatePage(const std::string& id);
    void deletePage(const std::string& id);
    void addPage();
    void dropRow(PageRow* row, double pointerY);

    doc::store::ProjectStore& store_;
    ConfirmFn confirm_;
    QPushButton* trigger_ = nullptr;
    QFrame* list_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* newPage_ = nullptr;
    QList<PageRow*> rows_;
    std::string shownKey_;
};

// One page's row: its label (or the rename field), Duplicate and Delete.
class PageRow : public QFrame {
    Q_OBJECT
  public:
    PageRow(PageSwitcher* switcher, std::string pageId, const QString& label, bool focused);
    const std::string& pageId() const { return pageId_; }
    QLabel* label() const { return label_; }
    QLineEdit* renameField() const { return rename_; }
    QPushButton* duplicateButton() const { return duplicate_; }
    QPushButton* deleteButton() const { return delete_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    friend class PageSwitcher;
    PageSwitcher* switcher_;
    std::string pageId_;
    QLabel* label_;
    QLineEdit* rename_;
    QPushButton* duplicate_;
    QPushButton* delete_;
    QPointF pressAt_;
    bool pressed_ = false, dragging_ = false;
};

} // namespace zuv::shell::root
