/*
 * Turns the text of an export's manifest into the content of its page. ReadManifest fills a local
 * ExportManifest, and a refusal returns before *content is touched, with a malformed field put
 * into words for *error. An accepted manifest is carried over animation by animation, each frame
 * looked up by its index in the manifest's one list of frames.
 */
#include "page/manifest_page.h"

#include <string>
#include <utility>

#include "export_dir/manifest_read.h"

namespace {

// The fault in the page's words: where it lies, then what is wrong.
std::string FaultText(const ManifestFault& fault)
{
    std::string text;
    // A negative index means that the fault lies in no particular animation or frame, and its
    // prefix is left out. Animation 2 with frame 5 gives "animation 2: frame 5: " before the
    // fault.
    if (fault.animation >= 0) {
        text += "animation " + std::to_string(fault.animation) + ": ";
    }
    if (fault.frame >= 0) {
        text += "frame " + std::to_string(fault.frame) + ": ";
    }
    const std::string field = std::string("\"") + fault.field + "\"";
    switch (fault.kind) {
    case ManifestFault::Kind::kNotObject:
        return text + "is not an object";
    case ManifestFault::Kind::kNotWholeNumber:
        return text + field + " is not a whole number from " + std::to_string(fault.min) + " to " +
               std::to_string(fault.max);
    case ManifestFault::Kind::kNotString:
        return text + field + " is not a string";
    case ManifestFault::Kind::kNotList:
        return text + field + " is not a list";
    case ManifestFault::Kind::kNotFileOrNull:
        return text + field + " is neither a file name nor null";
    case ManifestFault::Kind::kNotLatin1:
        return text + field + " holds a character beyond Latin-1";
    }
    return text + field + " is wrong";
}

}  // namespace

ManifestRead ReadManifestPage(std::string_view json, PageContent* content, std::string* error)
{
    ExportManifest manifest;
    ManifestFault fault;
    switch (ReadManifest(json, kManifestPage, &manifest, &fault)) {
    case ManifestStatus::kNotExport:
        return ManifestRead::kNotExport;
    case ManifestStatus::kMalformed:
        *error = FaultText(fault);
        return ManifestRead::kMalformed;
    case ManifestStatus::kRead:
    // An untied manifest makes a page just as a read one does, and the result does not tell the
    // caller which it was.
    case ManifestStatus::kUntied:
        break;
    }
    *content = PageContent{};
    content->source = PageSource::kExport;
    content->container = std::move(manifest.container);
    content->fps = manifest.fps;
    // Sized once before the loop, so that the reference taken to each page animation stays valid
    // while it is filled.
    content->animations.resize(manifest.animations.size());
    for (size_t i = 0; i < manifest.animations.size(); ++i) {
        const ExportedAnimation& animation = manifest.animations[i];
        PageAnimation& page = content->animations[i];
        page.number = animation.number;
        page.webp = animation.webp;
        page.frames.reserve(animation.frames.size());
        for (const size_t index : animation.frames) {
            // The name is moved out of the local manifest, so an index must lie within
            // manifest.frames and be used only once.
            ExportedFrame& frame = manifest.frames[index];
            page.frames.push_back(PageFrame{frame.number, std::move(frame.name), static_cast<int>(frame.width),
                                            static_cast<int>(frame.height)});
        }
    }
    return ManifestRead::kRead;
}
