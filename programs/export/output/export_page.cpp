/*
 * Makes index.html from the manifest in memory. ExportPageContent copies the animations and frames
 * into the page's own types with all text in UTF-8, and WriteExportPage renders that and writes it
 * to the output directory.
 */
#include "export/output/export_page.h"

#include <utility>

#include "export_dir/latin1.h"
#include "export_dir/paths.h"

PageContent ExportPageContent(const Manifest& manifest)
{
    PageContent content;
    content.source = PageSource::kExport;
    // The container's name comes from the user and may be UTF-8 already, while the frame names
    // below are always converted as Latin-1.
    content.container = GivenToUtf8(manifest.container);
    content.fps = manifest.fps;
    content.animations.reserve(manifest.animations.size());
    for (const ManifestAnimation& animation : manifest.animations) {
        PageAnimation page;
        page.number = animation.number;
        page.webp = animation.webp;
        page.frames.reserve(animation.frames.size());
        for (const ManifestFrame& frame : animation.frames) {
            page.frames.push_back(PageFrame{frame.number, Latin1ToUtf8(frame.name), static_cast<int>(frame.width),
                                            static_cast<int>(frame.height)});
        }
        content.animations.push_back(std::move(page));
    }
    return content;
}

bool WriteExportPage(const OutputDir& dir, const Manifest& manifest, std::string* error)
{
    const std::string page = AnimationPage(ExportPageContent(manifest));
    return WriteOutputFile(dir, kExportPageFile, reinterpret_cast<const unsigned char*>(page.data()), page.size(),
                           error);
}
