/*
 * Converts byte strings to UTF-8, either as plain text or as quoted JSON strings. Text from the
 * container is read as Latin-1, while text from the user is first tested with IsUtf8 and converted
 * only if it fails.
 */
#include "export/output/json_text.h"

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
            // Bytes from 0x80 up take two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
            out->push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out->push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    out->push_back('"');
}

// Checks lead bytes and the continuation bytes that follow them. Empty text passes.
bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Tested before the continuation bytes are read, so a sequence cut off at the end never
        // reads past the text.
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

}  // namespace

void AppendJsonLatin1(std::string* out, const std::string& text)
{
    AppendString(out, text, true);
}

void AppendJsonGiven(std::string* out, const std::string& text)
{
    AppendString(out, text, !IsUtf8(text));
}

std::string Latin1ToUtf8(const std::string& bytes)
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

// The choice covers the whole text: one malformed sequence makes every byte count as Latin-1.
std::string GivenToUtf8(const std::string& text)
{
    return IsUtf8(text) ? text : Latin1ToUtf8(text);
}
