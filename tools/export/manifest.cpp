/*
 * Builds the manifest's JSON by appending to a single string, without a JSON library. ManifestJson
 * writes the outer object and its three lists; AppendList puts in the separators and calls one
 * function per item, and AppendAnimation uses it again for the frames inside. Names and messages
 * pass through AppendString for escaping, as Latin-1 or, for names the user gave, as UTF-8 where
 * they already are.
 */
#include "export/manifest.h"

#include <cstdio>

namespace {

// `text` as a JSON string: bytes of 0x80 and up are each a Latin-1
// character when `latin1`, and taken as UTF-8 already otherwise.
void AppendString(std::string* out, const std::string& text, bool latin1)
{
    out->push_back('"');
    for (const char c : text) {
        // char may be signed, and 0xE9 would then be negative and fall under the control
        // characters below.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out->push_back('\\');
            out->push_back(c);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out->append(escaped);
        } else if (byte < 0x80 || !latin1) {
            out->push_back(c);
        } else {
            // A Latin-1 byte is its own code point, which takes two bytes in UTF-8: 0xE9 becomes
            // 0xC3 0xA9.
            out->push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out->push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    out->push_back('"');
}

void AppendLatin1(std::string* out, const std::string& text)
{
    AppendString(out, text, true);
}

// A name the user gave, kept as it is when it is UTF-8 already.
bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length of the sequence; 0 marks a byte that cannot
        // start one.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Tested before the following bytes are read, so a sequence cut off at the end is refused.
        // A Latin-1 name ending in 0xE9 fails here: that byte asks for three bytes and only one is
        // left.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

void AppendGiven(std::string* out, const std::string& text)
{
    // The choice is made for the whole text: a single byte out of place makes all of it Latin-1.
    AppendString(out, text, !IsUtf8(text));
}

// The quotes are part of the result: eight digits, two quotes and the final zero take 11 of the 12
// bytes.
std::string Hex8(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "\"%08x\"", value);
    return text;
}

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

// Sheet 0 is written as null, and a negative count of pieces as 0.
void AppendFrame(std::string* out, uint32_t animation, const ManifestFrame& frame)
{
    char file[32];
    std::snprintf(file, sizeof file, "\"%08x/%08x.png\"", animation, frame.number);
    *out += "{\"number\": " + Number(frame.number) + ", \"name\": ";
    AppendLatin1(out, frame.name);
    *out += std::string(", \"file\": ") + file + ", \"width\": " + Number(frame.width) +
            ", \"height\": " + Number(frame.height) + ", \"sheet\": " + (frame.sheet == 0 ? "null" : Hex8(frame.sheet)) +
            ", \"pieces\": " + std::to_string(frame.pieces < 0 ? 0 : frame.pieces) + "}";
}

// The file is null unless the sheet's picture was stored, and the sides are null until `sized` is
// set, which ExportFrames does with the first frame written from the sheet.
void AppendSheet(std::string* out, const ManifestSheet& sheet)
{
    char file[32];
    std::snprintf(file, sizeof file, "\"sheets/%08x.png\"", sheet.id);
    *out += "{\"id\": " + Hex8(sheet.id) + ", \"file\": " + (sheet.stored ? file : "null") +
            ", \"width\": " + (sheet.sized ? Number(sheet.width) : "null") +
            ", \"height\": " + (sheet.sized ? Number(sheet.height) : "null") + "}";
}

// Each item on a line of its own, after `indent`, separated by commas.
template <typename Item, typename Append>
void AppendList(std::string* out, const char* indent, const std::vector<Item>& items, Append append)
{
    // The comma goes before each item but the first, so none trails the last, and an empty list
    // leaves the caller's brackets as [].
    for (size_t i = 0; i < items.size(); ++i) {
        *out += i == 0 ? "\n" : ",\n";
        *out += indent;
        append(out, items[i]);
    }
}

void AppendAnimation(std::string* out, const ManifestAnimation& animation)
{
    char webp[24];
    std::snprintf(webp, sizeof webp, "\"%08x.webp\"", animation.number);
    *out += "{\"number\": " + Number(animation.number) + ", \"dir\": " + Hex8(animation.number) + ", \"name\": ";
    // An animation has no name of its own and takes that of its first frame, or an empty string
    // without frames.
    AppendLatin1(out, animation.frames.empty() ? std::string() : animation.frames.front().name);
    *out += std::string(", \"webp\": ") + (animation.webp ? webp : "null") + ", \"width\": " +
            Number(animation.width) + ", \"height\": " + Number(animation.height) + ",\n   \"frames\": [";
    AppendList(out, "    ", animation.frames,
               [&animation](std::string* to, const ManifestFrame& frame) { AppendFrame(to, animation.number, frame); });
    *out += "]}";
}

void AppendProblem(std::string* out, const Problem& problem)
{
    *out += "{\"item\": ";
    AppendLatin1(out, problem.item);
    *out += ", \"message\": ";
    AppendLatin1(out, problem.message);
    *out += "}";
}

}  // namespace

// The same conversion as the Latin-1 branch of AppendString, without quotes or escapes; the two
// must stay alike for a name to read the same in both places. The reserve is a lower bound, since
// bytes from 0x80 up take two.
std::string ContainerNameUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

// Chooses as AppendGiven does, for use outside the JSON.
std::string GivenNameUtf8(const std::string& text)
{
    return IsUtf8(text) ? text : ContainerNameUtf8(text);
}

std::string ManifestJson(const Manifest& manifest)
{
    std::string out = "{\"container\": ";
    AppendGiven(&out, manifest.container);
    out += ", \"program\": ";
    AppendGiven(&out, manifest.program);
    out += ", \"fps\": " + std::to_string(manifest.fps);
    out += ",\n \"sheets\": [";
    // The append functions open no line themselves; the indent passed here places each item under
    // its list.
    AppendList(&out, "  ", manifest.sheets, AppendSheet);
    out += "],\n \"animations\": [";
    AppendList(&out, "  ", manifest.animations, AppendAnimation);
    out += "],\n \"problems\": [";
    AppendList(&out, "  ", manifest.problems, AppendProblem);
    out += "]}\n";
    return out;
}
