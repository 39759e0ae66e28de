/*
 * Covers the way from an open project to a file ready for saving: finding the asset ids a document
 * refers to, fetching their bytes from a table or a store, and building the versioned file record.
 * It also checks how several pages are folded into one design document and how file names map to
 * save formats. Missing assets do not stop a build; they are listed in its result, and a separate
 * call turns that list into an error.
 */
#include "document/file/build.h"
#include "document/file/collect.h"
#include "document/file/file_types.h"

#include "document/serialise.h"
#include "file_test_support.h"

#include <gtest/gtest.h>

namespace zuv::doc::file {
namespace {

using testing::bytesAsset;
using testing::pngBytes;

using Ids = std::vector<std::string>;

TEST(CollectAssets, PerKind) {
    struct Case {
        const char* name;
        Json document;
        const char* kind;
        Ids ids;
    };
    // Expected ids come in order of first appearance and without repeats, so the second img-1 adds
    // nothing. The empty imageId is skipped, an imageId on a rect is ignored although its assetId
    // counts, and the plain string among the nodes is passed over. A page may hold its content
    // under sceneDoc or document, and a null sceneDoc contributes nothing.
    const Json designPage = {
        {"nodes",
         {{{"kind", "image"}, {"imageId", "img-1"}, {"maskId", "mask-1"}},
          {{"kind", "rect"}, {"imageId", "not-collected"}, {"assetId", "a-1"}},
          {{"kind", "image"}, {"imageId", "img-1"}},
          {{"kind", "image"}, {"imageId", ""}},
          "not a node"}},
        {"pages",
         {{{"sceneDoc", {{"nodes", {{{"kind", "image"}, {"imageId", "img-2"}}}}}}},
          {{"document", {{"nodes", {{{"kind", "video"}, {"assetId", "vid-1"}}}}}}},
          {{"sceneDoc", nullptr}}}}};
    // The audio-7 clip and the au-2 track have no assetId, so nodeId and id stand in for it. Ids
    // are expected from tracks, then loose clips, overlays and audio tracks.
    const Json clip = {
        {"timeline",
         {{"tracks",
           {{{"clips", {{{"assetId", "c-1"}}, {{"nodeId", "audio-7"}}}}},
            {{"items", {{{"assetId", "c-2"}}}}}}},
          {"clips", {{{"assetId", "c-3"}}}}}},
        {"clips", {{{"assetId", "c-4"}}}},
        {"overlays", {{{"pipAssetId", "o-1"}, {"assetId", "o-2"}, {"imageId", "o-3"}}}},
        {"audioTracks", {{{"assetId", "au-1"}}, {{"id", "au-2"}}}}};
    // A texture may be a bare id, an object with assetId or an object with id; all three forms
    // must be collected.
    const Json model = {
        {"modelAssetId", "m-1"},
        {"previewAssetId", "m-2"},
        {"textures", {"t-1", {{"assetId", "t-2"}}, {{"id", "t-3"}}}},
        {"material",
         {{"mapAssetId", "mat-1"}, {"normalMapAssetId", "mat-2"}, {"aoMapAssetId", "mat-3"}}},
        {"nodes", {{{"assetId", "n-1"}, {"modelAssetId", "n-2"}, {"textureId", "n-3"}}}}};
    // Here textures is an object instead of a list. Its values are read as above, and the keys
    // base and normal do not turn up as ids.
    const Json textureRecord = {{"textures", {{"base", "t-1"}, {"normal", {{"assetId", "t-2"}}}}}};
    const Case cases[] = {
        {"design", designPage, "design", {"img-1", "mask-1", "a-1", "img-2", "vid-1"}},
        {"clip",
         clip,
         "clip",
         {"c-1", "audio-7", "c-2", "c-3", "c-4", "o-1", "o-2", "o-3", "au-1", "au-2"}},
        {"model3d",
         model,
         "model3d",
         {"m-1", "m-2", "t-1", "t-2", "t-3", "mat-1", "mat-2", "mat-3", "n-1", "n-2", "n-3"}},
        {"model3d texture record", textureRecord, "model3d", {"t-1", "t-2"}},
        {"empty", Json::object(), "design", {}},
    };
    // Comparing whole lists makes the order part of the contract, not just the set of ids.
    for (const auto& c : cases)
        EXPECT_EQ(collectAssetIds(c.document, c.kind), c.ids) << c.name;
}

TEST(CollectAssets, TableFirstThenStoreElseUnavailable) {
    AssetMap table, store;
    // Id a exists in both places with different bytes, so the comparison shows which source
    // answered.
    table.insert("a", bytesAsset("image/png", pngBytes("table")));
    store.insert("a", bytesAsset("image/png", pngBytes("store")));
    store.insert("b", bytesAsset("image/png", pngBytes("store b")));
    EXPECT_EQ(readRequiredAsset("a", &table, &store)->bytes.view(), pngBytes("table"));
    EXPECT_EQ(readRequiredAsset("b", &table, &store)->bytes.view(), pngBytes("store b"));
    EXPECT_EQ(readRequiredAsset("c", &table, &store).error(), "asset-unavailable:c");
    // Both sources may be null; the lookup then fails with the id in the error text.
    EXPECT_EQ(readRequiredAsset("a", nullptr, nullptr).error(), "asset-unavailable:a");
}

TEST(BuildZuvFile, VersionKindAndDroppedAssets) {
    AssetMap table;
    table.insert("img-1", bytesAsset("image/png", pngBytes()));
    const Json doc = testing::pageDoc(
        Json::array({testing::imageNode("n1", "img-1"), testing::imageNode("n2", "img-gone")}));

    // Without a kind the builder produces a version 1 record that has no kind key at all.
    BuildRequest plain;
    plain.document = doc;
    plain.table = &table;
    BuiltFile v1 = buildZuvFile(plain);
    EXPECT_EQ(v1.file.version(), 1);
    EXPECT_FALSE(v1.file.record.contains("kind"));
    EXPECT_EQ(v1.file.assets.size(), 1u);
    EXPECT_EQ(v1.droppedAssets, Ids{"img-gone"}) << "a dropped image is reported, not hidden";
    EXPECT_TRUE(isValidProjectFile(projectFileToRecord(v1.file)));

    // The copy still points at the same table, so assets added to the table later are seen by
    // further builds from this request.
    BuildRequest design = plain;
    design.kind = "design";
    design.preview = bytesAsset("image/png", pngBytes("p"));
    BuiltFile v2 = buildZuvFile(design);
    EXPECT_EQ(v2.file.version(), 2);
    EXPECT_EQ(v2.file.kind(), "design");
    EXPECT_TRUE(v2.file.preview.has_value());
    const Json record = projectFileToRecord(v2.file);
    EXPECT_EQ(record["assets"], record["images"]);
    EXPECT_TRUE(isValidProjectFile(record));

    // The build itself succeeded with img-gone listed as dropped; requireAllAssets is what makes
    // that a failure.
    EXPECT_EQ(requireAllAssets(v2).error(), "assets-unavailable:img-gone");
    table.insert("img-gone", bytesAsset("image/png", pngBytes("back")));
    EXPECT_TRUE(requireAllAssets(buildZuvFile(design)).ok());
}

// The widths 300 and 301 tell the two pages apart in later checks. The first page has an empty
// label and no layout so that the fallbacks are exercised, and the second page is the one being
// edited.
Project twoPageProject() {
    Project project;
    for (int i = 0; i < 2; ++i) {
        PageRecord page;
        page.id = "page-" + std::to_string(i);
        page.label = i == 0 ? "" : "Second";
        page.document =
            createDocument(300 + i, 200, "#fff", {{"canvasId", "c" + std::to_string(i)}}).value();
        project.pages.push_back(page);
    }
    project.editingNodeId = "page-1";
    project.editorArtboardLayouts["page-1"] = {1, 2, 3, 4};
    project.editorCamera = {5, 6, 0.5};
    return project;
}

TEST(ComposeDesignDocument, FocusedPageIsPrimary) {
    auto doc = composeDesignDocument(twoPageProject());
    ASSERT_TRUE(doc.ok()) << doc.error();
    const Json& d = doc.value();
    EXPECT_EQ(d["width"], 301) << "the focused page's document is the top level";
    ASSERT_EQ(d["pages"].size(), 2u);
    // An empty label is replaced by "Page", and a page without an artboard layout gets null
    // instead of a made-up rectangle.
    EXPECT_EQ(d["pages"][0]["label"], "Page");
    EXPECT_EQ(d["pages"][0]["layout"], nullptr);
    EXPECT_EQ(d["pages"][1]["layout"],
              Json({{"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}}));
    EXPECT_EQ(d["pages"][1]["canvasType"], "design");
    EXPECT_EQ(d["editorCamera"], Json({{"panX", 5.0}, {"panY", 6.0}, {"zoom", 0.5}}));
    EXPECT_EQ(d["editingNodeId"], "page-1");
    EXPECT_EQ(d["canvasBackgroundColor"], DEFAULT_CANVAS_BACKGROUND);

    // A project without pages still composes: the result is a version 1 document of the default
    // width 1200 with an empty page list.
    auto none = composeDesignDocument(Project{});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value()["width"], 1200);
    EXPECT_EQ(none.value()["version"], 1);
    EXPECT_TRUE(none.value()["pages"].empty());

    // No kind is passed here, unlike in a plain BuildRequest; a project is always built as a
    // version 2 design. Both asset sources may be null.
    auto built = buildProjectFile(twoPageProject(), nullptr, nullptr);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built->file.version(), 2);
    EXPECT_EQ(built->file.kind(), "design");
}

TEST(FileTypes, SaveFormatsAndExtensions) {
    // The counts fail on purpose when a format is added or removed, as a reminder to extend the
    // checks below.
    EXPECT_EQ(saveFormats().size(), 5u);
    EXPECT_EQ(saveFormatForName("a.PSD").key, "psd");
    EXPECT_EQ(saveFormatForName("a.pen").mime, "application/json");
    // A name with an extension that cannot be saved, or with none, falls back to zuv. Extension
    // matching ignores case, as a.PSD shows.
    EXPECT_EQ(saveFormatForName("a.png").key, "zuv");
    EXPECT_EQ(saveFormatForName("a").filterName, "ZUV Create Document");
    EXPECT_EQ(saveFormat("zuv").pickerDescription, "ZUV Create Document (*.zuv)");
    EXPECT_EQ(saveFormat("zuv").pickerAccept, "application/json");
    EXPECT_EQ(saveFormat("psd").mime, "image/vnd.adobe.photoshop");
    // A document extension such as .ZUV or .fig is replaced, but .png is not one of these, so it
    // stays and the new extension is appended after it.
    EXPECT_EQ(withSaveFormat("poster.ZUV", "svg"), "poster.svg");
    EXPECT_EQ(withSaveFormat("poster.fig", "zuv"), "poster.zuv");
    EXPECT_EQ(withSaveFormat("poster.png", "pen"), "poster.png.pen");
    EXPECT_EQ(openableExtensions().size(), 15u);
    EXPECT_EQ(openableExtensions().front(), "zuv");
}

} // namespace
} // namespace zuv::doc::file
