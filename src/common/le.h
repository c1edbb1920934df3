// Little-endian field helpers: every integer of a container, option table or
// image header is read and written through these, never by casting structs.
#pragma once

#include <cstdint>
#include <vector>

inline uint16_t ReadLe16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(bytes[0]) | (static_cast<uint16_t>(bytes[1]) << 8));
}

inline uint32_t ReadLe32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Two's-complement reinterpretation of a 32-bit field; well defined in C++20.
inline int32_t ReadLe32Signed(const unsigned char* bytes)
{
    return static_cast<int32_t>(ReadLe32(bytes));
}

inline void WriteLe16(unsigned char* bytes, uint16_t value)
{
    bytes[0] = static_cast<unsigned char>(value & 0xffu);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

inline void WriteLe32(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value & 0xffu);
    bytes[1] = static_cast<unsigned char>((value >> 8) & 0xffu);
    bytes[2] = static_cast<unsigned char>((value >> 16) & 0xffu);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// The field added at the end of bytes being written.
inline void AppendLe16(std::vector<unsigned char>* out, uint16_t value)
{
    out->resize(out->size() + 2);
    WriteLe16(out->data() + out->size() - 2, value);
}

inline void AppendLe32(std::vector<unsigned char>* out, uint32_t value)
{
    out->resize(out->size() + 4);
    WriteLe32(out->data() + out->size() - 4, value);
}
