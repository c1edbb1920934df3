// morvane-export's SpriteFrames resources, end to end: sprite_frames.tres
// read by a strict reader of the text resource format that Godot's
// documentation describes (headings, then "key = value" lines whose values
// are strings, &"string names", numbers, true and false, Rect2(...),
// ExtResource(...) and SubResource(...), arrays and dictionaries), and
// sprite_frames_godot3.tres loaded by Godot 3 itself in a headless run where
// it is installed.  Each frame's region and margin are checked against the
// animation's atlas JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "export/encode/godot_tres.h"
#include "support/export_fixture.h"
#include "support/tool_runner.h"

namespace {

// ---- A strict reader of the Godot 4 text resource format ----

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::vector<std::pair<std::string, Value>>;
// Value is only declared at this point. A std::vector may be a member of an element type still
// incomplete, as long as Value is complete before the vector is used.
struct Call {  // Rect2(...), ExtResource(...), SubResource(...)
    std::string name;
    std::vector<Value> arguments;
};
// Kept apart from std::string so that &"walk" and "walk" stay different values: a caller that asks
// for one kind does not get the other.
struct StringName {
    std::string text;
};
// One parsed value. A default one holds std::monostate, which is also what operator[] on a map of
// fields gives for a missing key, so an absent field reads as a value of no kind.
struct Value {
    // Lists, dictionaries and calls hold Values themselves, so they sit behind shared_ptr, which
    // breaks the recursion. Copying a Value shares its list and does not copy the items.
    std::variant<std::monostate, double, bool, std::string, StringName, std::shared_ptr<Call>, std::shared_ptr<Array>,
                 std::shared_ptr<Dictionary>>
        v;
};

// Walks the text once with the cursor at_, which never passes the end. Syntax errors are not
// thrown: Fail records the first one and moves the cursor to the end, so the callers run out of
// input and must ask error() afterwards.
class Reader {
public:
    explicit Reader(std::string text) : text_(std::move(text)) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    // The '\0' at the end matches none of the characters the loops below look for, so they stop
    // there without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    void Fail(const std::string& why)
    {
        // Only the first error is kept. After it the cursor is at the end, so later Expect calls
        // fail too, and their messages would hide the real place.
        if (error_.empty()) {
            error_ = why + " at byte " + std::to_string(at_);
        }
        // With the cursor at the end, Heading and Properties find nothing more to read, and the
        // reading winds down by itself.
        at_ = text_.size();
    }
    const std::string& error() const { return error_; }

    void Expect(const std::string& token)
    {
        // At the end of the text this compares the token with an empty string, which is unequal,
        // so a file cut short gives an error and not an exception.
        if (text_.compare(at_, token.size(), token) != 0) {
            Fail("expected '" + token + "'");
            return;
        }
        at_ += token.size();
    }
    void Spaces()
    {
        while (Peek() == ' ') {
            ++at_;
        }
    }
    // Blanks and newlines alone are skipped. A tab or a carriage return stays in place and makes
    // the next Expect or Identifier fail.
    void WhiteSpace()
    {
        while (Peek() == ' ' || Peek() == '\n') {
            ++at_;
        }
    }
    std::string Identifier()
    {
        const size_t start = at_;
        // std::isalnum is undefined for negative values, which a byte of a UTF-8 letter has where
        // char is signed; hence the cast.
        while (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_') {
            ++at_;
        }
        // After this failure the returned text is no name, so a caller has to go by error() and
        // not by the result.
        if (start == at_) {
            Fail("expected a name");
        }
        return text_.substr(start, at_ - start);
    }
    std::string String()
    {
        Expect("\"");
        std::string out;
        while (!AtEnd() && Peek() != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                // A backslash as the last byte of the text makes Peek return '\0', which is
                // neither of the two escapes, so it fails here before the cursor could pass the
                // end.
                c = Peek();
                if (c != '"' && c != '\\') {
                    Fail("an escape the writer never writes");
                    return out;
                }
                ++at_;
            }
            out += c;
        }
        Expect("\"");
        return out;
    }
    // Chooses the kind of value by its first character and calls itself through List for nested
    // ones. For Rect2(5, 6, 2, 3) the letter R leads to Identifier, then List reads four numbers
    // up to the closing parenthesis, and the result is a Call named Rect2 with the arguments 5, 6,
    // 2 and 3.
    Value Parse()
    {
        WhiteSpace();
        const char c = Peek();
        if (c == '"') {
            return {String()};
        }
        if (c == '&') {
            // Only the & is stepped over here; String then insists on the quote directly after it.
            ++at_;
            return {StringName{String()}};
        }
        if (c == '[') {
            return List<Array>('[', ']', [this](Array* array) { array->push_back(Parse()); });
        }
        if (c == '{') {
            return List<Dictionary>('{', '}', [this](Dictionary* dictionary) {
                WhiteSpace();
                std::string key = String();
                // Keys are plain strings, not &"names", and exactly a colon and a blank must
                // follow. Entries stay in file order, and a repeated key is kept twice.
                Expect(": ");
                dictionary->emplace_back(std::move(key), Parse());
            });
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t used = 0;
            // Copying at most 32 characters keeps std::stod from being handed the whole rest of
            // the file for each number. It stops at the first character that is not part of the
            // number, and used says how far the cursor moves: 2 for "12, 3".
            const double number = std::stod(text_.substr(at_, 32), &used);
            at_ += used;
            return {number};
        }
        const std::string name = Identifier();
        if (name == "true" || name == "false") {
            return {name == "true"};
        }
        // The names are a closed list, so a constructor that the tests do not know is an error and
        // is not passed over.
        if (name != "Rect2" && name != "ExtResource" && name != "SubResource") {
            Fail("an unknown constructor " + name);
            return {};
        }
        auto call = std::make_shared<Call>();
        call->name = name;
        // List<Array> returns an Array even after an error, so std::get finds its alternative
        // here. The number of arguments is not checked at this point; that is left to whoever
        // reads the Call.
        Value list = List<Array>('(', ')', [this](Array* array) { array->push_back(Parse()); });
        call->arguments = *std::get<std::shared_ptr<Array>>(list.v);
        return {call};
    }
    // A heading: [tag key=value ...]
    bool Heading(std::string* tag, std::map<std::string, Value>* fields)
    {
        // Skips the blank lines between sections. False means either the end of the text or an
        // error, so the caller has to look at error() once its loop over headings ends.
        WhiteSpace();
        if (AtEnd()) {
            return false;
        }
        Expect("[");
        *tag = Identifier();
        // The caller passes the same map for each heading; without this an id or a type of the
        // heading before would seem to belong to this one.
        fields->clear();
        // A blank announces another field. For [ext_resource path="a.png" id="1"] the loop runs
        // twice and then stands on the closing bracket.
        while (Peek() == ' ') {
            Spaces();
            const std::string key = Identifier();
            Expect("=");
            (*fields)[key] = Parse();
        }
        Expect("]\n");
        return error_.empty();
    }
    // The "key = value" lines after a heading.
    std::map<std::string, Value> Properties()
    {
        std::map<std::string, Value> properties;
        // The block ends at a blank line, at the next heading or at the end. A value may itself
        // span lines: Parse consumes the newlines within its brackets, so the loop sees only the
        // one that closes the property.
        while (!AtEnd() && Peek() != '[' && Peek() != '\n') {
            const std::string key = Identifier();
            Expect(" = ");
            properties[key] = Parse();
            Expect("\n");
        }
        return properties;
    }

private:
    // Reads items between two brackets with a comma between neighbours. The item callback must
    // append exactly one element, because a non-empty list is what tells that a comma is due. An
    // empty pair of brackets gives an empty list, and a trailing comma is an error, as the
    // callback then meets the closing bracket.
    template <typename Items, typename Item>
    Value List(char open, char close, Item item)
    {
        auto list = std::make_shared<Items>();
        Expect(std::string(1, open));
        WhiteSpace();
        // The check of error_ ends the loop after a failure: the cursor is then at the end, where
        // Peek never returns the closing bracket, and the loop would go on for ever.
        while (error_.empty() && Peek() != close) {
            if (!list->empty()) {
                Expect(",");
            }
            item(list.get());
            WhiteSpace();
        }
        Expect(std::string(1, close));
        return {list};
    }

    std::string text_;
    size_t at_ = 0;
    std::string error_;
};

// Null for every other kind, a StringName included. The pointer leads into the value and lasts
// only as long as it does.
const std::string* AsString(const Value& value)
{
    return std::get_if<std::string>(&value.v);
}

// Null unless the value is a call of exactly this constructor, so an ExtResource where a
// SubResource belongs is told apart. The value goes on owning the call.
const Call* AsCall(const Value& value, const char* name)
{
    const auto* call = std::get_if<std::shared_ptr<Call>>(&value.v);
    return call != nullptr && (*call)->name == name ? call->get() : nullptr;
}

// Searches in file order, so the first of two equal keys is found. Null means the key is absent.
const Value* Find(const Dictionary& dictionary, const std::string& key)
{
    for (const auto& [k, v] : dictionary) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// x, y, width, height of a Rect2(...) of whole numbers.
std::vector<int> RectOf(const Value& value)
{
    const Call* rect = AsCall(value, "Rect2");
    std::vector<int> out;
    // A value that is not a Rect2 gives an empty list, which equals no expected rectangle of four
    // numbers.
    for (size_t i = 0; rect != nullptr && i < rect->arguments.size(); ++i) {
        const double* number = std::get_if<double>(&rect->arguments[i].v);
        // An argument that is no number becomes -1, so the numbers after it keep their places in
        // the comparison.
        out.push_back(number == nullptr ? -1 : static_cast<int>(*number));
    }
    return out;
}

// An AtlasTexture with its reference already resolved to the path of the atlas. Both rectangles
// are x, y, width, height: region lies in the atlas, and margin holds the offset within the canvas
// and then the width and height by which the canvas exceeds the region.
struct Frame {
    std::string atlasPath;
    std::vector<int> region;
    std::vector<int> margin;
};

struct Animation {
    std::string name;
    std::vector<Frame> frames;
    bool loop = false;
    // Frames per second, as given with --fps.
    double speed = 0;
};

// The resource's "animations" list, each frame's texture one declared.
bool ReadAnimations(const Value& list, const std::map<std::string, Frame>& textures, std::vector<Animation>* animations,
                    std::string* error)
{
    // The value is empty when no [resource] section was read or its one property has another name;
    // both end here.
    const auto* items = std::get_if<std::shared_ptr<Array>>(&list.v);
    if (items == nullptr) {
        *error = "no animations list";
        return false;
    }
    // std::get throws std::bad_variant_access for a value of the wrong kind, which gtest reports
    // as a failure. So a name written as a plain string, for example, does not pass.
    for (const Value& item : **items) {
        const Dictionary& entry = *std::get<std::shared_ptr<Dictionary>>(item.v);
        Animation animation;
        animation.name = std::get<StringName>(Find(entry, "name")->v).text;
        animation.loop = std::get<bool>(Find(entry, "loop")->v);
        animation.speed = std::get<double>(Find(entry, "speed")->v);
        for (const Value& frame : *std::get<std::shared_ptr<Array>>(Find(entry, "frames")->v)) {
            const Dictionary& f = *std::get<std::shared_ptr<Dictionary>>(frame.v);
            const Call* texture = AsCall(*Find(f, "texture"), "SubResource");
            // The reference is checked against the declared textures before at() below looks it
            // up. The duration must be 1.0, so each entry counts as one tick at the animation's
            // speed.
            if (std::get<double>(Find(f, "duration")->v) != 1.0 || texture == nullptr ||
                textures.count(*AsString(texture->arguments.at(0))) == 0) {
                *error = "a frame of " + animation.name + " is not a declared AtlasTexture shown once";
                return false;
            }
            // The Frame is copied, so several entries may refer to the same texture.
            animation.frames.push_back(textures.at(*AsString(texture->arguments[0])));
        }
        animations->push_back(std::move(animation));
    }
    return true;
}

// The resource's animations, each frame's texture resolved; every reference
// names a resource declared before it, of the right kind.
bool ReadSpriteFrames(const std::string& text, std::vector<Animation>* animations, std::string* error)
{
    Reader reader(text);
    std::string tag;
    std::map<std::string, Value> fields;
    // The order of the conditions matters: each pointer is tested before the condition that
    // dereferences it. A missing field is added as an empty Value by operator[] and then refused
    // like one of the wrong kind.
    if (!reader.Heading(&tag, &fields) || tag != "gd_resource" || AsString(fields["type"]) == nullptr ||
        *AsString(fields["type"]) != "SpriteFrames" || std::get_if<double>(&fields["format"].v) == nullptr ||
        std::get<double>(fields["format"].v) != 3) {
        *error = "not a format=3 SpriteFrames resource: " + reader.error();
        return false;
    }
    // Kept until all sections are read, since the number can only be checked against what was
    // declared.
    const double loadSteps = std::get<double>(fields["load_steps"].v);
    std::map<std::string, std::string> externals;  // id: path
    std::map<std::string, Frame> textures;         // id
    Dictionary unused;
    Value list;
    while (reader.Heading(&tag, &fields)) {
        std::map<std::string, Value> properties = reader.Properties();
        // Must be taken before the next line, where operator[] adds an empty "id" to the fields of
        // a heading that has none.
        const bool bare = fields.empty();
        const std::string* id = AsString(fields["id"]);
        // External textures have to come before the first sub_resource, which is why textures must
        // still be empty. A uid is refused.
        if (tag == "ext_resource" && id != nullptr && AsString(fields["type"]) != nullptr &&
            *AsString(fields["type"]) == "Texture2D" && fields.count("uid") == 0 && textures.empty()) {
            externals[*id] = *AsString(fields["path"]);
        } else if (tag == "sub_resource" && id != nullptr && *AsString(fields["type"]) == "AtlasTexture") {
            // A sub_resource may only refer to an atlas already in externals, so a reference to a
            // later section is an error. Exactly three properties are allowed, and they are
            // counted before region and margin are looked up, as those lookups would add missing
            // ones.
            const Call* atlas = AsCall(properties["atlas"], "ExtResource");
            if (atlas == nullptr || externals.count(*AsString(atlas->arguments.at(0))) == 0 ||
                properties.size() != 3) {
                *error = "sub_resource " + *id + " is not an AtlasTexture over a declared texture";
                return false;
            }
            textures[*id] = {externals[*AsString(atlas->arguments[0])], RectOf(properties["region"]),
                             RectOf(properties["margin"])};
        } else if (tag == "resource" && bare && properties.size() == 1) {
            // The [resource] heading carries no fields and the section a single property. The list
            // is only stored here and is read after the loop, when all textures are known.
            list = properties["animations"];
        } else {
            *error = "an unexpected [" + tag + "] " + reader.error();
            return false;
        }
    }
    // Heading also returns false on an error, so the error is looked at first. load_steps counts
    // each external texture, each AtlasTexture and the resource itself: one atlas with one frame
    // makes 1 + 1 + 1 = 3.
    if (!reader.error().empty() || loadSteps != static_cast<double>(externals.size() + textures.size() + 1)) {
        *error = "malformed or load_steps wrong: " + reader.error();
        return false;
    }
    return ReadAnimations(list, textures, animations, error);
}

// ---- What the atlas JSON and the manifest say ----

struct ExpectedFrame {
    std::vector<int> region;
    std::vector<int> margin;
    std::vector<int> size;  // the texture's: the canvas
};

// Each animation of the manifest with an atlas, by its name in the
// resource, with its atlas file and frames.
std::map<std::string, std::pair<std::string, std::vector<ExpectedFrame>>> ExpectedAnimations(const TempDir& dir)
{
    const nlohmann::json manifest = nlohmann::json::parse(ReadFileText(dir.File("out/manifest.json")));
    std::map<std::string, std::pair<std::string, std::vector<ExpectedFrame>>> expected;
    for (const nlohmann::json& animation : manifest["animations"]) {
        // An animation without an atlas has no place in the resource, so it is not expected there.
        if (!animation.contains("atlas")) {
            continue;
        }
        const nlohmann::json atlas = nlohmann::json::parse(ReadFileText(dir.File("out/" + animation["atlas_json"].get<std::string>())));
        const int width = animation["width"];
        const int height = animation["height"];
        std::vector<ExpectedFrame> frames;
        for (const nlohmann::json& frame : atlas["frames"]) {
            // The "frame" object is the piece's place in the atlas. Of "spriteSourceSize", the
            // place in the canvas, only x and y are used; the margin's size comes from the canvas
            // less the piece. A piece 2 wide and 3 high on a canvas of 4 by 3 gives 4 - 2 = 2 and
            // 3 - 3 = 0.
            const nlohmann::json& in = frame["frame"];
            const nlohmann::json& source = frame["spriteSourceSize"];
            frames.push_back({{in["x"], in["y"], in["w"], in["h"]},
                              {source["x"], source["y"], width - in["w"].get<int>(), height - in["h"].get<int>()},
                              {width, height}});
        }
        expected[animation["name"]] = {animation["atlas"], frames};
    }
    return expected;
}

TEST(ExportGodot, SpriteFramesHoldEveryAnimationWithRegionsAndMarginsOfTheAtlas)
{
    // The same expectations, the order of the animations included, hold for one thread and for
    // two.
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        const ToolResult run = ExportFixture(dir, {"--godot", "--fps", "12", "-j", threads});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Animation> animations;
        std::string error;
        ASSERT_TRUE(ReadSpriteFrames(ReadFileText(dir.File("out/sprite_frames.tres")), &animations, &error)) << error;
        const auto expected = ExpectedAnimations(dir);
        // An ASSERT leaves the test at once, so the indexing below is never reached with fewer
        // elements.
        ASSERT_EQ(animations.size(), 2U);
        ASSERT_EQ(expected.size(), 2U);
        EXPECT_EQ(animations[0].name, "walk0");
        EXPECT_EQ(animations[1].name, "dup");
        for (const Animation& animation : animations) {
            SCOPED_TRACE(animation.name);
            EXPECT_TRUE(animation.loop);
            EXPECT_EQ(animation.speed, 12.0);
            const auto& [atlas, frames] = expected.at(animation.name);
            // The loop indexes both lists with one counter, so their lengths must agree first.
            ASSERT_EQ(animation.frames.size(), frames.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(animation.frames[i].atlasPath, atlas);
                EXPECT_EQ(animation.frames[i].region, frames[i].region);
                EXPECT_EQ(animation.frames[i].margin, frames[i].margin);
            }
        }
        // The manifest may name only the resource that was made. The search runs on the raw text,
        // so the spacing of the entry counts as well.
        const std::string manifest = ReadFileText(dir.File("out/manifest.json"));
        EXPECT_NE(manifest.find("\"godot\": \"sprite_frames.tres\""), std::string::npos);
        EXPECT_EQ(manifest.find("godot3"), std::string::npos);
        EXPECT_FALSE(FileExists(dir.File("out/sprite_frames_godot3.tres")));
    }
}

TEST(ExportGodot, AllWritesTheGodot4ResourceAndNotTheGodot3One)
{
    TempDir dir;
    ASSERT_EQ(ExportFixture(dir, {"--all"}).status, 0);
    EXPECT_TRUE(FileExists(dir.File("out/sprite_frames.tres")));
    EXPECT_FALSE(FileExists(dir.File("out/sprite_frames_godot3.tres")));
}

TEST(GodotAnimationNames, SharedAndEmptyNamesTakeTheirNumber)
{
    struct NamesCase {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> animations;
        std::vector<std::string> expected;
    };
    // A name that is shared or empty gets an underscore and the animation's number in eight
    // hexadecimal digits. A name nobody shares stays as it is, unless it equals one made that way:
    // 1 and 2 are both "a", so 1 becomes a_00000001, and animation 3, which already bears that
    // name, becomes a_00000001_00000003.
    const NamesCase cases[] = {
        {"distinct", {{0, "walk"}, {1, "run"}}, {"walk", "run"}},
        {"shared", {{0, "walk"}, {4, "walk"}, {5, "run"}}, {"walk_00000000", "walk_00000004", "run"}},
        {"empty", {{0xffffffff, ""}}, {"_ffffffff"}},
        {"like_a_numbered_name", {{1, "a"}, {2, "a"}, {3, "a_00000001"}}, {"a_00000001", "a_00000002", "a_00000001_00000003"}},
        {"quotes_kept", {{0, "say \"hi\" \\o/"}}, {"say \"hi\" \\o/"}},
    };
    for (const NamesCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(GodotAnimationNames(test.animations), test.expected);
    }
}

TEST(SpriteFramesText, NamesWithQuotesAndBackslashesReadBack)
{
    GodotAnimation animation;
    // The bytes c3 a9 are the UTF-8 form of an accented e. A hexadecimal escape runs on while
    // hexadecimal digits follow; the t after it is none, so it ends there.
    animation.name = "say \"hi\" \\o/ \xc3\xa9t\xc3\xa9";
    animation.atlasFile = "00000000.atlas.png";
    animation.canvasWidth = 4;
    animation.canvasHeight = 3;
    // From these numbers follow the rectangles below: the region starts at 5, 6 and is 2 by 3. On
    // the canvas of 4 by 3 it lies at 1, 0, so the margin is 1, 0, 4 - 2 = 2, 3 - 3 = 0.
    animation.places = {AtlasPlace{4, 3, 1, 0, 2, 3, 5, 6}};
    std::vector<Animation> animations;
    std::string error;
    const std::string text = SpriteFramesText({animation}, 7, GodotFormat::kGodot4);
    ASSERT_TRUE(ReadSpriteFrames(text, &animations, &error)) << error << "\n" << text;
    ASSERT_EQ(animations.size(), 1U);
    EXPECT_EQ(animations[0].name, animation.name);
    ASSERT_EQ(animations[0].frames.size(), 1U);
    EXPECT_EQ(animations[0].frames[0].region, (std::vector<int>{5, 6, 2, 3}));
    EXPECT_EQ(animations[0].frames[0].margin, (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(animations[0].speed, 7.0);
}

// ---- Godot 3, where it is installed ----

std::string FindOnPath(const std::string& program)
{
    // std::getenv returns null when PATH is not set; the stream is then empty and nothing is
    // found.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path == nullptr ? "" : path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // The first match in the order of PATH wins. Empty entries are skipped and not taken as
        // the current directory.
        if (!dir.empty() && FileExists(dir + "/" + program)) {
            return dir + "/" + program;
        }
    }
    return {};
}

// Loads the resource and prints each animation and each frame on a line.
constexpr const char* kLoadScript = R"(extends SceneTree
func _init():
	var frames = load("res://exp/sprite_frames_godot3.tres")
	if frames == null:
		print("NOT LOADED")
		quit(1)
		return
	for name in frames.get_animation_names():
		print("animation|%s|%d|%s|%s" % [name, frames.get_frame_count(name), frames.get_animation_speed(name), frames.get_animation_loop(name)])
		for i in range(frames.get_frame_count(name)):
			var t = frames.get_frame(name, i)
			print("frame|%d %d %d %d|%d %d %d %d|%d %d|%s" % [t.region.position.x, t.region.position.y, t.region.size.x, t.region.size.y, t.margin.position.x, t.margin.position.y, t.margin.size.x, t.margin.size.y, t.get_width(), t.get_height(), t.atlas.resource_path])
	quit(0)
)";

// Puts one blank between the numbers, as the script's "%d %d %d %d" does: {5, 6, 2, 3} gives "5 6
// 2 3".
std::string Join(const std::vector<int>& values)
{
    std::string out;
    for (int v : values) {
        out += (out.empty() ? "" : " ") + std::to_string(v);
    }
    return out;
}

TEST(ExportGodot3, Godot3LoadsTheResourceWithEveryAnimationAndFrame)
{
    const std::string godot = FindOnPath("godot3-server");
    if (godot.empty()) {
        GTEST_SKIP() << "godot3-server was not found (Debian: godot3-server): the Godot 3 resource is not loaded";
    }
    TempDir dir;
    ASSERT_EQ(ExportFixture(dir, {"--godot3", "--fps", "8"}).status, 0);
    const auto expected = ExpectedAnimations(dir);
    // A project with the export inside it, imported once by the editor, then
    // the script; Godot's user data goes into the test's directory.
    const std::string project = dir.File("project");
    ASSERT_EQ(RunProgram("/bin/sh", {"sh", "-c", "mkdir -p project home && cp -R out project/exp"}, dir.path()).status, 0);
    WriteFileText(project + "/project.godot", "config_version=4\n\n[application]\nconfig/name=\"export test\"\n");
    WriteFileText(project + "/load.gd", kLoadScript);
    // Assignments in front of a command in sh, so they hold for that one program; the blank at the
    // end separates them from it.
    const std::string env = "HOME=" + dir.File("home") + " XDG_DATA_HOME=" + dir.File("home") +
                            " XDG_CONFIG_HOME=" + dir.File("home") + " XDG_CACHE_HOME=" + dir.File("home") + " ";
    // This run must come before the script, which loads the resource together with the atlas
    // textures that the editor imports here.
    ASSERT_EQ(RunProgram("/bin/sh", {"sh", "-c", env + godot + " --path . -e --quit"}, project).status, 0);
    const ToolResult run = RunProgram("/bin/sh", {"sh", "-c", env + godot + " --path . -s load.gd"}, project);
    // The script quits with 1 when the resource does not load, so a status of 0 means that it got
    // as far as printing.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::string expectedLines;
    for (const char* name : {"dup", "walk0"}) {  // Godot lists its animations sorted
        const auto& [atlas, frames] = expected.at(name);
        expectedLines += "animation|" + std::string(name) + "|" + std::to_string(frames.size()) + "|8|True\n";
        for (const ExpectedFrame& frame : frames) {
            // The third group is the size Godot reports for the texture. It must equal the canvas,
            // which shows that region and margin add up as Godot 3 reckons them.
            expectedLines += "frame|" + Join(frame.region) + "|" + Join(frame.margin) + "|" + Join(frame.size) +
                             "|res://exp/" + atlas + "\n";
        }
    }
    std::string shown;
    std::stringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Godot may print lines of its own; only those that start with one of the script's two
        // prefixes are compared. rfind with position 0 tests just the start of the line.
        if (line.rfind("animation|", 0) == 0 || line.rfind("frame|", 0) == 0) {
            shown += line + "\n";
        }
    }
    EXPECT_EQ(shown, expectedLines) << run.err;
}

}  // namespace
