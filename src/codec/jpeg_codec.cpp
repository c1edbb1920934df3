#include "codec/jpeg_codec.h"
#include "common/text_format.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

// Every libjpeg call that can fail runs inside a lambda given to Guarded
// below.  libjpeg reports a fatal error by calling error_exit, which here
// records the message and jumps back to the setjmp in Guarded.  Only
// libjpeg's C frames and the lambda, which holds nothing with a destructor,
// lie between the two, so the jump skips no destructor.

namespace {

// Standard layout with the libjpeg manager first, so that the manager's
// address is the trap's address.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool failed;
};

void TrapErrorExit(j_common_ptr info)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// Warnings and trace messages are dropped: the caller reports failures.
void DropMessage(j_common_ptr) {}

jpeg_error_mgr* InstallTrap(ErrorTrap* trap)
{
    jpeg_std_error(&trap->manager);
    trap->manager.error_exit = TrapErrorExit;
    trap->manager.output_message = DropMessage;
    trap->message[0] = '\0';
    trap->failed = false;
    return &trap->manager;
}

void FailWith(ErrorTrap* trap, const char* message)
{
    CopyMessage(trap->message, sizeof trap->message, message);
    trap->failed = true;
}

// Runs `call` with the trap set: false when libjpeg reported a fatal error or
// `call` gave false.
template <typename Call>
bool Guarded(ErrorTrap* trap, Call call)
{
    if (setjmp(trap->jump) != 0) {
        trap->failed = true;
        return false;
    }
    return call();
}

}  // namespace

// Both states are made value-initialised, every libjpeg field zero, as
// jpeg_destroy expects of an object whose creation failed half way.
struct JpegEncoderState {
    ~JpegEncoderState()
    {
        if (created) {
            jpeg_destroy_compress(&info);
        }
    }
    jpeg_compress_struct info;
    ErrorTrap trap;
    bool created;
    // The memory destination: libjpeg fills the free tail of *data.
    jpeg_destination_mgr memory;
    std::vector<unsigned char>* data;
    size_t dataStart;  // where this picture's bytes begin in *data
};

struct JpegDecoderState {
    ~JpegDecoderState()
    {
        if (created) {
            jpeg_destroy_decompress(&info);
        }
    }
    jpeg_decompress_struct info;
    ErrorTrap trap;
    bool created;
};

void JpegEncoderRelease::operator()(JpegEncoderState* encoder) const
{
    std::default_delete<JpegEncoderState>()(encoder);
}

void JpegDecoderRelease::operator()(JpegDecoderState* decoder) const
{
    std::default_delete<JpegDecoderState>()(decoder);
}

JpegEncoder NewJpegEncoder()
{
    return JpegEncoder(std::make_unique<JpegEncoderState>().release());
}

JpegDecoder NewJpegDecoder()
{
    return JpegDecoder(std::make_unique<JpegDecoderState>().release());
}

namespace {

// The memory destination gives libjpeg the vector's free tail, doubling it
// whenever libjpeg has filled it, and cuts it to the bytes written at the end.
constexpr size_t kMemoryStep = 64 * 1024;

JpegEncoderState* EncoderOf(j_compress_ptr info)
{
    return static_cast<JpegEncoderState*>(info->client_data);
}

void GiveRoom(JpegEncoderState* encoder, size_t used)
{
    std::vector<unsigned char>& data = *encoder->data;
    data.resize(std::max(data.size() * 2, used + kMemoryStep));
    encoder->memory.next_output_byte = data.data() + used;
    encoder->memory.free_in_buffer = data.size() - used;
}

void StartMemory(j_compress_ptr info)
{
    JpegEncoderState* encoder = EncoderOf(info);
    GiveRoom(encoder, encoder->dataStart);
}

boolean FillMemory(j_compress_ptr info)
{
    JpegEncoderState* encoder = EncoderOf(info);
    // libjpeg calls this when the whole free tail is used.
    GiveRoom(encoder, encoder->data->size());
    return TRUE;
}

void EndMemory(j_compress_ptr info)
{
    JpegEncoderState* encoder = EncoderOf(info);
    encoder->data->resize(encoder->data->size() - encoder->memory.free_in_buffer);
}

bool GuardedStartEncode(JpegEncoderState* encoder, FILE* out, int width, int height, J_COLOR_SPACE inputSpace)
{
    return Guarded(&encoder->trap, [&] {
        encoder->info.err = InstallTrap(&encoder->trap);
        encoder->created = true;
        encoder->info.client_data = encoder;  // kept by jpeg_create_compress
        jpeg_create_compress(&encoder->info);
        if (out != nullptr) {
            jpeg_stdio_dest(&encoder->info, out);
        } else {
            encoder->memory.init_destination = StartMemory;
            encoder->memory.empty_output_buffer = FillMemory;
            encoder->memory.term_destination = EndMemory;
            encoder->info.dest = &encoder->memory;
        }
        encoder->info.image_width = static_cast<JDIMENSION>(width);
        encoder->info.image_height = static_cast<JDIMENSION>(height);
        encoder->info.input_components = 3;
        encoder->info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&encoder->info);
        jpeg_set_quality(&encoder->info, 95, TRUE);
        // The sample order only tells the colour converter where red, green
        // and blue stand; every coding parameter was set for RGB above.
        encoder->info.in_color_space = inputSpace;
        encoder->info.input_components = inputSpace == JCS_EXT_BGRX ? 4 : 3;
        jpeg_start_compress(&encoder->info, TRUE);
        return true;
    });
}

bool GuardedReadHeader(JpegDecoderState* decoder, FILE* in, const unsigned char* data, size_t size)
{
    return Guarded(&decoder->trap, [&] {
        decoder->info.err = InstallTrap(&decoder->trap);
        decoder->created = true;
        jpeg_create_decompress(&decoder->info);
        if (in != nullptr) {
            jpeg_stdio_src(&decoder->info, in);
        } else {
            jpeg_mem_src(&decoder->info, data, static_cast<unsigned long>(size));
        }
        jpeg_read_header(&decoder->info, TRUE);
        return true;
    });
}

// True for an encoder or decoder that has begun its work and not failed.
template <typename State>
bool Usable(const State* state)
{
    return !state->trap.failed && state->created;
}

// Ends the work of an encoder or decoder with libjpeg's `finish` function.
template <typename State, typename Result, typename Info>
bool Finish(State* state, Result (*finish)(Info))
{
    return Usable(state) && Guarded(&state->trap, [&] {
        finish(&state->info);
        return true;
    });
}

// One row into or out of libjpeg, `done` of `rows` having moved: no row past
// the last, and a failure when `moveRow` moves none.
template <typename State, typename MoveRow>
bool MoveOneRow(State* state, JDIMENSION done, JDIMENSION rows, const char* pastLast, const char* noRow,
                MoveRow moveRow)
{
    if (!Usable(state)) {
        return false;
    }
    if (done >= rows) {
        FailWith(&state->trap, pastLast);
        return false;
    }
    return Guarded(&state->trap, [&] {
        if (moveRow() != 1) {
            FailWith(&state->trap, noRow);
            return false;
        }
        return true;
    });
}

J_COLOR_SPACE ColourSpaceOf(JpegSampleOrder order)
{
    switch (order) {
    case JpegSampleOrder::kBgr:
        return JCS_EXT_BGR;
    case JpegSampleOrder::kBgrx:
        return JCS_EXT_BGRX;
    case JpegSampleOrder::kRgb:
        break;
    }
    return JCS_RGB;
}

bool CheckEncodeStart(JpegEncoderState* encoder, int width, int height)
{
    if (encoder->trap.failed) {
        return false;
    }
    if (encoder->created) {
        FailWith(&encoder->trap, "JPEG encoder started twice");
        return false;
    }
    if (width <= 0 || height <= 0) {
        // libjpeg would refuse these too; the dimension fields are unsigned.
        FailWith(&encoder->trap, "Empty JPEG image");
        return false;
    }
    return true;
}

}  // namespace

bool StartJpegEncode(JpegEncoderState* encoder, FILE* out, int width, int height, JpegSampleOrder order)
{
    if (!CheckEncodeStart(encoder, width, height)) {
        return false;
    }
    return GuardedStartEncode(encoder, out, width, height, ColourSpaceOf(order));
}

bool StartJpegEncode(JpegEncoderState* encoder, std::vector<unsigned char>* data, int width, int height,
                     JpegSampleOrder order)
{
    if (!CheckEncodeStart(encoder, width, height)) {
        return false;
    }
    encoder->data = data;
    encoder->dataStart = data->size();
    return GuardedStartEncode(encoder, nullptr, width, height, ColourSpaceOf(order));
}

bool WriteJpegRow(JpegEncoderState* encoder, const unsigned char* row)
{
    // libjpeg only reads the row; its interface lacks the const.
    JSAMPROW samples = const_cast<JSAMPROW>(row);
    return MoveOneRow(encoder, encoder->info.next_scanline, encoder->info.image_height,
                      "More rows than the JPEG image holds", "JPEG encoder took no row",
                      [&] { return jpeg_write_scanlines(&encoder->info, &samples, 1); });
}

bool FinishJpegEncode(JpegEncoderState* encoder)
{
    return Finish(encoder, jpeg_finish_compress);
}

namespace {

bool ReadJpegHeaderFrom(JpegDecoderState* decoder, FILE* in, const unsigned char* data, size_t size, int* width,
                        int* height)
{
    if (decoder->trap.failed) {
        return false;
    }
    if (decoder->created) {
        FailWith(&decoder->trap, "JPEG header read twice");
        return false;
    }
    if (!GuardedReadHeader(decoder, in, data, size)) {
        return false;
    }
    // libjpeg refuses sides above JPEG_MAX_DIMENSION (65500), so both fit.
    *width = static_cast<int>(decoder->info.image_width);
    *height = static_cast<int>(decoder->info.image_height);
    return true;
}

}  // namespace

bool ReadJpegHeader(JpegDecoderState* decoder, FILE* in, int* width, int* height)
{
    return ReadJpegHeaderFrom(decoder, in, nullptr, 0, width, height);
}

bool ReadJpegHeader(JpegDecoderState* decoder, const unsigned char* data, size_t size, int* width, int* height)
{
    // An empty buffer is libjpeg's own failure.
    return ReadJpegHeaderFrom(decoder, nullptr, data, size, width, height);
}

bool StartJpegDecode(JpegDecoderState* decoder, JpegSampleOrder order)
{
    if (!Usable(decoder)) {
        return false;
    }
    const bool started = Guarded(&decoder->trap, [&] {
        // The one parameter changed from what jpeg_read_header chose: three
        // samples per pixel (four with a filler byte of 255), which is
        // already the default for colour files and gives grey files their
        // value three times.  Files of other colour spaces (CMYK) are refused
        // by jpeg_start_decompress.
        decoder->info.out_color_space = ColourSpaceOf(order);
        jpeg_start_decompress(&decoder->info);
        return true;
    });
    if (!started) {
        return false;
    }
    const int components = order == JpegSampleOrder::kBgrx ? 4 : 3;
    if (decoder->info.output_components != components || decoder->info.output_width != decoder->info.image_width ||
        decoder->info.output_height != decoder->info.image_height) {
        FailWith(&decoder->trap, "JPEG decoder does not give three samples per pixel at full size");
        return false;
    }
    return true;
}

bool ReadJpegRow(JpegDecoderState* decoder, unsigned char* row)
{
    return MoveOneRow(decoder, decoder->info.output_scanline, decoder->info.output_height,
                      "No more rows in the JPEG image", "JPEG decoder gave no row",
                      [&] { return jpeg_read_scanlines(&decoder->info, &row, 1); });
}

bool FinishJpegDecode(JpegDecoderState* decoder)
{
    return Finish(decoder, jpeg_finish_decompress);
}

const char* JpegError(const JpegEncoderState* encoder)
{
    return encoder->trap.message;
}

const char* JpegError(const JpegDecoderState* decoder)
{
    return decoder->trap.message;
}
