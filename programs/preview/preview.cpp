/*
 * Gathers the animations and frames of an extraction directory for the preview page.
 * LoadFrameNames resolves two table files into a map from animation and frame number to name, and
 * ScanAnimations walks the numbered directories, reads each JPEG's size and looks its name up in
 * that map. Both sides build the key with FramePlace. Missing names or unreadable frames only thin
 * out the page; an unreadable top directory fails the scan.
 */
#include "preview/preview.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export_dir/paths.h"
#include "codec/jpeg_codec.h"
#include "common/path_parts.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace {

constexpr size_t kHexDigits = 8;

// True when `text` is eight lower-case hexadecimal digits followed by
// `suffix`, as the run names animation directories and frame files.
bool ParseHexName(const std::string& text, std::string_view suffix, uint32_t* value)
{
    // The length is checked first, so the comparison never starts past the end of a short name.
    // "0000001f.jpg" passes with ".jpg": 8 + 4 = 12 characters.
    if (text.size() != kHexDigits + suffix.size() || text.compare(kHexDigits, std::string::npos, suffix) != 0) {
        return false;
    }
    uint32_t number = 0;
    for (size_t i = 0; i < kHexDigits; ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        // Each digit adds four bits, so eight fill 32 bits exactly and none is lost: "0000001f"
        // goes from 1 to 1 << 4 | 15 = 31.
        number = number << 4 | digit;
    }
    *value = number;
    return true;
}

// Reads the frame's size from its JPEG header; false after a line on
// standard error.
bool ReadFrameSize(const std::string& path, PageFrame* frame)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        std::fprintf(stderr, "Cannot open frame %s: %s; it is left out\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Only the header is read, as the page needs just the width and height from here.
    JpegDecoder decoder = NewJpegDecoder();
    if (!ReadJpegHeader(decoder.get(), file.get(), &frame->width, &frame->height)) {
        std::fprintf(stderr, "Cannot read frame %s: %s; it is left out\n", path.c_str(), JpegError(decoder.get()));
        return false;
    }
    return true;
}

// The numbers of the names in `dir` that fit the pattern, sorted.
std::vector<uint32_t> NumberedNames(const std::vector<std::string>& names, std::string_view suffix)
{
    std::vector<uint32_t> numbers;
    for (const std::string& name : names) {
        uint32_t number = 0;
        if (ParseHexName(name, suffix, &number)) {
            numbers.push_back(number);
        }
    }
    // Puts animations and frames in numeric order, whatever order the directory listing had.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

uint64_t FramePlace(uint32_t animation, uint32_t frame)
{
    // Widened before the shift, which would otherwise be by the full width of the type. Animation
    // 2, frame 5 gives 0x0000000200000005.
    return static_cast<uint64_t>(animation) << 32 | frame;
}

FrameNames NameFrames(const IndexTable& table)
{
    FrameNames names;
    for (const IndexEntry& entry : table) {
        // Entries with a negative animation all share one key, so they cannot pass for a numbered
        // animation's frames through the cast.
        const uint64_t place = entry.animation < 0
                                   ? FramePlace(UINT32_MAX, 0)
                                   : FramePlace(static_cast<uint32_t>(entry.animation), static_cast<uint32_t>(entry.frame));
        // The first entry for a place keeps its name; later duplicates are ignored.
        names.try_emplace(place, entry.name);
    }
    return names;
}

FrameNames LoadFrameNames(const std::string& dir)
{
    const std::string indexPath = JoinPath(dir, "-INDEX.OPT");
    const std::string animsPath = JoinPath(dir, "-ANIMS.OPT");
    MappedFile indexFile;
    MappedFile animsFile;
    const bool haveIndex = MapFileForReading(indexPath.c_str(), &indexFile);
    const bool haveAnims = MapFileForReading(animsPath.c_str(), &animsFile);
    // Both files are checked before returning, so that two missing files give two messages.
    for (const auto& [opened, path] : {std::pair{haveIndex, &indexPath}, std::pair{haveAnims, &animsPath}}) {
        if (!opened) {
            std::fprintf(stderr, "Cannot open %s: the frames are shown without names\n", path->c_str());
        }
    }
    // Names need both tables. An empty map is no failure: the frames then go without names.
    if (!haveIndex || !haveAnims) {
        return FrameNames{};
    }
    IndexTable table;
    TableFault fault;
    ResolveIndexTable(TableBytes{indexFile.data, indexFile.size}, TableBytes{animsFile.data, animsFile.size}, &table,
                      &fault);
    // After a fault the table is still used, for the entries resolved before it.
    if (fault.file != nullptr) {
        std::fprintf(stderr, "Malformed %s file: %s; only the names before that point are shown\n",
                     JoinPath(dir, fault.file).c_str(), fault.reason);
    }
    return NameFrames(table);
}

bool ScanAnimations(const std::string& dir, const FrameNames& names, std::vector<PageAnimation>* animations)
{
    animations->clear();
    std::vector<std::string> entries;
    if (!ListDirectoryNames(dir.c_str(), &entries)) {
        std::fprintf(stderr, "Cannot read directory %s: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    // With an empty suffix only names of exactly eight digits match.
    for (uint32_t number : NumberedNames(entries, "")) {
        const std::string animationDir = JoinPath(dir, HexName(number));
        // A plain file can bear such a name too.
        if (!IsDirectoryPath(animationDir.c_str())) {
            continue;
        }
        PageAnimation animation;
        animation.number = number;
        std::vector<std::string> files;
        // Not fatal: the animation is still added below.
        if (!ListDirectoryNames(animationDir.c_str(), &files)) {
            std::fprintf(stderr, "Cannot read directory %s: %s; its frames are left out\n", animationDir.c_str(),
                         std::strerror(errno));
        }
        for (uint32_t frameNumber : NumberedNames(files, ".jpg")) {
            PageFrame frame;
            frame.number = frameNumber;
            // Skips one bad frame, already reported, and keeps the rest.
            if (!ReadFrameSize(JoinPath(animationDir, HexName(frameNumber) + ".jpg"), &frame)) {
                continue;
            }
            auto named = names.find(FramePlace(number, frameNumber));
            if (named != names.end()) {
                frame.name = named->second;
            }
            animation.frames.push_back(std::move(frame));
        }
        // Added even when no frame was usable.
        animations->push_back(std::move(animation));
    }
    return true;
}

