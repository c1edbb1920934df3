/*
 * Converts between UTF-8 and bytes that each stand for a Latin-1 character. Latin1Bytes undoes
 * Latin1ToUtf8: bytes below 0x80 stay as they are, and the others travel as a pair led by 0xC2 or
 * 0xC3. GivenToUtf8 passes its text through when IsUtf8 accepts it from start to end, and
 * otherwise converts the whole of it byte by byte.
 */
#include "export_dir/latin1.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i)
{
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // the second byte's range
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The size test comes before byte(i + 1), so a sequence cut off by the end of the text gives 0
    // without a read past it.
    if (length == 0 || text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool IsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // The top two bits go into the lead byte, the other six into the next: 0xE9 gives 0xC0
            // | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

std::string GivenToUtf8(const std::string& text)
{
    return IsUtf8(text) ? text : Latin1ToUtf8(text);
}

bool Latin1Bytes(const std::string& utf8, std::string* bytes)
{
    bytes->clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes->push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const unsigned char next = static_cast<unsigned char>(utf8[++i]);
            // 0xC3 0xA9 gives 3 << 6 = 0xC0, and | 0x29 makes it 0xE9 again.
            bytes->push_back(static_cast<char>(((c & 0x03u) << 6) | (next & 0x3Fu)));
        } else {
            // What was converted before this character stays in *bytes.
            return false;
        }
    }
    return true;
}
