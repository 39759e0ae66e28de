// Every input kept in the fuzz corpus (seeds and past crashes) reads, writes and reads
// back without failing.
#include "document/json_text.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zuv::doc;

TEST(FuzzCorpus, EveryInputRoundTrips) {
    namespace fs = std::filesystem;
    int files = 0, checked = 0;
    for (const auto& entry : fs::directory_iterator(ZUV_FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ++files;
        auto data = parseOutsideJson(ss.str());
        if (!data.ok()) continue;
        auto doc = deserialiseDocument(data.value());
        if (!doc.ok()) continue;
        auto stored = serialiseDocument(doc.value());
        ASSERT_TRUE(stored.ok()) << entry.path();
        auto again = deserialiseDocument(stored.value());
        ASSERT_TRUE(again.ok()) << entry.path();
        EXPECT_EQ(serialiseDocument(again.value()).value(), stored.value()) << entry.path();
        ++checked;
    }
    EXPECT_GE(files, 3);
    // Seeds the reader refuses prove nothing about the round trip.
    EXPECT_GE(checked, 3);
}
