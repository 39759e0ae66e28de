#pragma once
// The "Edit SVG" dialog for one selected node: its SVG in a text area (selected), Tab for
// two spaces, Ctrl/Cmd+Enter to apply, Escape to close, "Copy" (then "Copied" for 2 s) and
// "Apply", which refuses markup that is not SVG with "Invalid SVG markup" and otherwise
// hands the text to the caller's apply function, closing when it succeeds; a failure is
// logged as "Failed to apply SVG edit:" with its code.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zuv::shell {

class EditSvgDialog : public QDialog {
    Q_OBJECT
  public:
    // `apply` answers the error code when the edit could not be made (the dialog stays
    // open, the node unchanged), empty on success.
    EditSvgDialog(const QString& svg, std::function<std::string(const std::string& svg)> apply,
                  QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return text_; }
    QLabel* message() const { return message_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* applyButton() const { return apply_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tryApply();

    std::function<std::string(const std::string&)> applyFn_;
    QPlainTextEdit* text_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace zuv::shell
