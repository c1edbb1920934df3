// The option-table parsers on arbitrary bytes: the first four bytes give the
// lengths of "-INDEX.OPT" and "-ANIMS.OPT", the rest is "-IMAGES.OPT", whose
// pieces are copied between two small rasters.  Each table is copied into a
// buffer of its own exact size, so that a read past its end shows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "extractor/frames/frames_ahead.h"
#include "extractor/frames/index_phase.h"
#include "extractor/raster/bitmap.h"
#include "frames/image_records.h"
#include "support/packed_tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The phase prints every name; keep the fuzzer's console quiet.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackedTables tables;
    if (!UnpackTables(data, size, &tables)) {
        return 0;
    }
    const std::vector<unsigned char> index(tables.index.data, tables.index.data + tables.index.size);
    const std::vector<unsigned char> anims(tables.anims.data, tables.anims.data + tables.anims.size);
    const std::vector<unsigned char> images(tables.images.data, tables.images.data + tables.images.size);

    IndexTable table;
    ReadIndexTable(TableBytes{index.data(), index.size()}, TableBytes{anims.data(), anims.size()}, &table);

    FBitmap sheet(24, 16);
    ImagesReader reader = StartImageRecords(TableBytes{images.data(), images.size()}, 16);
    FrameRecord record;
    TableFault fault;
    while (NextFrameRecord(&reader, &record, &fault) && record.fault.reason == nullptr) {
        // Frames are capped in the harness: a large frame only costs time.
        record.width = std::min(record.width, 40);
        record.height = std::min(record.height, 40);
        CutFrame(record, &sheet);
    }
    return 0;
}
