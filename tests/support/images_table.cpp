/*
 * Lays out each entry as 1035 zero bytes, a frame count and the frames, each a name ended by a NUL
 * and three 32-bit numbers.
 */
#include "support/images_table.h"

#include <cstdint>

namespace {

void AppendLe32(std::vector<unsigned char>* table, int32_t value)
{
    // Shifted as unsigned, lowest byte first: 258 becomes 02 01 00 00.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        table->push_back(static_cast<unsigned char>(bits >> shift));
    }
}

}  // namespace

std::vector<unsigned char> ImagesTableOfNames(const std::vector<std::vector<std::string>>& entries)
{
    std::vector<unsigned char> table;
    for (const std::vector<std::string>& frames : entries) {
        table.insert(table.end(), 1035, 0);
        AppendLe32(&table, static_cast<int32_t>(frames.size()));
        for (const std::string& name : frames) {
            // A NUL inside a name would end it early and shift what follows.
            table.insert(table.end(), name.begin(), name.end());
            table.push_back(0);
            AppendLe32(&table, 0);
            AppendLe32(&table, 1);
            AppendLe32(&table, 1);
        }
    }
    return table;
}
