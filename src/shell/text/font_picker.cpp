/*
 * Offers web and system fonts in a searchable popup behind a tool button. A catalogue of rows
 * feeds two list models, one per tab, which filter by index and share one list view; the delegate
 * paints each row in its own face and asks the loader for web families as they come into view. The
 * button creates the popup on first use, prepares it with the current stack at each opening, and
 * passes a chosen stack on as a signal. The models refer to the catalogue's rows instead of
 * copying them, so the catalogue must outlive the popup.
 */
#include "font_picker.h"

#include "canvas/text/font_catalogue.h"
#include "canvas/text/font_loader.h"
#include "i18n/localisation.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace zuv::shell {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr int kPreviewPixels = 16;
constexpr int kWebRowHeight = 30;
constexpr int kSystemRowHeight = 46;

// Category names as the index and the curated list spell them, and their texts.
struct CategoryText {
    const char* category;
    const char* key;
};
constexpr std::array<CategoryText, 6> kCategoryTexts = {{
    {"Sans Serif", ZUV_TEXT_KEY("fontpicker.category.sansSerif")},
    {"Serif", ZUV_TEXT_KEY("fontpicker.category.serif")},
    {"Display", ZUV_TEXT_KEY("fontpicker.category.display")},
    {"Handwriting", ZUV_TEXT_KEY("fontpicker.category.handwriting")},
    {"Monospace", ZUV_TEXT_KEY("fontpicker.category.monospace")},
    {"Chinese", ZUV_TEXT_KEY("fontpicker.category.chinese")},
}};

// A category without an entry in the table is shown under its own name, untranslated.
QString categoryText(const QString& category) {
    for (const auto& c : kCategoryTexts)
        if (category == QLatin1String(c.category)) return t(c.key);
    return category;
}

} // namespace

// Web rows carry the family as both label and family; system rows leave the family empty. That
// empty family is how the filter, the row height, the painting and the loading tell a system row
// from a web row.
FontPickerCatalogue makeFontPickerCatalogue(const std::vector<canvas::FontPickerEntry>& curated,
                                            const canvas::WebFontIndex& index) {
    FontPickerCatalogue out;
    for (const auto& e : canvas::webFontPickerEntries(curated, index)) {
        const QString family = QString::fromStdString(e.family);
        out.web.push_back(
            {family, family, QString::fromStdString(e.category), QString::fromStdString(e.stack)});
    }
    for (const auto& s : canvas::SYSTEM_FONT_STACKS)
        out.system.push_back({qs(s.label), QString(), QString(), qs(s.stack)});
    return out;
}

// Loaded on the first call and kept for the rest of the program, so later pickers do not load the
// index again.
const FontPickerCatalogue& programFontCatalogue() {
    static const FontPickerCatalogue catalogue =
        makeFontPickerCatalogue(canvas::loadCuratedFonts(), canvas::loadWebFontIndex().index);
    return catalogue;
}

// Splits a CSS-like font stack into real family names and a style hint. For example 'Foo Serif',
// serif gives the family list [Foo Serif] and the Serif hint; the generic word itself does not
// become a family. With several generic words the last one sets the hint.
QFont fontForStack(const QString& stack, int pixelSize) {
    QFont font;
    font.setPixelSize(pixelSize);
    QStringList families;
    for (QString name : stack.split(u',', Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.size() >= 2 && (name.front() == u'\'' || name.front() == u'"') &&
            name.back() == name.front())
            name = name.mid(1, name.size() - 2);
        const QString generic = name.toLower();
        if (generic == u"serif")
            font.setStyleHint(QFont::Serif);
        else if (generic == u"monospace" || generic == u"ui-monospace")
            font.setStyleHint(QFont::Monospace);
        else if (generic == u"cursive")
            font.setStyleHint(QFont::Cursive);
        else if (generic == u"sans-serif" || generic == u"system-ui" || generic == u"-apple-system")
            font.setStyleHint(QFont::SansSerif);
        else if (!name.isEmpty())
            families << name;
    }
    // A stack of generic words only keeps the default font's family and differs just by its hint.
    if (!families.isEmpty()) font.setFamilies(families);
    return font;
}

// One tab's rows under the current search; the rows themselves belong to the catalogue.
class FontListModel : public QAbstractListModel {
  public:
    enum Role { StackRole = Qt::UserRole + 1, FamilyRole, CategoryRole };

    // Keeps a reference to the rows: they must outlive the model and stay unchanged, as the filter
    // result holds positions in them. The empty filter shows every row at once.
    FontListModel(const std::vector<FontPickerRow>& rows, QObject* parent)
        : QAbstractListModel(parent), rows_(rows) {
        applyFilter({});
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(shown_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(shown_.size())) return {};
        // The view's row number counts filtered rows, so it goes through shown_ to reach the
        // catalogue row.
        const FontPickerRow& row = rows_[shown_[size_t(index.row())]];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.label;
        case StackRole:
            return row.stack;
        case FamilyRole:
            return row.family;
        case CategoryRole:
            return row.category;
        default:
            return {};
        }
    }

    // Case-insensitive: the name, a system stack's faces (they name their Chinese faces) or
    // the category as the active language says it.
    void applyFilter(const QString& text) {
        // The reset makes an attached view drop its current index, so applySearch() has to select
        // a row again afterwards.
        beginResetModel();
        shown_.clear();
        const QString q = text.trimmed();
        // Remembers the answer per category, so each category is translated and compared at most
        // once per search rather than once per row.
        QHash<QString, bool> categoryMatches;
        for (size_t i = 0; i < rows_.size(); ++i) {
            const FontPickerRow& row = rows_[i];
            // A web row's stack is its name plus a generic fallback: "sans" must not match
            // every family through "sans-serif".
            const bool system = row.family.isEmpty();
            bool match = q.isEmpty() || row.label.contains(q, Qt::CaseInsensitive) ||
                         (system && row.stack.contains(q, Qt::CaseInsensitive));
            if (!match && !row.category.isEmpty()) {
                auto it = categoryMatches.find(row.category);
                if (it == categoryMatches.end())
                    it = categoryMatches.insert(
                        row.category, categoryText(row.category).contains(q, Qt::CaseInsensitive));
                match = *it;
            }
            if (match) shown_.push_back(i);
        }
        endResetModel();
    }

    // Looks only at rows that pass the current filter, so a search must be cleared first to find
    // any stack; -1 means not shown.
    int rowOfStack(const QString& stack) const {
        for (size_t r = 0; r < shown_.size(); ++r)
            if (rows_[shown_[r]].stack == stack) return int(r);
        return -1;
    }

  private:
    const std::vector<FontPickerRow>& rows_;
    // Positions in rows_, ascending, so filtering keeps the catalogue's order.
    std::vector<size_t> shown_;
};

// Draws a row's name in its own face (a system stack: its name, then the sample in the
// stack's face) with the category at the right. Being asked to paint is what makes a row
// visible, so this is also where a family is first requested from the loader.
class FontRowDelegate : public QStyledItemDelegate {
  public:
    FontRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void setLoader(canvas::FontLoader* loader) { loader_ = loader; }
    int drawn() const { return int(drawn_.size()); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool system = index.data(FontListModel::FamilyRole).toString().isEmpty();
        return {option.rect.width(), system ? kSystemRowHeight : kWebRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text removed, the style draws only the background and selection; the texts are
        // painted below in their own fonts.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);

        const QString label = index.data(Qt::DisplayRole).toString();
        const QString family = index.data(FontListModel::FamilyRole).toString();
        const QString stack = index.data(FontListModel::StackRole).toString();
        const QString category = index.data(FontListModel::CategoryRole).toString();
        // A set, so repainting a row does not count it twice; mutable because paint() is const.
        drawn_.insert(stack);
        // Asked before drawing, but the row does not wait: it is painted now with whatever face is
        // available, and the popup repaints when the loader reports a finished font.
        request(family, stack);

        const bool selected = opt.state & QStyle::State_Selected;
        const QColor text =
            opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect r = opt.rect.adjusted(10, 2, -10, -2);
        p->save();
        p->setPen(text);
        if (family.isEmpty()) {
            const QRect top(r.left(), r.top(), r.width(), r.height() / 2);
            // QRect::bottom() is the last row of pixels inside, hence the + 1. A system row 46
            // high leaves 42 after the margins: with the row at y 0, the name takes 2 to 22 and
            // the sample 23 to 43.
            const QRect bottom(r.left(), top.bottom() + 1, r.width(), r.height() - top.height());
            p->setFont(opt.font);
            p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, label);
            p->setFont(fontForStack(stack, kPreviewPixels));
            p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, t(canvas::kSystemFontPreviewKey));
        } else {
            QFont small = opt.font;
            small.setPointSizeF(small.pointSizeF() * 0.85);
            const QString cat = categoryText(category);
            const int catWidth = QFontMetrics(small).horizontalAdvance(cat);
            p->setFont(fontForStack(stack, kPreviewPixels));
            // Keeps the name clear of the category: a category text 60 wide ends the name's area
            // 68 before the right edge.
            p->drawText(r.adjusted(0, 0, -(catWidth + 8), 0), Qt::AlignLeft | Qt::AlignVCenter,
                        label);
            p->setFont(small);
            p->setPen(opt.palette.color(selected ? QPalette::HighlightedText
                                                 : QPalette::PlaceholderText));
            p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, cat);
        }
        p->restore();
    }

  private:
    // Runs on every paint, so only a family the loader still reports as Unknown is requested.
    // System rows have no family to load, and without a loader nothing is requested.
    void request(const QString& family, const QString& stack) const {
        if (!loader_ || family.isEmpty()) return;
        if (loader_->familyState(family) != canvas::FontLoader::FamilyState::Unknown) return;
        loader_->ensureFontLoaded(stack.toStdString());
    }

    canvas::FontLoader* loader_ = nullptr;
    mutable QSet<QString> drawn_;
};

// The catalogue is held by reference through both models, so it must outlive the popup. Texts are
// left out here and filled in by retranslate(), which also serves later language changes.
FontPickerPopup::FontPickerPopup(const FontPickerCatalogue& catalogue, QWidget* parent)
    : QFrame(parent) {
    setObjectName("fontPickerPopup");
    setFrameShape(QFrame::StyledPanel);
    web_ = new FontListModel(catalogue.web, this);
    system_ = new FontListModel(catalogue.system, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    search_ = new QLineEdit(this);
    search_->setObjectName("fontPickerSearch");
    search_->setClearButtonEnabled(true);
    // Lets the arrow, page and Return keys work the list while the typing focus stays in the
    // search field.
    search_->installEventFilter(this);
    layout->addWidget(search_);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("fontPickerTabs");
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // The tabs are addressed by their Tab value, so their order here matters; retranslate() gives
    // them names and counts.
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    layout->addWidget(tabs_);

    list_ = new QListView(this);
    list_->setObjectName("fontPickerList");
    // Each tab holds one kind of row with one height, so the view may measure a single row for all
    // of them.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->installEventFilter(this);
    delegate_ = new FontRowDelegate(this);
    list_->setItemDelegate(delegate_);
    list_->setModel(web_);
    layout->addWidget(list_, 1);

    empty_ = new QLabel(this);
    empty_->setObjectName("fontPickerEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();
    layout->addWidget(empty_, 1);

    resize(300, 420);

    connect(search_, &QLineEdit::textChanged, this, &FontPickerPopup::applySearch);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        // Setting a model gives the view a fresh selection, so the first row is made current
        // again. The replaced model stays alive as a child of the popup.
        list_->setModel(model(Tab(tab)));
        if (model(Tab(tab))->rowCount() > 0) list_->setCurrentIndex(model(Tab(tab))->index(0));
        updateEmptyState();
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        list_->setCurrentIndex(index);
        chooseCurrent();
    });

    Localisation& l = localisation();
    connect(&l, &Localisation::localeChanged, this, &FontPickerPopup::retranslate);
    // The dictionary can gain texts after the popup was built, so its labels are set again then
    // too.
    connect(&l, &Localisation::dictionaryGrew, this, &FontPickerPopup::retranslate);
    retranslate();
    updateEmptyState();
}

FontPickerPopup::~FontPickerPopup() = default;

FontListModel* FontPickerPopup::model(Tab tab) const {
    return tab == SystemTab ? system_ : web_;
}

void FontPickerPopup::setFontLoader(canvas::FontLoader* loader) {
    delegate_->setLoader(loader);
    // Repaints rows that were drawn before their font arrived. The unique connection keeps a
    // loader that is set twice from causing two updates per font.
    if (loader)
        connect(loader, &canvas::FontLoader::fontLoadFinished, list_->viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
}

// Opens the list at the stack in use. The search is cleared first because rowOfStack() sees only
// filtered rows; a stack found in both lists shows in the web tab, and one found in neither also
// leaves the web tab open.
void FontPickerPopup::prepare(const QString& currentStack) {
    search_->clear(); // resets both lists
    Tab tab = WebTab;
    int row = web_->rowOfStack(currentStack);
    if (row < 0 && (row = system_->rowOfStack(currentStack)) >= 0) tab = SystemTab;
    // The tab comes before the row: changing it swaps the model and selects row 0, which would
    // otherwise overwrite the row chosen below.
    showTab(tab);
    if (row >= 0) {
        const QModelIndex index = model(tab)->index(row);
        list_->setCurrentIndex(index);
        list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    search_->setFocus();
}

void FontPickerPopup::showTab(Tab tab) {
    if (tabs_->currentIndex() != int(tab)) tabs_->setCurrentIndex(int(tab));
}

FontPickerPopup::Tab FontPickerPopup::currentTab() const {
    return Tab(tabs_->currentIndex());
}

int FontPickerPopup::rowCount(Tab tab) const {
    return model(tab)->rowCount();
}

int FontPickerPopup::previewsDrawn() const {
    return delegate_->drawn();
}

// Filters both lists whatever tab is open, since both tab titles show a count and the other tab
// may have the only matches. If neither has one, the tab stays and the empty message appears.
void FontPickerPopup::applySearch(const QString& text) {
    web_->applyFilter(text);
    system_->applyFilter(text);
    // A search that only the other tab answers shows that tab.
    const Tab other = currentTab() == WebTab ? SystemTab : WebTab;
    if (model(currentTab())->rowCount() == 0 && model(other)->rowCount() > 0) showTab(other);
    // Makes the first match current, so Return chooses it without an arrow key.
    if (list_->model()->rowCount() > 0) list_->setCurrentIndex(list_->model()->index(0, 0));
    retranslate(); // the tab counts follow the search
    updateEmptyState();
}

void FontPickerPopup::retranslate() {
    search_->setPlaceholderText(t(canvas::kFontSearchPlaceholderKey));
    empty_->setText(t(canvas::kFontSearchEmptyKey));
    tabs_->setTabText(WebTab,
                      t(canvas::kWebFontsTabKey, {{"count", std::to_string(web_->rowCount())}}));
    tabs_->setTabText(
        SystemTab, t(canvas::kSystemFontsTabKey, {{"count", std::to_string(system_->rowCount())}}));
    list_->setAccessibleName(t(ZUV_TEXT_KEY("fontpicker.list")));
    list_->viewport()->update(); // category names and the sample follow the language
}

// The list and the message share the same space, so exactly one of them is left visible.
void FontPickerPopup::updateEmptyState() {
    const bool empty = list_->model()->rowCount() == 0;
    list_->setVisible(!empty);
    empty_->setVisible(empty);
}

// Stops at the ends instead of wrapping: with 5 rows, row 3 and a step of 10 gives row 4. Without
// a current row any step selects the first.
void FontPickerPopup::moveCurrent(int step) {
    const int n = list_->model()->rowCount();
    if (n == 0) return;
    const QModelIndex current = list_->currentIndex();
    const int row = current.isValid() ? std::clamp(current.row() + step, 0, n - 1) : 0;
    list_->setCurrentIndex(list_->model()->index(row, 0));
}

// Does nothing without a current row, as when a search finds nothing. The popup only reports the
// choice; hiding it is left to the picker's handler.
void FontPickerPopup::chooseCurrent() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    emit chosen(current.data(FontListModel::StackRole).toString());
}

// Handles the same keys for the search field and the list; returning true keeps the widget from
// acting on them as well. Other keys, such as letters, go on to the widget.
bool FontPickerPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != search_ && watched != list_))
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Down:
        moveCurrent(1);
        return true;
    case Qt::Key_Up:
        moveCurrent(-1);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // A viewport 330 high moves 11 rows; the minimum of 1 keeps the key working when the list
        // is lower than a row.
        const int page = std::max(1, list_->viewport()->height() / kWebRowHeight);
        moveCurrent(key->key() == Qt::Key_PageDown ? page : -page);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseCurrent();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}

FontPicker::FontPicker(QWidget* parent) : FontPicker(programFontCatalogue(), parent) {}

FontPicker::FontPicker(FontPickerCatalogue catalogue, QWidget* parent)
    : QToolButton(parent), catalogue_(std::move(catalogue)) {
    setObjectName("fontPicker");
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumWidth(140);
    bindText(this, ZUV_TEXT_KEY("fontpicker.button"), [this](const QString& s) { setToolTip(s); });
    connect(this, &QToolButton::clicked, this, &FontPicker::openPopup);
    // Starts with the first system stack, so the button has a label before any stack is set.
    setCurrentStack(QString::fromUtf8(canvas::SYSTEM_FONT_STACKS[0].stack.data(),
                                      qsizetype(canvas::SYSTEM_FONT_STACKS[0].stack.size())));
}

FontPicker::~FontPicker() {
    delete popup_; // a top-level window, not a child
}

// Changes the stack and label without emitting stackChosen, so setting it from code is not
// reported as a user's choice.
void FontPicker::setCurrentStack(const QString& stack) {
    current_ = stack;
    updateLabel();
}

void FontPicker::setFontLoader(canvas::FontLoader* loader) {
    // Remembered because the popup may not exist yet; openPopup() hands it over on creation.
    loader_ = loader;
    if (popup_) popup_->setFontLoader(loader);
}

// The first row with this stack gives the label, system rows before web rows. A stack in neither
// list is named after its first family: 'Foo Sans', serif shows as Foo Sans.
void FontPicker::updateLabel() {
    QString label;
    for (const auto* rows : {&catalogue_.system, &catalogue_.web})
        for (const auto& row : *rows)
            if (label.isEmpty() && row.stack == current_) label = row.label;
    if (label.isEmpty()) {
        const QStringList families = fontForStack(current_, kPreviewPixels).families();
        label = families.isEmpty() ? current_ : families.front();
    }
    setText(label);
}

// Builds the popup once and reuses it, but prepares and places it anew each time, as the stack,
// the button's position or the screen may have changed.
void FontPicker::openPopup() {
    if (!popup_) {
        // Parentless so that it floats over the editor; its catalogue is ours.
        popup_ = new FontPickerPopup(catalogue_, nullptr);
        popup_->setWindowFlags(Qt::Popup);
        popup_->setFontLoader(loader_);
        connect(popup_, &FontPickerPopup::chosen, this, [this](const QString& stack) {
            // The stack is stored and the popup hidden before the signal goes out, so receivers
            // already see the new state.
            setCurrentStack(stack);
            popup_->hide();
            emit stackChosen(stack);
        });
    }
    popup_->prepare(current_);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Keeps the popup inside the screen sideways: on an area from 0 to 1919, a popup 300 wide
        // wanted at 1800 moves to 1619. The inner max keeps the range valid for clamp when the
        // popup is wider than the screen.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup_->width())));
        // Without room below, the popup goes above the button, but not past the top of the screen:
        // with a button 30 high at y 800 and an area ending at 1079, a popup 420 high would reach
        // 1250, so it opens at 380.
        if (at.y() + popup_->height() > area.bottom())
            at.setY(std::max(area.top(), mapToGlobal(QPoint(0, 0)).y() - popup_->height()));
    }
    popup_->move(at);
    popup_->show();
    popup_->searchField()->setFocus();
}

} // namespace zuv::shell
