#include "export/manifest.h"

#include <cstdio>

namespace {

// `text` as a JSON string: bytes of 0x80 and up are each a Latin-1
// character when `latin1`, and taken as UTF-8 already otherwise.
void AppendString(std::string* out, const std::string& text, bool latin1)
{
    out->push_back('"');
    for (const char c : text) {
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
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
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
    AppendString(out, text, !IsUtf8(text));
}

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

}  // namespace

std::string ManifestJson(const Manifest& manifest)
{
    std::string out = "{\"container\": ";
    AppendGiven(&out, manifest.container);
    out += ", \"program\": ";
    AppendGiven(&out, manifest.program);
    out += ",\n \"sheets\": [";
    for (size_t i = 0; i < manifest.sheets.size(); ++i) {
        const ManifestSheet& sheet = manifest.sheets[i];
        char file[32];
        std::snprintf(file, sizeof file, "\"sheets/%08x.png\"", sheet.id);
        out += std::string(i == 0 ? "\n  " : ",\n  ") + "{\"id\": " + Hex8(sheet.id) +
               ", \"file\": " + (sheet.stored ? file : "null") +
               ", \"width\": " + (sheet.sized ? Number(sheet.width) : "null") +
               ", \"height\": " + (sheet.sized ? Number(sheet.height) : "null") + "}";
    }
    out += "],\n \"animations\": [";
    for (size_t i = 0; i < manifest.animations.size(); ++i) {
        const ManifestAnimation& animation = manifest.animations[i];
        char webp[24];
        std::snprintf(webp, sizeof webp, "\"%08x.webp\"", animation.number);
        out += std::string(i == 0 ? "\n  " : ",\n  ") + "{\"number\": " + Number(animation.number) +
               ", \"dir\": " + Hex8(animation.number) + ", \"name\": ";
        AppendLatin1(&out, animation.frames.empty() ? std::string() : animation.frames.front().name);
        out += std::string(", \"webp\": ") + (animation.webp ? webp : "null") + ", \"width\": " +
               Number(animation.width) + ", \"height\": " + Number(animation.height) + ",\n   \"frames\": [";
        for (size_t k = 0; k < animation.frames.size(); ++k) {
            out += k == 0 ? "\n    " : ",\n    ";
            AppendFrame(&out, animation.number, animation.frames[k]);
        }
        out += "]}";
    }
    out += "],\n \"problems\": [";
    for (size_t i = 0; i < manifest.problems.size(); ++i) {
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"item\": ";
        AppendLatin1(&out, manifest.problems[i].item);
        out += ", \"message\": ";
        AppendLatin1(&out, manifest.problems[i].message);
        out += "}";
    }
    out += "]}\n";
    return out;
}
