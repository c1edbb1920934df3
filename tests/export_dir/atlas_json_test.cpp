// The atlas's JSON read back by the library that sprite-sheet importers use
// the like of: frame names of any bytes come back as they were, each byte a
// character, in both layouts, and every frame keeps a key of its own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "export_dir/atlas_json.h"

namespace {

using Json = nlohmann::ordered_json;

// UTF-8 text of characters below U+0100 as those characters' bytes.
std::string Latin1Of(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // C2 and C3 are the lead bytes of U+0080 to U+00FF, and one more byte follows them. For C3
        // A9 the lead gives 3 << 6 = 0xC0 and the second byte 0x29, together 0xE9; the ++i steps
        // over that second byte.
        if (lead >= 0xC2 && lead <= 0xC3 && i + 1 < utf8.size()) {
            bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            // A character beyond U+00FF becomes "?", which none of the names below holds, so it
            // cannot pass for a match.
            bytes.push_back(lead < 0x80 ? static_cast<char>(lead) : '?');
        }
    }
    return bytes;
}

}  // namespace

TEST(AtlasJson, NamesOfAnyBytesComeBackInBothLayouts)
{
    using namespace std::string_literals;
    // The second name needs the s suffix to keep its zero byte. The fourth ends in bytes that are
    // valid UTF-8 for one character and must still come back as two; the fifth would break out of
    // its string if its quotes were not escaped.
    const std::vector<std::string> names = {
        "quote\" back\\slash",
        "ctl\0\x01\b\t\n\x1f\x7f"s,
        "\xe9t\xe9 \xff\x80",
        "\xed\xa0\x80 \xc3\xa9",
        "\"}, \"x\": {",
        "\xe9t\xe9 \xff\x80",  // an earlier frame's name
    };
    std::vector<AtlasPlace> places(names.size());
    for (size_t i = 0; i < places.size(); ++i) {
        // The 2 by 2 pieces stand in one column, frame i at y = 2 * i, so six names need a picture
        // 12 high. Each piece starts at x = 1 of its frame, which is why "trimmed" is expected
        // below.
        places[i] = AtlasPlace{3, 2, 1, 0, 2, 2, 0, static_cast<uint32_t>(2 * i)};
    }
    AtlasDescription description;
    description.app = "morvane-export";
    description.version = "1.0 \xe9";
    description.image = "00000000.atlas.png";
    description.animation = names[1];
    description.width = 2;
    description.height = static_cast<uint32_t>(2 * names.size());

    description.layout = AtlasLayout::kArray;
    const Json array = Json::parse(AtlasJson(description, places, names));
    ASSERT_EQ(array["frames"].size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const Json& frame = array["frames"][i];
        EXPECT_EQ(Latin1Of(frame["filename"].get<std::string>()), names[i]);
        // Objects of ordered_json compare member by member in order, so this holds the order x, y,
        // w, h as well as the numbers.
        EXPECT_EQ(frame["frame"], Json::parse(R"({"x": 0, "y": )" + std::to_string(2 * i) + R"(, "w": 2, "h": 2})"));
        EXPECT_EQ(frame["spriteSourceSize"], Json::parse(R"({"x": 1, "y": 0, "w": 2, "h": 2})"));
        EXPECT_EQ(frame["trimmed"], true);
    }
    EXPECT_EQ(Latin1Of(array["meta"]["frameTags"][0]["name"].get<std::string>()), names[1]);
    EXPECT_EQ(array["meta"]["version"], "1.0 \xc3\xa9");
    std::vector<std::string> metaKeys;
    for (const auto& field : array["meta"].items()) {
        metaKeys.push_back(field.key());
    }
    // The order can be checked because ordered_json keeps the keys as they stood in the text;
    // plain nlohmann::json would sort them.
    EXPECT_EQ(metaKeys, (std::vector<std::string>{"app", "version", "image", "format", "size", "scale", "frameTags"}));

    description.layout = AtlasLayout::kHash;
    const Json hash = Json::parse(AtlasJson(description, places, names));
    std::vector<std::string> keys;
    for (const auto& frame : hash["frames"].items()) {
        keys.push_back(Latin1Of(frame.key()));
        EXPECT_FALSE(frame.value().contains("filename"));
    }
    // In the hash layout the name is the key, and two equal keys would become one member when
    // parsed. The sixth name repeats the third, so its key gets "#2" while the first holder keeps
    // the bare name.
    std::vector<std::string> expected(names.begin(), names.end() - 1);
    expected.push_back(names.back() + "#2");
    EXPECT_EQ(keys, expected);
}
