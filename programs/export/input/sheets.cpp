#include "export/input/sheets.h"

#include <new>
#include <utility>

#include "platform/jpeg_codec.h"
#include "png/png_decode.h"

namespace {

bool DecodeJpegSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error)
{
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!decoder || !ReadJpegHeader(decoder.get(), data, size, &width, &height)) {
        *error = decoder ? JpegError(decoder.get()) : "cannot start the JPEG decoder";
        return false;
    }
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) > kPngMaxSide ||
        static_cast<uint64_t>(height) > kPngMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kPngMaxPixels) {
        *error = "JPEG picture too large";
        return false;
    }
    const size_t rowBytes = size_t{4} * static_cast<size_t>(width);
    try {
        sheet->rgba.resize(rowBytes * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        *error = "picture too large to hold in memory";
        return false;
    }
    if (!StartJpegDecode(decoder.get(), JpegSampleOrder::kRgb)) {
        *error = JpegError(decoder.get());
        return false;
    }
    std::vector<unsigned char> rgb(size_t{3} * static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        if (!ReadJpegRow(decoder.get(), rgb.data())) {
            *error = JpegError(decoder.get());
            return false;
        }
        unsigned char* row = sheet->rgba.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            row[4 * x] = rgb[3 * x];
            row[4 * x + 1] = rgb[3 * x + 1];
            row[4 * x + 2] = rgb[3 * x + 2];
            row[4 * x + 3] = 255;
        }
    }
    FinishJpegDecode(decoder.get());
    sheet->width = static_cast<uint32_t>(width);
    sheet->height = static_cast<uint32_t>(height);
    return true;
}

std::shared_ptr<const Sheet> DecodeRecord(const ContainerInput& input, uint32_t id)
{
    auto sheet = std::make_shared<Sheet>();
    RecordData record;
    if (!FindRecordData(input, id, &record)) {
        sheet->error = "no record has this ID";
    } else {
        std::string error;
        if (!DecodeSheet(record.data, record.size, sheet.get(), &error)) {
            sheet->error = error.empty() ? "cannot be decoded" : "cannot be decoded: " + error;
        }
        ReleaseRecordData(input, record);
    }
    return sheet;
}

}  // namespace

bool DecodeSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error)
{
    *sheet = Sheet{};
    bool decoded = false;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        decoded = DecodeJpegSheet(data, size, sheet, error);
    } else {
        PngPicture picture;
        decoded = DecodePngRgba(data, size, &picture, error);
        if (decoded) {
            sheet->width = picture.width;
            sheet->height = picture.height;
            sheet->rgba = std::move(picture.rgba);
        }
    }
    if (!decoded) {
        *sheet = Sheet{};
    }
    return decoded;
}

void ForgetSheet(SheetCache* cache, uint32_t id)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto found = cache->slots.find(id);
    if (found != cache->slots.end() && found->second.done) {
        cache->held -= found->second.bytes;
        cache->slots.erase(found);
    }
}

namespace {

using SheetPromise = std::promise<std::shared_ptr<const Sheet>>;

// True when this thread is to decode sheet `id` and keep its promise; false
// with *existing when it is decoded or being decoded already.
bool ClaimSheet(SheetCache* cache, uint32_t id, SheetPromise* promise,
                std::shared_future<std::shared_ptr<const Sheet>>* existing)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto found = cache->slots.find(id);
    if (found != cache->slots.end()) {
        found->second.lastUse = ++cache->clock;
        *existing = found->second.sheet;
        return false;
    }
    SheetCache::Slot& slot = cache->slots[id];
    slot.sheet = promise->get_future().share();
    slot.lastUse = ++cache->clock;
    return true;
}

// Decodes the claimed sheet and keeps it.  The slot is marked done before
// any waiter gets the sheet, so that a waiter that forgets the sheet at once
// (its last frame) does forget it.
std::shared_ptr<const Sheet> DecodeClaimedSheet(SheetCache* cache, uint32_t id, SheetPromise* promise)
{
    std::shared_ptr<const Sheet> sheet = DecodeRecord(cache->input, id);
    {
        std::lock_guard<std::mutex> lock(cache->mutex);
        SheetCache::Slot& slot = cache->slots[id];
        slot.done = true;
        slot.bytes = static_cast<int64_t>(sheet->rgba.size());
        cache->held += slot.bytes;
        while (cache->held > cache->budget) {
            auto oldest = cache->slots.end();
            for (auto it = cache->slots.begin(); it != cache->slots.end(); ++it) {
                if (it->first != id && it->second.done && it->second.bytes > 0 &&
                    (oldest == cache->slots.end() || it->second.lastUse < oldest->second.lastUse)) {
                    oldest = it;
                }
            }
            if (oldest == cache->slots.end()) {
                break;
            }
            cache->held -= oldest->second.bytes;
            cache->slots.erase(oldest);
        }
    }
    promise->set_value(sheet);
    return sheet;
}

}  // namespace

std::shared_ptr<const Sheet> GetSheet(SheetCache* cache, uint32_t id)
{
    SheetPromise promise;
    std::shared_future<std::shared_ptr<const Sheet>> existing;
    if (!ClaimSheet(cache, id, &promise, &existing)) {
        return existing.get();
    }
    return DecodeClaimedSheet(cache, id, &promise);
}

void PrefetchSheet(SheetCache* cache, uint32_t id)
{
    SheetPromise promise;
    std::shared_future<std::shared_ptr<const Sheet>> existing;
    if (ClaimSheet(cache, id, &promise, &existing)) {
        DecodeClaimedSheet(cache, id, &promise);
    }
}
