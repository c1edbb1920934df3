/*
 * Turns raw samples into JPEG data and back by calling libjpeg on memory buffers. In each
 * direction a small owner struct sets up the libjpeg object and releases it on return. In between,
 * the calls keep libjpeg's order: parameters or header, start, one row at a time, finish.
 */
#include "support/reference_jpeg.h"

#include <cstdlib>

namespace {

// libjpeg's compressor writing into memory, released with everything it
// allocated when it goes.
struct MemoryCompressor {
    MemoryCompressor()
    {
        // The error manager goes in before jpeg_create_compress, which may already report through
        // it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
    }
    ~MemoryCompressor()
    {
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest leaves the buffer it allocated to its caller; jpeg_destroy_compress does
        // not free it.
        std::free(buffer);
    }
    MemoryCompressor(const MemoryCompressor&) = delete;
    MemoryCompressor& operator=(const MemoryCompressor&) = delete;

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// libjpeg's decompressor reading from memory, released when it goes.
struct MemoryDecompressor {
    explicit MemoryDecompressor(const Bytes& jpeg)
    {
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        // libjpeg reads these bytes in place, so `jpeg` must outlive this struct.
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    }
    ~MemoryDecompressor() { jpeg_destroy_decompress(&info); }
    MemoryDecompressor(const MemoryDecompressor&) = delete;
    MemoryDecompressor& operator=(const MemoryDecompressor&) = delete;

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
};

}  // namespace

Bytes ReferenceEncode(const JpegPicture& picture, J_COLOR_SPACE space, bool progressive)
{
    MemoryCompressor compressor;
    jpeg_compress_struct& info = compressor.info;
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.components;
    info.in_color_space = space;
    // Needs in_color_space set, and resets the other parameters, so quality and progression have
    // to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
        // For colour stored as YCbCr the default halves the chroma both ways; factors of 1 keep
        // each component at full size.
        for (int c = 0; c < picture.components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    const size_t rowSize = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.components);
    while (info.next_scanline < info.image_height) {
        // Rows are packed without padding: at 5 pixels of 3 components, row 2 starts at byte 30.
        JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data()) + info.next_scanline * rowSize;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress; the copy is made before
    // the compressor frees them.
    return Bytes(compressor.buffer, compressor.buffer + compressor.size);
}

JpegPicture ReferenceDecode(const Bytes& jpeg)
{
    MemoryDecompressor decompressor(jpeg);
    jpeg_decompress_struct& info = decompressor.info;
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    JpegPicture picture;
    // The output dimensions are settled by jpeg_start_decompress.
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.components = info.output_components;
    const size_t rowSize = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.components);
    picture.samples.resize(rowSize * static_cast<size_t>(picture.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.samples.data() + info.output_scanline * rowSize;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return picture;
}
