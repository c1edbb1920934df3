#include "export/encode/gif_palette.h"

#include <libimagequant.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "export/encode/palette_threads.h"

namespace {

// Room for kMaxCountedColours with every other slot free: the table never
// grows, and merges colours instead.
constexpr size_t kTableSlots = 2 * kMaxCountedColours;
// From this many bits dropped on, the colours are few enough to have a slot
// each, found from the bits kept (at most 2^15 slots): sprites with noise in
// their low bits end up there, and their every pixel is counted and mapped
// without a search.  The first merge goes straight there: the sprites
// measured that overflowed the exact count overflowed one and two bits
// dropped too, and counting them a step at a time took a fifth of the
// counting.
constexpr int kDirectFromBits = 3;
// libimagequant's speed, 1 (best) to 10 (fastest): on the sprites measured
// the palettes came out the same at 10 as at 8, and sooner.  (Its slower
// settings mostly refine palettes by mapping pictures, which the export's
// own mapping of counted colours does not use.)
constexpr int kSpeed = 10;
// libimagequant sizes its colour table from the first batch of colours it is
// given, by the square of their number: that batch stays small enough for the
// square to hold in an int, and large enough for its largest table.
constexpr size_t kFirstBatch = 1024;

// libimagequant's objects, each released with its own function.
struct LiqRelease {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
template <typename Object>
using Liq = std::unique_ptr<Object, LiqRelease>;

inline size_t Slot(uint32_t key, size_t mask)
{
    return static_cast<size_t>((key * 2654435761u) >> 8) & mask;
}

// The key a colour is counted under with `bits` low bits of each channel
// dropped.
inline uint32_t KeyOf(uint32_t rgb, int bits)
{
    if (bits == 0) {
        return 0xFF000000u | rgb;
    }
    const uint32_t keep = (0xFFu << bits) & 0xFFu;
    return 0xFF000000u | (rgb & (keep << 16 | keep << 8 | keep)) | 0x10101u << (bits - 1);
}

// The slots of a table with `bits` bits of each channel dropped.
size_t SlotsFor(int bits)
{
    return bits >= kDirectFromBits ? size_t{1} << (3 * (8 - bits)) : kTableSlots;
}

// The slot of a key in the table: its own, or where the search for it ends
// (an empty slot when it is not counted).
inline size_t Find(const ColourCounts& counts, uint32_t key)
{
    if (counts.droppedBits >= kDirectFromBits) {
        const int bits = counts.droppedBits;
        const int kept = 8 - bits;
        return static_cast<size_t>((key >> 16 & 0xFFu) >> bits) << (2 * kept) |
               static_cast<size_t>((key >> 8 & 0xFFu) >> bits) << kept | static_cast<size_t>((key & 0xFFu) >> bits);
    }
    const size_t mask = counts.keys.size() - 1;
    size_t at = Slot(key, mask);
    while (counts.keys[at] != key && counts.keys[at] != 0) {
        at = (at + 1) & mask;
    }
    return at;
}

// Adds to the colour's count in a table with room for it.
inline void Place(ColourCounts* counts, uint32_t key, uint64_t count)
{
    const size_t at = Find(*counts, key);
    if (counts->keys[at] == 0) {
        counts->keys[at] = key;
        ++counts->used;
    }
    const uint64_t sum = counts->counts[at] + count;
    counts->counts[at] = static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

// The same table with more bits of each channel dropped: kDirectFromBits
// after the exact count, one more after that (the first time: an empty
// table).
void Merge(ColourCounts* counts)
{
    ColourCounts old = std::move(*counts);
    *counts = ColourCounts{};
    counts->droppedBits = old.keys.empty() ? 0 : std::max(old.droppedBits + 1, kDirectFromBits);
    counts->keys.assign(SlotsFor(counts->droppedBits), 0);
    counts->counts.assign(SlotsFor(counts->droppedBits), 0);
    for (size_t i = 0; i < old.keys.size(); ++i) {
        if (old.keys[i] != 0) {
            Place(counts, KeyOf(old.keys[i] & 0xFFFFFFu, counts->droppedBits), old.counts[i]);
        }
    }
}

// Counts `count` pixels of the colour `rgb`, under its key as the table
// counts it once there is room.
void Insert(ColourCounts* counts, uint32_t rgb, uint64_t count)
{
    while (counts->keys.empty() || (counts->used >= kMaxCountedColours && counts->droppedBits < 7)) {
        Merge(counts);
    }
    Place(counts, KeyOf(rgb, counts->droppedBits), count);
}

// The palette's colours in order of their red channel, for a search that
// leaves out every colour whose red alone is farther than the nearest found.
struct PaletteByRed {
    std::vector<uint32_t> colours;  // red << 24 | green << 16 | blue << 8 | index
};

PaletteByRed SortByRed(const std::vector<unsigned char>& rgb)
{
    PaletteByRed palette;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        palette.colours.push_back(uint32_t{rgb[i]} << 24 | uint32_t{rgb[i + 1]} << 16 | uint32_t{rgb[i + 2]} << 8 |
                                  static_cast<uint32_t>(i / 3));
    }
    std::sort(palette.colours.begin(), palette.colours.end());
    return palette;
}

// The index of the palette colour nearest to `colour` by the sum of the
// squared differences of its channels; of equally near ones, the lowest.
unsigned char NearestColour(const PaletteByRed& palette, const liq_color& colour)
{
    const std::vector<uint32_t>& colours = palette.colours;
    int bestDistance = std::numeric_limits<int>::max();
    uint32_t bestIndex = 0;
    const auto consider = [&](uint32_t entry) {
        const int r = static_cast<int>(entry >> 24) - colour.r;
        if (r * r > bestDistance) {
            return false;
        }
        const int g = static_cast<int>(entry >> 16 & 0xFFu) - colour.g;
        const int b = static_cast<int>(entry >> 8 & 0xFFu) - colour.b;
        const int distance = r * r + g * g + b * b;
        const uint32_t index = entry & 0xFFu;
        if (distance < bestDistance || (distance == bestDistance && index < bestIndex)) {
            bestDistance = distance;
            bestIndex = index;
        }
        return true;
    };
    // Outwards from the first colour whose red is not below the colour's.
    const size_t start = static_cast<size_t>(
        std::lower_bound(colours.begin(), colours.end(), uint32_t{colour.r} << 24) - colours.begin());
    for (size_t i = start; i < colours.size() && consider(colours[i]); ++i) {
    }
    for (size_t i = start; i > 0 && consider(colours[i - 1]); --i) {
    }
    return static_cast<unsigned char>(bestIndex);
}

std::string LiqError(const char* what, liq_error code)
{
    return std::string(what) + " (libimagequant error " + std::to_string(static_cast<int>(code)) + ")";
}

}  // namespace

void CountColour(ColourCounts* counts, unsigned char r, unsigned char g, unsigned char b, uint64_t count)
{
    Insert(counts, uint32_t{r} << 16 | uint32_t{g} << 8 | b, count);
}

void CountOpaqueColours(ColourCounts* counts, const unsigned char* rgba, size_t pixels)
{
    // Runs of one colour, common in sprites, are counted at once; once the
    // colours have a slot each, every pixel is counted in its slot directly
    // (from the end of the run under way on).
    uint32_t run = 0;
    uint64_t length = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = rgba + 4 * i;
        if (pixel[3] < 128) {
            continue;
        }
        const uint32_t rgb = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        if (length > 0 && rgb == run) {
            ++length;
            continue;
        }
        if (length > 0) {
            Insert(counts, run, length);
            length = 0;
        }
        if (counts->droppedBits >= kDirectFromBits && counts->used < kMaxCountedColours) {
            const uint32_t key = KeyOf(rgb, counts->droppedBits);
            const size_t at = Find(*counts, key);
            uint32_t& count = counts->counts[at];
            if (count == 0) {
                counts->keys[at] = key;
                ++counts->used;
            }
            count += count != std::numeric_limits<uint32_t>::max();
            continue;
        }
        run = rgb;
        length = 1;
    }
    if (length > 0) {
        Insert(counts, run, length);
    }
}

namespace {

// The counted colours as histogram entries, with the slot of each.
void ListCountedColours(const ColourCounts& colours, std::vector<liq_histogram_entry>* entries,
                        std::vector<size_t>* slots)
{
    entries->reserve(colours.used);
    slots->reserve(colours.used);
    for (size_t i = 0; i < colours.keys.size(); ++i) {
        const uint32_t key = colours.keys[i];
        if (key != 0) {
            const liq_color colour{static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 8),
                                   static_cast<unsigned char>(key), 255};
            entries->push_back(liq_histogram_entry{colour, colours.counts[i]});
            slots->push_back(i);
        }
    }
}

}  // namespace

bool MakeSharedPalette(ColourCounts counts, SharedPalette* palette, std::string* error)
{
    *palette = SharedPalette{};
    palette->colours = std::move(counts);
    const ColourCounts& colours = palette->colours;
    if (colours.used == 0) {
        return true;
    }
    OneThreadForThePaletteLibrary();
    const Liq<liq_attr> attr(liq_attr_create());
    if (attr == nullptr || liq_set_max_colors(attr.get(), kGifColours) != LIQ_OK ||
        liq_set_speed(attr.get(), kSpeed) != LIQ_OK) {
        *error = "cannot start the palette library";
        return false;
    }
    const Liq<liq_histogram> histogram(liq_histogram_create(attr.get()));
    if (histogram == nullptr) {
        *error = "cannot start the palette library";
        return false;
    }
    // The colours counted, in slot order: the histogram's entries, each of
    // which then takes its nearest palette colour.
    std::vector<liq_histogram_entry> entries;
    std::vector<size_t> slots;
    ListCountedColours(colours, &entries, &slots);
    for (size_t at = 0; at < entries.size();) {
        const size_t batch = at == 0 ? std::min(entries.size(), kFirstBatch) : entries.size() - at;
        const liq_error added =
            liq_histogram_add_colors(histogram.get(), attr.get(), entries.data() + at, static_cast<int>(batch), 0.0);
        if (added != LIQ_OK) {
            *error = LiqError("the palette library refused the colours", added);
            return false;
        }
        at += batch;
    }
    liq_result* made = nullptr;
    const liq_error quantized = liq_histogram_quantize(histogram.get(), attr.get(), &made);
    const Liq<liq_result> result(made);
    if (quantized != LIQ_OK || result == nullptr) {
        *error = LiqError("the palette library made no palette", quantized);
        return false;
    }
    const liq_palette* chosen = liq_get_palette(result.get());
    const unsigned count = std::min<unsigned>(chosen->count, kGifColours);
    for (unsigned i = 0; i < count; ++i) {
        palette->rgb.push_back(chosen->entries[i].r);
        palette->rgb.push_back(chosen->entries[i].g);
        palette->rgb.push_back(chosen->entries[i].b);
    }
    // Each colour counted takes its nearest palette colour.
    const PaletteByRed byRed = SortByRed(palette->rgb);
    palette->index.assign(colours.keys.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        palette->index[slots[i]] = NearestColour(byRed, entries[i].color);
    }
    return true;
}

void MapOntoPalette(const SharedPalette& palette, const unsigned char* rgba, size_t pixels, int transparentIndex,
                    unsigned char* indices)
{
    const ColourCounts& colours = palette.colours;
    const bool anyTransparent = transparentIndex >= 0 && transparentIndex <= 255;
    uint32_t run = 0;
    unsigned char runIndex = 0;
    bool haveRun = false;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = rgba + 4 * i;
        if (anyTransparent && pixel[3] < 128) {
            indices[i] = static_cast<unsigned char>(transparentIndex);
            continue;
        }
        const uint32_t rgb = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        if (!haveRun || rgb != run) {
            run = rgb;
            haveRun = true;
            runIndex = 0;
            if (colours.used > 0) {
                const size_t at = Find(colours, KeyOf(rgb, colours.droppedBits));
                runIndex = colours.keys[at] != 0 ? palette.index[at] : 0;
            }
        }
        indices[i] = runIndex;
    }
}
