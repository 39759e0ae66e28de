// ProjectStore: documents, projects and change notices. Pages are in
// project_store_pages.cpp, workspace and file identity in project_store_workspace.cpp.

#include "project_store.h"

#include "document/layout/layout_commands.h"

#include "document/ids.h"
#include "document/serialise.h"

#include <algorithm>
#include <cctype>

namespace zuv::doc::store {

// Finds pages inside an open document and carries documents through their life in the store:
// created, listed, made active, moved, closed. New and loaded projects build their pages first,
// then call beginDocument, which lists an empty document and makes it active, and only then fill
// it in and send a second notice. Every page goes through makePage, which gives it its editor and
// layout pass. activeId_ decides which document is shown; while it is empty, the unlisted start-up
// document stands in if it still exists. Changes end in notify, which runs listeners
// synchronously.
const StorePage* OpenDocument::page(const std::string& id) const {
    for (const auto& p : pages)
        if (p.id == id) return &p;
    return nullptr;
}

StorePage* OpenDocument::page(const std::string& id) {
    for (auto& p : pages)
        if (p.id == id) return &p;
    return nullptr;
}

// Position of the page in page order, or -1 when the document has no page with this id.
int OpenDocument::pageIndex(const std::string& id) const {
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].id == id) return int(i);
    return -1;
}

std::string projectFileNameForLabel(const std::string& label) {
    std::string name = label.empty() ? std::string(kDefaultProjectLabel) : label;
    std::string lower = name;
    // tolower needs a value in unsigned char range, so the lambda takes unsigned char; bytes above
    // 127, as in UTF-8 names, could otherwise arrive negative.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The size check keeps the subtraction from wrapping on short names. "Poster" becomes
    // "Poster.zuv", while "Poster.ZUV" is kept as typed because only the lowered copy is compared.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".zuv") != 0) name += ".zuv";
    return name;
}

namespace {

// The canvas root every new project starts with: an empty page of the given size whose
// fixed background is carried into the promoted root (transparent).
Result<PageDocument> newProjectPage(double width, double height, const std::string& pageId) {
    // Sizes below the minimum are raised to it, so a width of 0 or -50 gives MIN_DOC_SIZE. The
    // page id goes in as canvasId, so the caller must choose the id before building the page.
    auto created = createDocument(std::max(width, MIN_DOC_SIZE), std::max(height, MIN_DOC_SIZE),
                                  kNewProjectPageBackground, Json{{"canvasId", pageId}});
    if (!created) return created;
    return promoteFixedPageToFrame(created.value());
}

} // namespace

ProjectStore::ProjectStore(history::Clock clock)
    : clock_(clock ? std::move(clock) : history::Clock(history::systemClockMs)) {
    // Takes the first document number, so this one is "document-1" and the first listed document
    // is "document-2". It is kept out of documents_, which is why documents() doesn't show it.
    startup_ = makeDocument();
    const std::string id = pageId(true);
    auto page = newProjectPage(kDefaultPageWidth, kDefaultPageHeight, id);
    // createDocument cannot fail for these constant arguments.
    startup_->pages.push_back(
        makePage(id, kDefaultProjectLabel, "design", page ? page.value() : PageDocument{}));
    startup_->editingNodeId = id;
    startup_->editingNodeIds = {id};
    startup_->editorArtboardLayouts[id] = {0, 0, kDefaultPageWidth, kDefaultPageHeight};
}

ProjectStore::~ProjectStore() = default;

std::unique_ptr<OpenDocument> ProjectStore::makeDocument() {
    auto doc = std::make_unique<OpenDocument>();
    doc->id = "document-" + std::to_string(++documentCounter_);
    return doc;
}

// Builds a complete page around a document. An empty canvas type falls back to "design", and the
// editor shares the store's clock.
StorePage ProjectStore::makePage(std::string id, std::string label, std::string canvasType,
                                 PageDocument document) {
    StorePage page;
    page.id = std::move(id);
    page.label = std::move(label);
    page.canvasType = canvasType.empty() ? std::string("design") : std::move(canvasType);
    page.editor = std::make_unique<history::PageEditor>(
        std::make_shared<const PageDocument>(std::move(document)), clock_);
    // Must follow the creation of the editor, since the pass reads the editor's current document.
    installLayoutPass(page);
    return page;
}

void ProjectStore::installLayoutPass(StorePage& page) {
    // Each page gets a pass of its own, holding the measurer set at this moment. A later measurer
    // reaches the page only when the pass is installed again.
    auto pass = std::make_shared<layout::TextLayoutPass>(measurer_);
    pass->startPage(*page.editor->doc()); // stored text boxes stay until their text changes
    layout::installTextAndLayoutPass(*page.editor, std::move(pass));
}

void ProjectStore::setTextMeasurer(std::shared_ptr<const layout::TextMeasurer> measurer) {
    measurer_ = std::move(measurer);
    // Walks listed documents as well as the start-up one, so pages in background documents don't
    // keep the old measurer.
    for (auto& doc : documents_)
        for (StorePage& p : doc->pages) installLayoutPass(p);
    if (startup_)
        for (StorePage& p : startup_->pages) installLayoutPass(p);
}

std::string ProjectStore::pageId(bool decimalCounter) {
    // A clock reading before the epoch counts as 0; cast to unsigned, it would turn into a huge
    // number.
    const auto ms = static_cast<unsigned long long>(std::max<std::int64_t>(0, clock_()));
    // The counter runs across all documents of the store and tells apart ids of the same form made
    // within one millisecond.
    const unsigned long long n = pageCounter_++;
    return "page-" + toBase36(ms) + "-" + (decimalCounter ? std::to_string(n) : toBase36(n));
}

std::vector<const OpenDocument*> ProjectStore::documents() const {
    std::vector<const OpenDocument*> out;
    for (const auto& d : documents_)
        out.push_back(d.get());
    return out;
}

std::optional<std::string> ProjectStore::activeDocumentId() const {
    if (activeId_.empty()) return std::nullopt;
    return activeId_;
}

const OpenDocument* ProjectStore::active() const {
    // The cast only lets both versions share one lookup; activeMutable changes nothing itself.
    return const_cast<ProjectStore*>(this)->activeMutable();
}

OpenDocument* ProjectStore::activeMutable() {
    if (!activeId_.empty()) return documentMutable(activeId_);
    // Null once beginDocument has dropped the start-up document, so after the last close callers
    // get no document.
    return startup_.get();
}

const OpenDocument* ProjectStore::document(const std::string& id) const {
    return const_cast<ProjectStore*>(this)->documentMutable(id);
}

OpenDocument* ProjectStore::documentMutable(const std::string& id) {
    for (auto& d : documents_)
        if (d->id == id) return d.get();
    return nullptr;
}

void ProjectStore::suspendActive() {
    // A put-aside document keeps everything in its own record; only the pans still queued
    // for the frame belong to the store and must land in it first.
    flushCameraUpdates();
}

std::string ProjectStore::beginDocument() {
    // Runs while activeId_ still names the old document, so queued pans land there and not in the
    // new one.
    suspendActive();
    // Ends the start-up document for good; pointers to it or its pages are invalid from here on.
    startup_.reset();
    auto doc = makeDocument();
    const std::string id = doc->id;
    documents_.push_back(std::move(doc));
    activeId_ = id;
    // Listeners run here while the new document still has no pages; callers that fill it notify
    // again afterwards.
    notify(kDocumentsChanged | kPagesChanged | kFocusChanged | kCameraChanged | kFileChanged, id);
    return id;
}

bool ProjectStore::switchDocument(const std::string& id) {
    if (id == activeId_) {
        setWelcomeOpen(false);
        return true;
    }
    if (!documentMutable(id)) return false;
    suspendActive();
    activeId_ = id;
    welcomeOpen_ = false;
    notify(kDocumentsChanged | kPagesChanged | kFocusChanged | kCameraChanged | kFileChanged |
               kViewStateChanged,
           id);
    return true;
}

bool ProjectStore::closeDocument(const std::string& id, const std::function<bool()>& confirm) {
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&](const auto& d) { return d->id == id; });
    if (it == documents_.end()) return false;
    // A clean document closes without asking. For a dirty one, a missing confirm counts as a
    // refusal.
    if ((*it)->isDirty && !(confirm && confirm())) return false;
    const bool wasActive = id == activeId_;
    if (wasActive) {
        // Pans queued for the closing document are dropped, as a later flush would apply them to
        // whichever document is active next.
        pendingPanX_ = pendingPanY_ = 0;
        panPending_ = false;
    }
    documents_.erase(it);
    if (documents_.empty()) {
        activeId_.clear();
        welcomeOpen_ = true;
    } else if (wasActive) {
        // With A, B and C open and A active, closing A activates C, the last in tab order. Closing
        // a background document leaves the active one alone.
        activeId_ = documents_.back()->id;
    }
    notify(kDocumentsChanged | kPagesChanged | kFocusChanged | kCameraChanged | kFileChanged |
               kViewStateChanged,
           id);
    return true;
}

bool ProjectStore::closeProject(const std::function<bool()>& confirm) {
    if (activeId_.empty()) return false;
    return closeDocument(activeId_, confirm);
}

Result<std::string> ProjectStore::newZuvProject(const NewProjectOptions& options) {
    const std::string pid = pageId(true);
    // Built before beginDocument, so a failure returns with the open documents and the start-up
    // state untouched.
    auto page = newProjectPage(options.width, options.height, pid);
    if (!page) return Error{page.error()};
    // Read now because the page is moved into makePage below.
    const double width = page->width(), height = page->height();
    const std::string id = beginDocument();
    OpenDocument& doc = *documentMutable(id);
    const std::string label =
        options.label.empty() ? std::string(kDefaultProjectLabel) : options.label;
    doc.pages.push_back(makePage(pid, label, options.canvasType, std::move(page).value()));
    doc.editingNodeId = pid;
    doc.editingNodeIds = {pid};
    doc.editorArtboardLayouts[pid] = {0, 0, width, height};
    doc.fileName = projectFileNameForLabel(options.label);
    doc.editorPageSession = ++pageSession_;
    welcomeOpen_ = false;
    notify(kDocumentsChanged | kPagesChanged | kFocusChanged | kFileChanged | kViewStateChanged,
           id);
    return id;
}

Result<std::string> ProjectStore::loadZuvProject(LoadProjectRequest request) {
    Project& project = request.project;
    std::vector<StorePage> pages;
    for (PageRecord& record : project.pages) {
        // Records without an id get a generated one, with its counter in base 36 where new
        // projects use decimal.
        std::string id = record.id.empty() ? pageId(false) : std::move(record.id);
        pages.push_back(makePage(std::move(id), std::move(record.label),
                                 std::move(record.canvasType), std::move(record.document)));
    }
    // Guarantees at least one page, which the pages[0] fallback for the focused page relies on.
    if (pages.empty()) {
        const std::string pid = pageId(true);
        auto page = newProjectPage(kDefaultPageWidth, kDefaultPageHeight, pid);
        if (!page) return Error{page.error()};
        pages.push_back(makePage(pid, kDefaultProjectLabel, "design", std::move(page).value()));
    }
    const std::string id = beginDocument();
    OpenDocument& doc = *documentMutable(id);
    doc.pages = std::move(pages);
    // A stored focus that names no loaded page falls back to the first page.
    doc.editingNodeId = doc.page(project.editingNodeId) ? project.editingNodeId : doc.pages[0].id;
    doc.editingNodeIds = {doc.editingNodeId};
    // Layouts of pages that aren't in the project are dropped.
    for (auto& [pid, layout] : project.editorArtboardLayouts)
        if (doc.page(pid)) doc.editorArtboardLayouts[pid] = layout;
    doc.editorCamera = project.editorCamera;
    doc.canvasBackgroundColor = project.canvasBackgroundColor.empty()
                                    ? std::string(DEFAULT_CANVAS_BACKGROUND)
                                    : project.canvasBackgroundColor;
    doc.images = std::move(request.images);
    doc.fileName = request.fileName.empty() ? std::string(kDefaultFileName) : request.fileName;
    doc.filePath = std::move(request.filePath);
    doc.isDirty = false;
    doc.editorPageSession = ++pageSession_;
    welcomeOpen_ = false;
    notify(kDocumentsChanged | kPagesChanged | kFocusChanged | kCameraChanged | kLayoutsChanged |
               kFileChanged | kDirtyChanged | kViewStateChanged | kImagesChanged,
           id);
    return id;
}

Result<std::string> ProjectStore::restoreCrashDraft(PageDocument document, std::string label,
                                                    std::string pageId) {
    LoadProjectRequest request;
    PageRecord record;
    record.id = std::move(pageId);
    record.label = kDefaultProjectLabel;
    record.document = std::move(document);
    request.project.pages.push_back(std::move(record));
    request.fileName = label.empty() ? std::string(kDefaultFileName) : std::move(label);
    auto loaded = loadZuvProject(std::move(request));
    if (!loaded) return loaded;
    OpenDocument& doc = *documentMutable(loaded.value());
    // loadZuvProject leaves the document clean, so the flag is set afterwards and announced
    // separately. The revision isn't raised.
    doc.isDirty = true;
    notify(kDirtyChanged, doc.id);
    return loaded;
}

void ProjectStore::markDirty(OpenDocument& doc, std::uint32_t flags,
                             std::vector<std::string> pages) {
    // Rises on every change, even when the document is already dirty, so a save can tell whether
    // editing went on meanwhile. kDirtyChanged is added only on the step from clean to dirty.
    ++doc.revision;
    if (!doc.isDirty) {
        doc.isDirty = true;
        flags |= kDirtyChanged;
    }
    notify(flags, doc.id, std::move(pages));
}

SubscriptionId ProjectStore::subscribe(ChangeListener listener) {
    const SubscriptionId id = nextListener_++;
    // An empty listener still uses up an id but is never stored, so unsubscribing it does nothing.
    if (listener) listeners_.push_back({id, std::make_shared<ChangeListener>(std::move(listener))});
    return id;
}

void ProjectStore::unsubscribe(SubscriptionId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void ProjectStore::notify(std::uint32_t flags, const std::string& documentId,
                          std::vector<std::string> pageIds) {
    if (flags == 0) return;
    const StoreChange change{flags, documentId, std::move(pageIds)};
    // A listener removed by an earlier one in this round is not called.
    const auto round = listeners_;
    // Iterates over the copy, so a listener added during the round first hears the next notice.
    // The copy also shares ownership of each function, which keeps one alive while it unsubscribes
    // itself.
    for (const Listener& l : round) {
        const bool stillSubscribed = std::any_of(listeners_.begin(), listeners_.end(),
                                                 [&](const Listener& x) { return x.id == l.id; });
        if (stillSubscribed) (*l.fn)(change);
    }
}

bool ProjectStore::moveDocument(const std::string& id, size_t toIndex) {
    auto it = std::find_if(documents_.begin(), documents_.end(),
                           [&](const std::unique_ptr<OpenDocument>& d) { return d->id == id; });
    if (it == documents_.end()) return false;
    size_t from = size_t(it - documents_.begin());
    // The target is the final position after removal. With A, B and C, moving A to 9 clamps to 2;
    // erasing leaves B, C, and inserting at 2 gives B, C, A.
    size_t to = std::min(toIndex, documents_.size() - 1);
    if (from == to) return false;
    std::unique_ptr<OpenDocument> moved = std::move(*it);
    documents_.erase(it);
    documents_.insert(documents_.begin() + std::ptrdiff_t(to), std::move(moved));
    notify(kDocumentsChanged, id);
    return true;
}

} // namespace zuv::doc::store
