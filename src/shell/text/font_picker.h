#pragma once
// The font picker of the text tool's options: a button naming the current family that opens
// a popup with two tabs, the web fonts (the curated families first, then the rest of the
// web-font index) and the system stacks, a search field and a preview of every row in its own
// face. The rows are items of a model drawn by a delegate, so only the rows in view are ever
// drawn or asked to load (the web tab holds about 2 000 families); no widget is made per row.
// Choosing a row emits its CSS font stack, as stored in a text node's fontFamily.

#include <QFont>
#include <QFrame>
#include <QString>
#include <QToolButton>

#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QTabBar;

namespace zuv::canvas {
class FontLoader;
class WebFontIndex;
struct FontPickerEntry;
} // namespace zuv::canvas

namespace zuv::shell {

struct FontPickerRow {
    QString label;    // the family, or a system stack's name
    QString family;   // the family previewed and fetched; empty for system stacks
    QString category; // "Sans Serif", ..., "Chinese"; empty for system stacks
    QString stack;
};

struct FontPickerCatalogue {
    std::vector<FontPickerRow> web;    // curated first, then every other indexed family
    std::vector<FontPickerRow> system; // the fixed system stacks
};
FontPickerCatalogue makeFontPickerCatalogue(const std::vector<canvas::FontPickerEntry>& curated,
                                            const canvas::WebFontIndex& index);
// The program's own lists from its resources, read once on first use.
const FontPickerCatalogue& programFontCatalogue();

// A font whose families are the stack's names, unquoted; a generic name ("serif",
// "monospace", "cursive", ...) becomes the style hint the rest falls back to.
QFont fontForStack(const QString& stack, int pixelSize);

class FontListModel;
class FontRowDelegate;

// The popup itself. Owned by its FontPicker; usable alone (tests, other panels).
class FontPickerPopup : public QFrame {
    Q_OBJECT
  public:
    enum Tab { WebTab = 0, SystemTab = 1 };

    FontPickerPopup(const FontPickerCatalogue& catalogue, QWidget* parent = nullptr);
    ~FontPickerPopup() override;

    // Clears the search and shows the stack's row, in its tab, as the current one.
    void prepare(const QString& currentStack);
    // Visible families are asked of the loader as they are drawn; null asks for nothing.
    // Must outlive the popup.
    void setFontLoader(canvas::FontLoader* loader);

    void showTab(Tab tab);
    Tab currentTab() const;
    // Rows the tab lists under the current search.
    int rowCount(Tab tab) const;
    // Distinct rows whose preview was drawn so far.
    int previewsDrawn() const;

    QLineEdit* searchField() const { return search_; }
    QTabBar* tabBar() const { return tabs_; }
    QListView* listView() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }

  signals:
    void chosen(const QString& stack);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void applySearch(const QString& text);
    void retranslate();
    void updateEmptyState();
    void moveCurrent(int step);
    void chooseCurrent();
    FontListModel* model(Tab tab) const;

    FontListModel* web_ = nullptr;
    FontListModel* system_ = nullptr;
    FontRowDelegate* delegate_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

class FontPicker : public QToolButton {
    Q_OBJECT
  public:
    // With the program's catalogue.
    explicit FontPicker(QWidget* parent = nullptr);
    FontPicker(FontPickerCatalogue catalogue, QWidget* parent = nullptr);
    ~FontPicker() override;

    void setCurrentStack(const QString& stack);
    QString currentStack() const { return current_; }
    void setFontLoader(canvas::FontLoader* loader);

    // Shows the popup under the button; made on first use.
    void openPopup();
    // Null until the popup was first opened.
    FontPickerPopup* popup() const { return popup_; }

  signals:
    void stackChosen(const QString& stack);

  private:
    void updateLabel();

    FontPickerCatalogue catalogue_;
    QString current_;
    canvas::FontLoader* loader_ = nullptr;
    FontPickerPopup* popup_ = nullptr;
};

} // namespace zuv::shell
