/*
 * Checks copy, cut and paste of layers through the Qt clipboard. Copying writes the layers in
 * their own format beside a PNG and, when a writer is given, SVG text, and the controller also
 * keeps a held copy. Pasting then chooses between the clipboard's content and that held copy, and
 * adds the result to the page as a history entry. SVG reading and writing and the image table are
 * passed in as callbacks through ClipboardOptions, so the tests replace them with small lambdas or
 * a fake writer.
 */
#include "canvas/clipboard/system_clipboard.h"

#include "../text/gui_app.h"

#include "canvas/render/asset_images.h"
#include "document/edit/layer_clipboard.h"
#include "document/history/history_labels.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::doc;
using zuv::doc::history::PageEditor;

namespace {

// Keys in extra are applied last, so they add to the defaults or replace them.
NodePtr rectAt(const std::string& id, double x, double y, const Json& extra = Json::object()) {
    Json r = {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", 40}, {"height", 20},
              {"fill", "#ff0000"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return Node::make(std::move(r));
}

// b is clipped to a, which is why copying or cutting a alone takes both nodes, while copying b
// alone leaves a behind.
std::shared_ptr<const PageDocument> samplePage() {
    PageDocument doc = createDocument(400, 300).value();
    doc.header["canvasId"] = "page-a";
    doc.nodes = {rectAt("a", 10, 10), rectAt("b", 100, 100, {{"clipTo", "a"}})};
    return std::make_shared<const PageDocument>(std::move(doc));
}

ClipboardOptions withSvg(double pixelRatio);

// A trivial writer standing in for the SVG exporter.
std::optional<std::string> fakeSvg(const PageDocument&, const std::vector<std::string>& ids) {
    // The spaces in front and the newline at the end are there to be trimmed: the copy test
    // expects the text without them. The count in the comment tells how many ids the writer was
    // given.
    return "  <svg xmlns=\"http://www.w3.org/2000/svg\"><!-- " + std::to_string(ids.size()) + " --></svg>\n";
}

ClipboardOptions withSvg(double pixelRatio) {
    ClipboardOptions o;
    o.svg = fakeSvg;
    o.pixelRatio = pixelRatio;
    return o;
}

// The clipboard is shared by the whole process, so it is cleared before each test. The application
// has to exist first, as QGuiApplication::clipboard() depends on it.
class SystemClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zuv::canvas::testing::ensureGuiApp();
        clipboard = QGuiApplication::clipboard();
        clipboard->clear();
    }
    // Owned by QGuiApplication, so the fixture never deletes it.
    QClipboard* clipboard = nullptr;
};

// CRC-32 as PNG chunks carry it.
quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores its numbers with the high byte first: 13 becomes 00 00 00 0d. The length is passed
// explicitly because a zero byte would otherwise end the string.
QByteArray be32(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// A chunk's length counts its data only, while its CRC covers the type name as well, so each name
// is joined to its data before the sum is taken. The 13 is two 4-byte sizes plus 5 more bytes.
QByteArray pngHeader(quint32 width, quint32 height) {
    QByteArray ihdr = "IHDR" + be32(width) + be32(height) + QByteArray::fromHex("0806000000");
    QByteArray idat = "IDAT" + QByteArray::fromHex("789c030000000001"); // a few bytes only
    QByteArray iend = "IEND";
    return QByteArray::fromHex("89504e470d0a1a0a") + be32(13) + ihdr + be32(crc32(ihdr)) +
           be32(8) + idat + be32(crc32(idat)) + be32(0) + iend + be32(crc32(iend));
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

} // namespace

TEST_F(SystemClipboardTest, CopyWritesOurFormatSvgTextAndAReadablePng) {
    PageEditor editor(samplePage());
    editor.setSelection({"a"});
    LayerClipboardController controller(withSvg(2));
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    const QMimeData* mime = clipboard->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(controller.held().systemWriteSucceeded);
    // a and b, which clips to it.
    EXPECT_EQ(controller.held().setIds, (std::vector<std::string>{"a", "b"}));
    auto decoded = edit::decodeLayerClipboard(mime->data(edit::kLayersMimeType).toStdString());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->nodes.size(), 2u);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- 2 --></svg>";
    // The same trimmed SVG goes out as plain text, as HTML behind a charset tag and as
    // image/svg+xml.
    EXPECT_EQ(mime->text().toStdString(), svg);
    EXPECT_EQ(mime->html().toStdString(), "<meta charset=\"utf-8\">" + svg);
    EXPECT_EQ(mime->data("image/svg+xml").toStdString(), svg);
    EXPECT_EQ(controller.held().svgText, svg);
    // The PNG is the selection's bounds (10..140 x 10..120) at twice the size, red where a is.
    QImage png = QImage::fromData(mime->data("image/png"), "PNG");
    ASSERT_FALSE(png.isNull());
    // 130 x 110 page units at a pixel ratio of 2.
    EXPECT_EQ(png.size(), QSize(260, 220));
    EXPECT_EQ(QColor(png.pixel(10, 10)), QColor(255, 0, 0));
    // This pixel is page point (135, 15), to the right of a and above b, so the PNG must keep it
    // transparent.
    EXPECT_EQ(qAlpha(png.pixel(250, 10)), 0);
}

TEST_F(SystemClipboardTest, WithoutAnSvgWriterOnlyOurFormatAndThePngAreWritten) {
    PageEditor editor(samplePage());
    editor.setSelection({"b"});
    LayerClipboardController controller;
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    const QMimeData* mime = clipboard->mimeData();
    EXPECT_FALSE(mime->hasText());
    EXPECT_FALSE(mime->hasFormat("image/svg+xml"));
    EXPECT_TRUE(mime->hasFormat("image/png"));
    EXPECT_FALSE(controller.held().svgText.has_value());
    // With nothing selected the copy reports false.
    editor.setSelection({});
    EXPECT_FALSE(controller.copySelected(editor, *clipboard));
}

TEST_F(SystemClipboardTest, PasteRoundTripMakesLinkedCopiesInOneEntry) {
    PageEditor editor(samplePage());
    editor.setSelection({"a"});
    LayerClipboardController controller(withSvg(1));
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    size_t entries = editor.getHistoryEntries().size();
    auto pasted = controller.paste(editor, clipboard->mimeData(), Point{200, 150});
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    EXPECT_TRUE(*pasted);
    // Both layers arrive in a single entry, so one undo takes back the whole paste.
    ASSERT_EQ(editor.getHistoryEntries().size(), entries + 1);
    EXPECT_EQ(editor.getHistoryEntries().back().name, history::historyEntryName("clipboard"));
    const PageDocument& doc = *editor.doc();
    ASSERT_EQ(doc.nodes.size(), 4u);
    // Copies are appended after the two originals and keep their order.
    const Node& a2 = *doc.nodes[2];
    const Node& b2 = *doc.nodes[3];
    EXPECT_NE(a2.id(), "a");
    // The clip reference must follow the new id; left at "a" it would tie the copy to the
    // original.
    EXPECT_EQ(*b2.clipTo(), a2.id());
    // Centred on the view: the copies' box 10..140 x 10..120 has its centre at (75, 65).
    EXPECT_DOUBLE_EQ(a2.x(), 10 + 125);
    EXPECT_DOUBLE_EQ(a2.y(), 10 + 85);
    // The paste also moves the selection onto the copies.
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{a2.id(), b2.id()}));
}

TEST_F(SystemClipboardTest, CutRemovesTheCopiedNodes) {
    PageEditor editor(samplePage());
    editor.setSelection({"a"});
    LayerClipboardController controller;
    auto cut = controller.cutSelected(editor, *clipboard);
    ASSERT_TRUE(cut.ok()) << cut.error();
    // b goes with a, its clip base, so the page ends up empty.
    EXPECT_TRUE(editor.doc()->nodes.empty());
    EXPECT_EQ(editor.getHistoryEntries().back().name, history::historyEntryName("delete"));
    // Another instance pasting our format: the bytes alone are enough.
    PageEditor other(std::make_shared<const PageDocument>(createDocument(400, 300).value()));
    // A new controller has no held copy, so the layers can only come from the clipboard's bytes.
    LayerClipboardController elsewhere;
    auto pasted = elsewhere.paste(other, clipboard->mimeData(), Point{0, 0});
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    EXPECT_EQ(other.doc()->nodes.size(), 2u);
}

TEST_F(SystemClipboardTest, ContentFromAnotherProgramWinsOverTheHeldCopy) {
    PageEditor editor(samplePage());
    editor.setSelection({"a"});
    LayerClipboardController controller(withSvg(1));
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    // Another program puts a picture on the clipboard.
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    // setMimeData() takes ownership, so this object is not deleted here.
    auto* mime = new QMimeData;
    mime->setData("image/png", pngOf(picture));
    clipboard->setMimeData(mime);
    auto pasted = controller.paste(editor, clipboard->mimeData(), Point{100, 100});
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    const Node& image = *editor.doc()->nodes.back();
    EXPECT_EQ(image.kind(), NodeKind::Image);
    // A 30 x 20 picture centred on (100, 100) starts at 100 - 15 = 85 and 100 - 10 = 90.
    EXPECT_EQ(image.box(), (Rect{85, 90, 30, 20}));
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(image.string("src").rfind("data:image/png;base64,", 0), 0u);
    EXPECT_EQ(editor.getHistoryEntries().back().name, history::historyEntryName("addLayer"));
    // When the system write had failed, the held copy always wins.
    edit::LayerClipboard held = controller.held();
    held.systemWriteSucceeded = false;
    EXPECT_EQ(readPasteContent(clipboard->mimeData(), held).source, PasteSource::HeldLayers);
    // Plain text equal to what we wrote still counts as our write.
    held.systemWriteSucceeded = true;
    QMimeData ours;
    ours.setText(QString::fromStdString(*held.svgText));
    EXPECT_EQ(readPasteContent(&ours, held).source, PasteSource::HeldLayers);
}

TEST_F(SystemClipboardTest, ABigPageImageIsFittedWithinTheLayout) {
    PageEditor editor(samplePage());
    LayerClipboardController controller;
    QImage big(1000, 500, QImage::Format_RGB32);
    big.fill(Qt::white);
    QMimeData mime;
    mime.setData("image/png", pngOf(big));
    ASSERT_TRUE(controller.paste(editor, &mime, std::nullopt).ok());
    const Node& image = *editor.doc()->nodes.back();
    EXPECT_DOUBLE_EQ(image.width(), 320); // 80 % of the page width, aspect kept
    // The scale is 320 / 1000 = 0.32, and 500 x 0.32 = 160.
    EXPECT_DOUBLE_EQ(image.height(), 160);
    // Without an anchor the image is centred across the 400 wide page.
    EXPECT_DOUBLE_EQ(image.x() + image.width() / 2, 200);
}

TEST_F(SystemClipboardTest, BadClipboardDataIsRefusedWithoutAnEntry) {
    // A PNG whose header declares 100 000 x 100 000 pixels, with no pixel data after it.
    QByteArray hugePng = pngHeader(100000, 100000);
    // Used cut in half, and whole under a type that paste does not take, where the type alone must
    // cause the refusal.
    QByteArray goodPng = pngOf(QImage(8, 8, QImage::Format_RGB32));
    struct Case {
        const char* name;
        const char* type;
        QByteArray bytes;
        const char* error;
    };
    // Each case names the exact error it expects. The 200000 open brackets could exhaust the stack
    // of a parser that recurses without a depth limit, and the two oversized inputs are a single
    // byte over their limits.
    const Case cases[] = {
        {"our format, garbage", edit::kLayersMimeType, "{\"format\":\"zuv-layers\",", edit::kClipboardMalformed},
        {"our format, deep", edit::kLayersMimeType, QByteArray(200000, '['), edit::kClipboardMalformed},
        {"our format, other version", edit::kLayersMimeType, R"({"format":"zuv-layers","version":9,"nodes":[]})",
         edit::kClipboardForeign},
        {"image declaring a huge size", "image/png", hugePng, kImageTooLarge},
        {"truncated image", "image/png", goodPng.left(goodPng.size() / 2), kImageUndecodable},
        {"oversized image bytes", "image/png", QByteArray(kMaxPastedImageBytes + 1, 'x'), kImageTooLarge},
        {"wrong type", "application/octet-stream", goodPng, kPasteNothing},
        {"svg without a reader", "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>", kPasteSvgUnsupported},
        {"oversized text", "text/plain", QByteArray(kMaxPastedTextBytes + 1, 'a'), edit::kClipboardTooLarge},
    };
    for (const Case& c : cases) {
        // A fresh editor and controller for each case, so neither a held copy nor a history entry
        // can carry over.
        PageEditor editor(samplePage());
        DocumentPtr before = editor.doc();
        size_t entries = editor.getHistoryEntries().size();
        LayerClipboardController controller;
        QMimeData mime;
        mime.setData(c.type, c.bytes);
        auto out = controller.paste(editor, &mime, Point{0, 0});
        ASSERT_FALSE(out.ok()) << c.name;
        EXPECT_EQ(out.error(), c.error) << c.name;
        // Compares the document pointer itself, which is stricter than equal contents: a refused
        // paste must not even swap in an identical page.
        EXPECT_EQ(editor.doc(), before) << c.name;
        EXPECT_EQ(editor.getHistoryEntries().size(), entries) << c.name;
    }
    // Nothing at all.
    PageEditor editor(samplePage());
    LayerClipboardController controller;
    // No clipboard data and no held copy either, so there is nothing to fall back on.
    EXPECT_EQ(controller.paste(editor, nullptr, {}).error(), kPasteNothing);
}

TEST_F(SystemClipboardTest, PastedLayersNeverKeepLocalFileReferences) {
    PageEditor editor(samplePage());
    LayerClipboardController controller;
    QMimeData mime;
    mime.setData(edit::kLayersMimeType,
                 R"J({"format":"zuv-layers","version":1,"nodes":[{"id":"i","kind":"image","x":0,"y":0,
                 "width":10,"height":10,"src":"file:///etc/shadow","fill":"url(file:///tmp/x.png)"}]})J");
    auto out = controller.paste(editor, &mime, Point{0, 0});
    ASSERT_TRUE(out.ok()) << out.error();
    const Node& image = *editor.doc()->nodes.back();
    EXPECT_EQ(image.kind(), NodeKind::Image);
    // Searching the whole dump covers src and fill together, and any other property that might
    // carry the path. The layer itself is still pasted.
    EXPECT_EQ(image.json().dump().find("file:"), std::string::npos);
}

TEST_F(SystemClipboardTest, SvgTextGoesToTheGivenReader) {
    PageEditor editor(samplePage());
    // Captured by reference in the reader below, so it is declared before the options and the
    // controller that hold the lambda.
    std::string seen;
    ClipboardOptions options;
    options.svgImport = [&](const std::string& text) -> std::optional<std::vector<NodePtr>> {
        seen = text;
        return std::vector<NodePtr>{rectAt("from-svg", 0, 0)};
    };
    LayerClipboardController controller(options);
    QMimeData mime;
    // Set as plain text only, without the image/svg+xml type, so the SVG has to be recognised from
    // the text.
    mime.setText("<svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>");
    auto out = controller.paste(editor, &mime, Point{50, 50});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(seen, "<svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>");
    // The two sample nodes plus the one the reader returned.
    EXPECT_EQ(editor.doc()->nodes.size(), 3u);
    EXPECT_EQ(editor.getHistoryEntries().back().name, history::historyEntryName("addLayer"));
}

TEST_F(SystemClipboardTest, PasteWithoutAnEventUsesTheHeldCopy) {
    PageEditor editor(samplePage());
    editor.setSelection({"b"});
    LayerClipboardController controller;
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    // Null clipboard data is no error here, because the earlier copy is still held by the
    // controller.
    auto out = controller.paste(editor, nullptr, std::nullopt);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(editor.doc()->nodes.size(), 3u);
    // No anchor: 20 off the original, and b's clip base a still fits on the same page.
    const Node& copy = *editor.doc()->nodes.back();
    EXPECT_DOUBLE_EQ(copy.x(), 120);
    // a was not copied along, so the reference is kept rather than renamed.
    EXPECT_EQ(*copy.clipTo(), "a");
}

TEST_F(SystemClipboardTest, CopiedImagesTravelWithTheLayers) {
    PageDocument doc = createDocument(400, 300).value();
    // The node carries only an image id, which means nothing to another instance unless the
    // picture travels too.
    doc.nodes = {Node::make({{"id", "i"}, {"kind", "image"}, {"imageId", "img-7"}, {"x", 0}, {"y", 0},
                             {"width", 10}, {"height", 10}})};
    PageEditor editor(std::make_shared<const PageDocument>(doc));
    editor.setSelection({"i"});
    ClipboardOptions options;
    // Asked for the picture behind an id while copying; an unknown id gives nullopt.
    options.imageDataUrl = [](const std::string& id) -> std::optional<std::string> {
        if (id == "img-7") return std::string("data:image/png;base64,AAAA");
        return std::nullopt;
    };
    LayerClipboardController controller(options);
    ASSERT_TRUE(controller.copySelected(editor, *clipboard));
    // Another instance receives the image for its own table.
    std::map<std::string, std::string> stored;
    ClipboardOptions receiving;
    // The receiving side gets the pictures keyed by image id, to put in its own table.
    receiving.storeImages = [&](const std::map<std::string, std::string>& images) { stored = images; };
    PageEditor other(std::make_shared<const PageDocument>(createDocument(400, 300).value()));
    LayerClipboardController elsewhere(receiving);
    ASSERT_TRUE(elsewhere.paste(other, clipboard->mimeData(), Point{0, 0}).ok());
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"img-7", "data:image/png;base64,AAAA"}}));
    // The id is unchanged by the paste, so it still matches the key the picture was stored under.
    EXPECT_EQ(other.doc()->nodes.back()->string("imageId"), "img-7");
}
