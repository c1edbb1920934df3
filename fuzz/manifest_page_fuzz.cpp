// The reader of an export's manifest.json over arbitrary text, as the import
// asks for it and as morvane-preview's page does, and the page made from
// what it reads: no name may become markup.
#include <cstdlib>
#include <string>
#include <string_view>

#include "export_dir/manifest_read.h"
#include "page/manifest_page.h"
#include "page/page.h"

namespace {

size_t CountOf(const std::string& text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ExportManifest manifest;
    ManifestFault fault;
    if (ReadManifest(text, kManifestTies | kManifestFiles | kManifestNameBytes, &manifest, &fault) ==
        ManifestStatus::kRead) {
        for (const ExportedAnimation& animation : manifest.animations) {
            for (const size_t frame : animation.frames) {
                if (frame >= manifest.frames.size() || manifest.frames[frame].animation != animation.number) {
                    std::abort();
                }
            }
        }
    }
    PageContent content;
    std::string error;
    if (ReadManifestPage(text, &content, &error) != ManifestRead::kRead) {
        return 0;
    }
    const std::string page = AnimationPage(content);
    // The page's own script, title and list of names per named animation;
    // one figure per animation.
    if (CountOf(page, "<script") != 1 || CountOf(page, "</title>") != 1 ||
        CountOf(page, "<figure class=\"anim") != content.animations.size()) {
        std::abort();
    }
    return 0;
}
