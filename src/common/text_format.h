// Small text formatting without the C formatting functions: numbers as
// digits, and messages copied into fixed buffers that a C library's callback fills.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

enum class LetterCase { kLower, kUpper };

// The value in hexadecimal digits, at least `width` of them, leading zeros
// filling the rest.
inline std::string HexDigits(uint64_t value, int width, LetterCase letters = LetterCase::kLower)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, 16);
    std::string text(digits, end.ptr);
    if (letters == LetterCase::kUpper) {
        for (char& c : text) {
            c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    if (text.size() < static_cast<size_t>(width)) {
        text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    }
    return text;
}

// The value in decimal digits.
inline std::string DecimalDigits(uint64_t value)
{
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Copies the text into the buffer of `size` bytes, cut to fit, always ending
// with a NUL (nothing for a buffer of size 0).
inline void CopyMessage(char* buffer, size_t size, const char* text)
{
    if (size == 0) {
        return;
    }
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// Appends text to the NUL-terminated text in a buffer of `size` bytes, cut to
// fit: for a message built where nothing with a destructor may live (before
// a C library's longjmp).
inline void AppendText(char* buffer, size_t size, const char* text)
{
    const size_t used = std::strlen(buffer);
    CopyMessage(buffer + used, size - used, text);
}

// The same for a number in decimal digits.
inline void AppendDecimal(char* buffer, size_t size, uint64_t value)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits - 1, value);
    *end.ptr = '\0';
    AppendText(buffer, size, digits);
}
