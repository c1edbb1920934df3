// The one reader of manifest.json: what the writer writes comes back, each
// reader is held only to the parts it asks for, and the first wrong field is
// named where it lies.
#include "export_dir/manifest_read.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_dir/manifest_write.h"

namespace {

// The import's parts leave out kManifestPage, so fields that only the page needs, such as
// "program" and "webp", may be missing for it.
constexpr unsigned kImportParts = kManifestTies | kManifestFiles | kManifestNameBytes;
constexpr unsigned kEveryPart = kManifestPage | kImportParts;

Manifest TwoAnimations()
{
    Manifest manifest;
    manifest.container = "b\xf6x.dat";
    manifest.program = "morvane-export 9.9";
    manifest.fps = 24;
    manifest.containerSize = 12345;
    manifest.containerHash = 0x0123456789abcdefu;
    manifest.sheets = {{0x10, true, true, 4, 4, false}, {0x11, false, false, 0, 0, true}};
    // Frame numbers 0 and 2 leave a gap, so a number cannot be mistaken for an index, and
    // 0xffffffff is the largest animation number 32 bits hold. The last two values of a frame are
    // its pixel hash and its PNG hash.
    manifest.animations = {
        {0, true, false, true, 3, 3, {{0, "walk0", 3, 3, 0x10, 1, 7, 8}, {2, "\xe9t\xe9", 2, 2, 0, 0, 9, 10}}, true},
        {0xffffffff, false, true, false, 1, 1, {{0, "", 1, 1, 0x10, 1, 11, 12}}, false},
    };
    return manifest;
}

}  // namespace

TEST(ManifestRead, ReadsBackWhatTheWriterWrites)
{
    ExportManifest read;
    ManifestFault fault;
    ASSERT_EQ(ReadManifest(ManifestJson(TwoAnimations()), kEveryPart, &read, &fault), ManifestStatus::kRead);
    // The container's name comes back as UTF-8 even when kManifestNameBytes is asked for; that
    // part turns frame names back into bytes.
    EXPECT_EQ(read.container, "b\xc3\xb6x.dat");
    EXPECT_EQ(read.fps, 24);
    EXPECT_EQ(read.containerSize, 12345U);
    EXPECT_EQ(read.containerHash, 0x0123456789abcdefU);
    EXPECT_FALSE(read.opaque);
    // Sheet 0x11, written with its first two flags false, is not among the sheet files.
    EXPECT_EQ(read.sheetFiles, std::vector<uint32_t>{0x10});
    ASSERT_EQ(read.animations.size(), 2U);
    EXPECT_TRUE(read.animations[0].webp);
    EXPECT_TRUE(read.animations[0].atlas);
    EXPECT_TRUE(read.animations[0].aseprite);
    EXPECT_FALSE(read.animations[1].webp);
    EXPECT_FALSE(read.animations[1].atlas);
    // An animation holds indexes into the one list read.frames that the animations share: the
    // first has 0 and 1, so the second's single frame is 2.
    EXPECT_EQ(read.animations[1].frames, std::vector<size_t>{2});
    ASSERT_EQ(read.frames.size(), 3U);
    const ExportedFrame& ete = read.frames[1];
    EXPECT_EQ(ete.animation, 0U);
    EXPECT_EQ(ete.number, 2U);
    EXPECT_EQ(ete.name, "\xe9t\xe9");  // the container's bytes again
    EXPECT_EQ(ete.width, 2U);
    EXPECT_EQ(ete.rgbaHash, 9U);
    EXPECT_TRUE(ete.hasPngHash);
    EXPECT_EQ(ete.pngHash, 10U);
    // A frame names its animation by number and not by index: this one lies in animations[1].
    EXPECT_EQ(read.frames[2].animation, 0xffffffffU);

    // The result of the first read is handed in again, so this also shows that a read replaces the
    // old frames; had it appended, frames[1] would still hold the bytes.
    ASSERT_EQ(ReadManifest(ManifestJson(TwoAnimations()), kManifestPage, &read, &fault), ManifestStatus::kRead);
    EXPECT_EQ(read.frames[1].name, "\xc3\xa9t\xc3\xa9");  // as written
}

// A field wrong in one part troubles only the readers that ask for it; a
// wrong field wins over a missing tie.
TEST(ManifestRead, HoldsEachReaderToThePartsItAsksFor)
{
    const std::string ties = R"("container_size": 1, "container_xxh3": "0000000000000001", "opaque": false, )";
    // Each piece is pasted in as it is: head and webp must be empty or end in a comma, and frame
    // must not end in one.
    const auto manifest = [](const std::string& head, const std::string& frame, const std::string& webp) {
        return "{" + head + R"("animations": [{"number": 1, )" + webp +
               R"("frames": [{"number": 0, "width": 1, "height": 1, )" + frame + "}]}]}";
    };
    const std::string program = R"("program": "morvane-export 1", "container": "c", )";
    const std::string hashed = R"("name": "a", "rgba_xxh3": "0000000000000002")";
    struct Case {
        const char* what;
        std::string text;
        ManifestStatus page;    // kManifestPage
        ManifestStatus import;  // kImportParts
    };
    // "beyond Latin-1" fails for two reasons: the import cannot turn U+20AC into one byte, while
    // the page misses its "webp". "untied and wrong" lacks the ties and has a number for a name,
    // and the import must report the wrong name and not kUntied.
    const Case cases[] = {
        {"whole", manifest(program + ties, hashed, R"("webp": null, )"), ManifestStatus::kRead, ManifestStatus::kRead},
        {"no program", manifest(ties, hashed, R"("webp": null, )"), ManifestStatus::kNotExport, ManifestStatus::kRead},
        {"no webp", manifest(program + ties, hashed, ""), ManifestStatus::kMalformed, ManifestStatus::kRead},
        {"no ties", manifest(program, R"("name": "a")", R"("webp": null, )"), ManifestStatus::kRead,
         ManifestStatus::kUntied},
        {"beyond Latin-1", manifest(program + ties, R"("name": "\u20ac", "rgba_xxh3": "0000000000000002")", ""),
         ManifestStatus::kMalformed, ManifestStatus::kMalformed},
        {"untied and wrong", manifest(program, R"("name": 5)", R"("webp": null, )"), ManifestStatus::kMalformed,
         ManifestStatus::kMalformed},
        {"not JSON", "{\"animations\": [", ManifestStatus::kNotExport, ManifestStatus::kNotExport},
    };
    for (const Case& c : cases) {
        ExportManifest read;
        ManifestFault fault;
        EXPECT_EQ(ReadManifest(c.text, kManifestPage, &read, &fault), c.page) << c.what;
        EXPECT_EQ(ReadManifest(c.text, kImportParts, &read, &fault), c.import) << c.what;
    }
}

TEST(ManifestRead, NamesTheFirstWrongFieldWhereItLies)
{
    // Two fields are wrong, the width -1 in the second animation and the number "3" in the third.
    // The reader has to stop at the width, which comes first in the text.
    const std::string text = R"({"animations": [{"number": 1, "frames": []},
        {"number": 2, "frames": [{"number": 0, "name": "a", "width": 1, "height": 1},
                                 {"number": 1, "name": "b", "width": -1, "height": 1}]},
        {"number": "3", "frames": []}]})";
    ExportManifest read;
    ManifestFault fault;
    ASSERT_EQ(ReadManifest(text, kManifestFiles, &read, &fault), ManifestStatus::kMalformed);
    EXPECT_EQ(fault.kind, ManifestFault::Kind::kNotWholeNumber);
    EXPECT_STREQ(fault.field, "width");
    // The fault carries the range the field allows, from which a caller can word its message.
    EXPECT_EQ(fault.min, 0U);
    EXPECT_EQ(fault.max, uint64_t{INT32_MAX});
    // Both are indexes from 0: the animation at fault has the number 2 but stands at index 1.
    EXPECT_EQ(fault.animation, 1);
    EXPECT_EQ(fault.frame, 1);
}
