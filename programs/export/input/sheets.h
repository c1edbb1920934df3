// Sheets: a record's data decoded into 8-bit RGBA with its alpha (a PNG), or
// opaque (a JPEG, which begins FF D8), and the decoded sheets kept within the
// sheet budget for the frames cut from them on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/input/container_input.h"

struct Sheet {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;  // top row first
    std::string error;                // why there are no pixels, when there are none
};

// False with the reason in *error when the bytes cannot be decoded.
bool DecodeSheet(const unsigned char* data, size_t size, Sheet* sheet, std::string* error);

struct SheetCache {
    SheetCache(const ContainerInput& input, int64_t budget) : input(input), budget(budget) {}
    SheetCache(const SheetCache&) = delete;
    SheetCache& operator=(const SheetCache&) = delete;

    struct Slot {
        std::shared_future<std::shared_ptr<const Sheet>> sheet;
        uint64_t lastUse = 0;
        int64_t bytes = 0;
        bool done = false;
    };

    const ContainerInput& input;
    const int64_t budget;
    std::mutex mutex;
    std::unordered_map<uint32_t, Slot> slots;
    uint64_t clock = 0;
    int64_t held = 0;
};

// The sheet of record `id`, decoded once while it stays within the budget;
// the least recently used sheets are forgotten beyond it (those in use stay
// alive until their users let go).  A missing or undecodable sheet comes
// back with no pixels and its reason.  Safe on any thread.
std::shared_ptr<const Sheet> GetSheet(SheetCache* cache, uint32_t id);

// Decodes sheet `id` into the cache for frames to come, unless it is decoded
// or being decoded already: never waits for another thread.
void PrefetchSheet(SheetCache* cache, uint32_t id);

// Forgets a decoded sheet that no frame still to come needs: its memory goes
// as soon as its last user lets go, whatever the budget.
void ForgetSheet(SheetCache* cache, uint32_t id);
