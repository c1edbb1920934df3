// The shared cache of decoded sheets: each sheet decoded once while it is
// kept, the least recently used going first beyond the budget, room held for
// decodes elsewhere, and one decode for threads asking at once.
#include "cache/sheet_cache.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A picture of `bytes` bytes.
struct Picture {
    int64_t bytes = 0;
};

int64_t PictureBytes(const Picture& picture)
{
    return picture.bytes;
}

// Asks for every sheet of `ids` in turn, each of 10 bytes, and gives the IDs
// decoded, in order.
std::vector<uint32_t> Decodes(SheetCache<Picture>* cache, const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> decoded;
    for (uint32_t id : ids) {
        const auto sheet = GetSheet(cache, id, [&] {
            decoded.push_back(id);
            return std::make_shared<Picture>(Picture{10});
        });
        EXPECT_EQ(sheet->bytes, 10);
    }
    return decoded;
}

TEST(SheetCache, KeepsTheMostRecentlyUsedSheetsWithinTheBudget)
{
    struct Case {
        int64_t budget;
        bool keepsNewest;
        std::vector<uint32_t> decoded;
    };
    const std::vector<uint32_t> asked = {1, 2, 1, 3, 2, 3, 3};
    const Case cases[] = {
        {0, false, {1, 2, 1, 3, 2, 3, 3}},   // nothing kept
        {0, true, {1, 2, 1, 3, 2, 3}},       // the newest stays
        {10, false, {1, 2, 1, 3, 2, 3}},     // one sheet
        {20, false, {1, 2, 3, 2}},           // two: 1 was used after 2, so 2 goes for 3
        {30, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        SCOPED_TRACE(c.keepsNewest);
        SheetCache<Picture> cache(c.budget, c.keepsNewest);
        EXPECT_EQ(Decodes(&cache, asked), c.decoded);
        EXPECT_LE(cache.held, c.keepsNewest ? c.budget + 10 : c.budget);
    }
}

TEST(SheetCache, HeldRoomAndForgottenSheetsLeaveTheOthers)
{
    SheetCache<Picture> cache(30);
    Decodes(&cache, {1, 2});
    // Room for a decode elsewhere makes 1, the least recently used, go.
    EXPECT_TRUE(HoldRoom(&cache, 15));
    EXPECT_EQ(FindSheet(&cache, 1), nullptr);
    ASSERT_NE(FindSheet(&cache, 2), nullptr);
    EXPECT_FALSE(HoldRoom(&cache, 20));
    EXPECT_EQ(FindSheet(&cache, 2), nullptr);  // forgotten in trying
    ReleaseRoom(&cache, 15);
    EXPECT_EQ(cache.held, 0);
    // A sheet that cannot be had is not kept: it is asked for again.
    int tries = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetSheet(&cache, 4, [&] { ++tries; return std::shared_ptr<Picture>(); }), nullptr);
    }
    EXPECT_EQ(tries, 2);
    Decodes(&cache, {5});
    EXPECT_TRUE(HoldsSheet(&cache, 5));
    ForgetSheet(&cache, 5);
    EXPECT_FALSE(HoldsSheet(&cache, 5));
    EXPECT_EQ(cache.held, 0);
}

TEST(SheetCache, ThreadsAskingAtOnceShareOneDecode)
{
    SheetCache<Picture> cache(100);
    std::atomic<int> decodes{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<const Picture>> got(4);
    for (size_t t = 0; t < got.size(); ++t) {
        threads.emplace_back([&, t] {
            while (!go) {
            }
            const auto decode = [&] {
                ++decodes;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::make_shared<Picture>(Picture{10});
            };
            if (t == 0) {
                DecodeSheetAhead(&cache, 7, decode);
            }
            got[t] = GetSheet(&cache, 7, decode);
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(decodes, 1);
    for (const auto& sheet : got) {
        EXPECT_EQ(sheet, got[0]);
    }
}

}  // namespace
