/*
 * Each function runs a complete libjpeg session on the stack, from create to destroy, so calls
 * share no state. libjpeg's own row counters drive both loops.
 */
#include "support/libjpeg_memory.h"

#include <cstdio>

#include <jpeglib.h>  // after <cstdio>, which it needs

LibjpegData LibjpegEncode(const unsigned char* rgb, int width, int height)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr error{};
    compress.err = jpeg_std_error(&error);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    LibjpegData data;
    // With a null buffer libjpeg allocates one itself; buffer and data.size hold the final values
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&compress, &buffer, &data.size);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first; the quality then replaces
    // the default tables.
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    // Rows are unpadded: at width 48 the stride is 144 bytes, and row 2 starts at byte 288.
    const size_t stride = static_cast<size_t>(width) * 3;
    while (compress.next_scanline < compress.image_height) {
        // libjpeg only reads the row; its interface lacks the const.
        JSAMPROW row = const_cast<unsigned char*>(rgb) + compress.next_scanline * stride;
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    // Destroying the compressor leaves this buffer allocated, so the result takes ownership and
    // releases it with free.
    data.bytes.reset(buffer);
    return data;
}

void LibjpegDecode(const unsigned char* jpeg, size_t size, std::vector<unsigned char>* rgb)
{
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr error{};
    decompress.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, jpeg, static_cast<unsigned long>(size));
    jpeg_read_header(&decompress, TRUE);
    jpeg_start_decompress(&decompress);
    // The output dimensions are set by jpeg_start_decompress, so sizing must follow it.
    const size_t stride = static_cast<size_t>(decompress.output_width) * 3;
    rgb->resize(stride * decompress.output_height);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = rgb->data() + decompress.output_scanline * stride;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
}
