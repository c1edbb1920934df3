/*
 * Builds the names of an export's files as relative paths with forward slashes. Numbers are
 * written as eight lower-case hexadecimal digits with leading zeros, so such names have a fixed
 * width and sort in numeric order. HexBetween allocates the whole name once and has PutHex fill in
 * the digits; FrameFile calls PutHex again for its second number.
 */
#include "export_dir/paths.h"

#include <string_view>

const char* const kManifestFile = "manifest.json";
const char* const kExportPageFile = "index.html";
const char* const kGodotFile = "sprite_frames.tres";
const char* const kGodot3File = "sprite_frames_godot3.tres";

namespace {

constexpr size_t kHexDigits = 8;

// Writes `value` as kHexDigits lower-case digits at `out`.
void PutHex(uint32_t value, char* out)
{
    constexpr char kDigits[] = "0123456789abcdef";
    // Runs from the last digit to the first, as the low four bits come off first: 42 puts 'a' at
    // out[7], '2' at out[6] and zeros before them. No terminator is written.
    for (size_t i = kHexDigits; i-- > 0;) {
        out[i] = kDigits[value & 0xFu];
        value >>= 4;
    }
}

// `prefix`, the number's digits, then `suffix`.
std::string HexBetween(std::string_view prefix, uint32_t value, std::string_view suffix)
{
    std::string name(prefix.size() + kHexDigits + suffix.size(), '\0');
    prefix.copy(name.data(), prefix.size());
    PutHex(value, name.data() + prefix.size());
    suffix.copy(name.data() + prefix.size() + kHexDigits, suffix.size());
    return name;
}

}  // namespace

std::string HexName(uint32_t value)
{
    return HexBetween({}, value, {});
}

std::string FrameFile(uint32_t animation, uint32_t number)
{
    std::string name = HexBetween({}, animation, "/00000000.png");
    // Overwrites the eight zeros after the slash: animation 1, frame 42 gives
    // 00000001/0000002a.png.
    PutHex(number, name.data() + kHexDigits + 1);
    return name;
}

std::string SheetFile(uint32_t id)
{
    return HexBetween("sheets/", id, ".png");
}

std::string EntryFile(const std::string& name)
{
    return "files/" + name;
}

std::string AnimationFile(uint32_t number, AnimationFileKind kind)
{
    switch (kind) {
    case AnimationFileKind::kWebp:
        return HexBetween({}, number, ".webp");
    case AnimationFileKind::kGif:
        return HexBetween({}, number, ".gif");
    case AnimationFileKind::kAtlasPicture:
        return HexBetween({}, number, ".atlas.png");
    case AnimationFileKind::kAtlasJson:
        return HexBetween({}, number, ".atlas.json");
    case AnimationFileKind::kAseprite:
        return HexBetween({}, number, ".aseprite");
    }
    // Reached only by a value outside the enumerators above; the name then has no suffix.
    return HexName(number);
}
