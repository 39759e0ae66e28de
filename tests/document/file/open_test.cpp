/*
 * Follows project bytes from disk form to an open project. readProjectFile recognises the form and
 * yields a ProjectFile, projectFromFile turns its record into pages and editor state, and
 * openProjectFile goes from bytes to project while also putting the assets into an image store.
 * The tests check that the starting form makes no difference to the result, that gaps in the
 * record get defaults, and that a failed open leaves no assets behind.
 */
#include "document/file/build.h"
#include "document/file/open.h"

#include "file_test_support.h"

#include <gtest/gtest.h>

namespace zuv::doc::file {
namespace {

using testing::bytesAsset;
using testing::pngBytes;

// The readers take a shared pointer to constant bytes. Moving the string into one here lets a test
// pass a literal or a temporary without keeping it alive itself.
std::shared_ptr<const std::string> shared(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

TEST(ReadProjectFile, EveryFormGivesTheSameRecord) {
    const ProjectFile original = testing::sampleFile();
    const std::string container = encodeContainer(original).value();
    const std::string json = writeJsonForm(original, 2);
    const std::string zip = buildSnapshot(original, {"Saved.zuv", "", ""}).value();
    struct Case {
        const char* name;
        std::string fileName, bytes;
        FileForm form;
        std::string projectName;
    };
    // The content decides the form, not the extension: JSON and ZIP bytes are both recognised
    // under a .zuv name. The project name is the file name without its directory, so dir/a.zuv
    // gives a.zuv, except for a snapshot, where the name stored inside wins over d.zip.
    const Case cases[] = {
        {"container", "dir/a.zuv", container, FileForm::Container, "a.zuv"},
        {"json text", "b.json", json, FileForm::JsonText, "b.json"},
        {"json text under .zuv", "c.zuv", json, FileForm::JsonText, "c.zuv"},
        {"snapshot", "d.zip", zip, FileForm::Snapshot, "Saved.zuv"},
        {"snapshot under another name", "e.zuv", zip, FileForm::Snapshot, "Saved.zuv"},
    };
    for (const auto& c : cases) {
        auto read = readProjectFile(c.fileName, shared(c.bytes));
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.error();
        EXPECT_EQ(read->form, c.form) << c.name;
        EXPECT_EQ(read->name, c.projectName) << c.name;
        EXPECT_EQ(read->file.record, original.record) << c.name;
        EXPECT_EQ(read->file.assets, original.assets) << c.name;
        EXPECT_EQ(read->file.preview, original.preview) << c.name;
        // JSON text has no container to hand back, so the pointer is null there. For a snapshot it
        // is set, because the archive carries a container as an entry.
        EXPECT_EQ(read->containerBytes != nullptr, c.form != FileForm::JsonText) << c.name;
    }
}

TEST(ReadProjectFile, Errors) {
    struct Case {
        const char* name;
        std::string fileName, bytes, error;
    };
    // A .zip name commits the reader to the snapshot path, so plain text gives a snapshot error
    // there and a JSON syntax error under .zuv. Import errors end with the kind of file, and a PNG
    // reports the general word image. In the last row the data URL is well formed, but its bytes
    // do not match the declared PNG type.
    const Case cases[] = {
        {"zip name, not a zip", "a.zip", "not a zip", kInvalidSnapshot},
        {"svg", "a.svg", "<svg/>", std::string(kImportUnavailable) + "svg"},
        {"psd", "a.PSD", "8BPS", std::string(kImportUnavailable) + "psd"},
        {"image", "a.png", pngBytes(), std::string(kImportUnavailable) + "image"},
        {"plain text", "a.zuv", "hello", kJsonSyntaxError},
        {"wrong record", "a.zuv", R"({"format":"other"})", kInvalidProjectFile},
        {"mime mismatch in json", "a.json",
         R"({"format":"zuv-editor","version":1,"document":{},"images":{"a":"data:image/png;base64,aGVsbG8="}})",
         std::string(kAssetMimeMismatch) + "a"},
    };
    for (const auto& c : cases) {
        auto read = readProjectFile(c.fileName, shared(c.bytes));
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
}

TEST(ProjectFromFile, BuildsPagesWithDefaults) {
    ProjectFile file = testing::sampleFile();
    // This is a reference into file.record, so the edits below, including the late one to
    // editingNodeId, change the file that projectFromFile reads.
    Json& doc = file.record["document"];
    doc["pages"].push_back({{"label", ""}}); // no id, no label, no page document
    doc["pages"][1].erase("sceneDoc");
    // The second page now has its scene under document instead of sceneDoc, and the reader has to
    // accept either key.
    doc["pages"][1]["document"] = testing::pageDoc(Json::array());
    doc["editorCamera"] = {{"panX", 3}, {"panY", 4}, {"zoom", 2}};
    doc["editorArtboardLayouts"] = {{"page-1", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}};
    doc["canvasBackgroundColor"] = "#123456";

    auto project = projectFromFile(file, "x.zuv");
    ASSERT_TRUE(project.ok()) << project.error();
    const Project& p = project.value();
    ASSERT_EQ(p.pages.size(), 3u);
    EXPECT_EQ(p.pages[0].id, "page-1");
    EXPECT_EQ(p.pages[0].label, "Home");
    // An empty label counts as missing. The default uses the position counted from one, so index 2
    // becomes Design 3.
    EXPECT_EQ(p.pages[2].label, "Design 3");
    EXPECT_EQ(p.pages[2].id.rfind("page-", 0), 0u);
    // The generated id ends with the index counted from zero, hence -2 for the same page that is
    // labelled Design 3.
    EXPECT_EQ(p.pages[2].id.substr(p.pages[2].id.size() - 2), "-2");
    EXPECT_DOUBLE_EQ(p.pages[2].document.width(), 1200) << "a missing page becomes 1200 x 800";
    for (const auto& page : p.pages)
        EXPECT_TRUE(page.document.isCanvasRoot()) << page.id;
    EXPECT_EQ(p.editingNodeId, "page-2");
    EXPECT_DOUBLE_EQ(p.editorCamera.zoom, 2);
    EXPECT_DOUBLE_EQ(p.editorArtboardLayouts.at("page-1").height, 4);
    EXPECT_EQ(p.canvasBackgroundColor, "#123456");
    EXPECT_EQ(p.fileName, "x.zuv");

    doc["editingNodeId"] = "no-such-page";
    // An editing id that matches no page falls back to the first page, so the editor never starts
    // on a page that does not exist.
    EXPECT_EQ(projectFromFile(file, "x.zuv")->editingNodeId, "page-1");
}

// Here the document is itself the scene and has no pages list. It must become one page with a
// default label, and that page must be the one being edited.
TEST(ProjectFromFile, SinglePageDocumentWithoutPages) {
    ProjectFile file;
    file.record = {{"format", "zuv-editor"},
                   {"version", 1},
                   {"document", testing::pageDoc(Json::array({testing::imageNode("n", "i")}))}};
    auto project = projectFromFile(file, "legacy.zuv");
    ASSERT_TRUE(project.ok()) << project.error();
    ASSERT_EQ(project->pages.size(), 1u);
    EXPECT_EQ(project->pages[0].label, "Design 1");
    EXPECT_EQ(project->editingNodeId, project->pages[0].id);
}

TEST(ProjectFromFile, UnreadablePageFailsTheOpen) {
    ProjectFile file = testing::sampleFile();
    // A page that is present but unreadable fails the whole open. This differs from a page with no
    // scene at all, which is replaced by a blank one.
    file.record["document"]["pages"][0]["sceneDoc"]["version"] = 7;
    EXPECT_FALSE(projectFromFile(file, "x.zuv").ok());
}

TEST(OpenProjectFile, SaveOpenSaveKeepsEverything) {
    // A project saved, opened and saved again writes the same container.
    auto store = ImageStore::openInMemory();
    ASSERT_TRUE(store);
    const ProjectFile original = testing::sampleFile();
    const std::string first = encodeContainer(original).value();
    auto opened = openProjectFile("p.zuv", shared(first), store.get());
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened->images.size(), 2u);
    EXPECT_EQ(opened->hydration.inserted.size(), 2u);
    EXPECT_TRUE(store->contains("img-a"));
    EXPECT_EQ(opened->project.pages.size(), 2u);

    // The image table is empty now: the saved file takes its images from the store.
    auto rebuilt = buildProjectFile(opened->project, nullptr, store.get(), original.preview);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error();
    EXPECT_TRUE(rebuilt->droppedAssets.empty());
    // The loop below looks up the original ids alone, so an extra asset would go unnoticed without
    // this count.
    ASSERT_EQ(rebuilt->file.assets.size(), original.assets.size());
    for (const auto& [id, asset] : original.assets)
        EXPECT_EQ(*rebuilt->file.assets.find(id), asset) << id;
    auto reopened =
        openProjectFile("p.zuv", shared(encodeContainer(rebuilt->file).value()), store.get());
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    // The same store is used again, so the second open finds both images there, where the first
    // had to insert them.
    EXPECT_EQ(reopened->hydration.alreadyStored.size(), 2u);
    EXPECT_EQ(reopened->project.pages[1].label, "About");
}

TEST(OpenProjectFile, FailedBuildRollsBackTheStore) {
    auto store = ImageStore::openInMemory();
    ProjectFile file = testing::sampleFile();
    // The bad version still passes encoding and makes the open fail when the pages are built. The
    // store must not keep the assets of a project that never opened.
    file.record["document"]["pages"][0]["sceneDoc"]["version"] = 7;
    auto opened = openProjectFile("p.zuv", shared(encodeContainer(file).value()), store.get());
    EXPECT_FALSE(opened.ok());
    EXPECT_FALSE(store->contains("img-a")) << "assets of a failed open are taken out again";
}

} // namespace
} // namespace zuv::doc::file
