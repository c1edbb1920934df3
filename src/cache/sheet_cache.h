// Decoded sheets by record ID within a memory budget, shared by threads.  A
// sheet is decoded once while it stays kept: a thread asking for a sheet that
// another is decoding waits for that decode instead of decoding it again.
// Beyond the budget the least recently used kept sheets are forgotten; a
// sheet in use lives on with its users.  Room may be held in the budget for
// decodes that run elsewhere.  The pictures are of any kind for which
// PictureBytes(picture) gives the memory they hold.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

template <typename Picture>
struct SheetCache {
    explicit SheetCache(int64_t budget, bool keepsNewest = false) : budget(budget), keepsNewest(keepsNewest) {}
    SheetCache(const SheetCache&) = delete;
    SheetCache& operator=(const SheetCache&) = delete;

    struct Slot {
        std::shared_future<std::shared_ptr<const Picture>> sheet;
        uint64_t lastUse = 0;
        int64_t bytes = 0;
        bool done = false;
    };

    const int64_t budget;
    // Whether the sheet decoded last stays even where it alone is beyond the
    // budget (until it is forgotten, or another takes its place): for users
    // that reach the sheet in use through the cache alone.
    const bool keepsNewest;
    std::mutex mutex;
    std::unordered_map<uint32_t, Slot> slots;
    uint64_t clock = 0;
    int64_t held = 0;  // bytes of the kept sheets and of the room held
};

namespace sheet_cache_detail {

// Forgets the least recently used kept sheet other than `spared`; false when
// there is none.  The mutex is held.
template <typename Picture>
bool DropLeastRecent(SheetCache<Picture>* cache, uint32_t spared)
{
    auto oldest = cache->slots.end();
    for (auto it = cache->slots.begin(); it != cache->slots.end(); ++it) {
        if (it->first != spared && it->second.done && it->second.bytes > 0 &&
            (oldest == cache->slots.end() || it->second.lastUse < oldest->second.lastUse)) {
            oldest = it;
        }
    }
    if (oldest == cache->slots.end()) {
        return false;
    }
    cache->held -= oldest->second.bytes;
    cache->slots.erase(oldest);
    return true;
}

// True when this thread is to decode sheet `id` and keep *promise; false with
// *existing when the sheet is kept or being decoded already.
template <typename Picture>
bool ClaimSheet(SheetCache<Picture>* cache, uint32_t id, std::promise<std::shared_ptr<const Picture>>* promise,
                std::shared_future<std::shared_ptr<const Picture>>* existing)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto found = cache->slots.find(id);
    if (found != cache->slots.end()) {
        found->second.lastUse = ++cache->clock;
        *existing = found->second.sheet;
        return false;
    }
    typename SheetCache<Picture>::Slot& slot = cache->slots[id];
    slot.sheet = promise->get_future().share();
    slot.lastUse = ++cache->clock;
    return true;
}

// Keeps a claimed sheet when it fits, making room by forgetting others; a
// null sheet (no picture to be had) is not kept.  The slot is settled before
// any waiter gets the sheet, so that a waiter that forgets it at once does
// forget it.
template <typename Picture>
void SettleClaim(SheetCache<Picture>* cache, uint32_t id, const std::shared_ptr<const Picture>& sheet)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto slot = cache->slots.find(id);
    if (sheet == nullptr) {
        cache->slots.erase(slot);
        return;
    }
    slot->second.done = true;
    slot->second.bytes = PictureBytes(*sheet);
    cache->held += slot->second.bytes;
    while (cache->held > cache->budget && DropLeastRecent(cache, id)) {
    }
    if (cache->held > cache->budget && !cache->keepsNewest) {
        cache->held -= slot->second.bytes;
        cache->slots.erase(slot);
    }
}

}  // namespace sheet_cache_detail

// The sheet of record `id`: the kept one, the one another thread is decoding,
// or else decode() (giving a std::shared_ptr<const Picture>, null when there
// is no picture) run on this thread and kept when it fits.
template <typename Picture, typename Decode>
std::shared_ptr<const Picture> GetSheet(SheetCache<Picture>* cache, uint32_t id, Decode decode)
{
    std::promise<std::shared_ptr<const Picture>> promise;
    std::shared_future<std::shared_ptr<const Picture>> existing;
    if (!sheet_cache_detail::ClaimSheet(cache, id, &promise, &existing)) {
        return existing.get();
    }
    std::shared_ptr<const Picture> sheet = decode();
    sheet_cache_detail::SettleClaim(cache, id, sheet);
    promise.set_value(sheet);
    return sheet;
}

// Decodes sheet `id` for users to come unless it is kept or being decoded
// already: it never waits for another thread.
template <typename Picture, typename Decode>
void DecodeSheetAhead(SheetCache<Picture>* cache, uint32_t id, Decode decode)
{
    std::promise<std::shared_ptr<const Picture>> promise;
    std::shared_future<std::shared_ptr<const Picture>> existing;
    if (sheet_cache_detail::ClaimSheet(cache, id, &promise, &existing)) {
        std::shared_ptr<const Picture> sheet = decode();
        sheet_cache_detail::SettleClaim(cache, id, sheet);
        promise.set_value(sheet);
    }
}

// The kept sheet of record `id`, now the most recently used, or null: it
// neither decodes nor waits.
template <typename Picture>
std::shared_ptr<const Picture> FindSheet(SheetCache<Picture>* cache, uint32_t id)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto found = cache->slots.find(id);
    if (found == cache->slots.end() || !found->second.done) {
        return nullptr;
    }
    found->second.lastUse = ++cache->clock;
    return found->second.sheet.get();
}

// True when sheet `id` is kept or being decoded.
template <typename Picture>
bool HoldsSheet(SheetCache<Picture>* cache, uint32_t id)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    return cache->slots.count(id) != 0;
}

// Forgets a kept sheet: its memory goes as soon as its last user lets go.  A
// sheet still being decoded stays.
template <typename Picture>
void ForgetSheet(SheetCache<Picture>* cache, uint32_t id)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    auto found = cache->slots.find(id);
    if (found != cache->slots.end() && found->second.done) {
        cache->held -= found->second.bytes;
        cache->slots.erase(found);
    }
}

// Holds `bytes` of the budget for a decode that runs elsewhere, forgetting
// kept sheets to make room where `mayForget`; false, holding nothing, when
// the room cannot be had so.
template <typename Picture>
bool HoldRoom(SheetCache<Picture>* cache, int64_t bytes, bool mayForget = true)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    while (mayForget && cache->held + bytes > cache->budget && sheet_cache_detail::DropLeastRecent(cache, 0)) {
    }
    if (cache->held + bytes > cache->budget) {
        return false;
    }
    cache->held += bytes;
    return true;
}

template <typename Picture>
void ReleaseRoom(SheetCache<Picture>* cache, int64_t bytes)
{
    std::lock_guard<std::mutex> lock(cache->mutex);
    cache->held -= bytes;
}
