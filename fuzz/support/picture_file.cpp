/*
 * Drops inputs with too many pixels and passes the others to a path-based reader through one file,
 * rewritten for each input.
 */
#include "support/picture_file.h"

#include <string>

#include "support/scratch_dir.h"

void ReadPictureFile(const char* label, const char* name, const uint8_t* data, size_t size, int64_t pixels,
                     void (*read)(const char* path))
{
    static const std::string path = MakeScratchDirectory(label) + "/" + name;
    if (pixels > kMaxFuzzPixels) {
        return;
    }
    WriteScratchFile(path, data, size);
    read(path.c_str());
}
