/*
 * Reads the manifest's text back into page content, builds the page from that and writes it, so a
 * text that cannot be read back leaves the page unwritten.
 */
#include "export/export_page.h"

#include "page/manifest_page.h"
#include "page/page.h"

bool WriteExportPage(const OutputDir& dir, const std::string& manifestJson, std::string* error)
{
    PageContent content;
    std::string fault;
    // `fault` may still be empty on failure, and a fixed reason then stands in for it.
    if (ReadManifestPage(manifestJson, &content, &fault) != ManifestRead::kRead) {
        *error = "the manifest cannot be read back: " + (fault.empty() ? std::string("it is not an export's") : fault);
        return false;
    }
    const std::string page = AnimationPage(content);
    return WriteOutputFile(dir, kExportPageFile, reinterpret_cast<const unsigned char*>(page.data()), page.size(),
                           error);
}
