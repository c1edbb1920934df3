/*
 * Builds the same kind of lookup from table bytes in memory: a cursor moves over counts and names,
 * and each name enters the map folded. A search folds its own name too, since the two sides meet
 * only in that form.
 */
#include "frames/anims_records.h"

#include <limits>

#include "common/ascii_case.h"

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        c = ToUpperAscii(c);
    }
    return folded;
}

AnimationIndex IndexAnimations(TableBytes anims)
{
    AnimationIndex index;
    TableCursor cursor{anims};
    std::string_view name;
    // Counted in 64 bits so that the check below can see 2147483648, which an int32_t cannot hold.
    for (int64_t animation = 0;; ++animation) {
        int32_t count = 0;
        if (!TakeLe32Signed(&cursor, &count)) {
            return index;
        }
        if (animation > std::numeric_limits<int32_t>::max()) {
            // Animation numbers are 32-bit: a file of more than 2^31 counts
            // has no number left for the next one.
            index.fault = "more than 2147483648 animations";
            return index;
        }
        for (int32_t position = 0; position < count; ++position) {
            const NameRead read = TakeName(&cursor, &name);
            if (read != NameRead::kOk) {
                index.fault = NameFault(read);
                return index;
            }
            // An existing key is left alone, so a repeated name keeps its earliest place.
            index.places.try_emplace(FoldName(name), AnimationPlace{static_cast<int32_t>(animation), position});
        }
    }
}

AnimationLookup FindAnimation(const AnimationIndex& index, std::string_view name, AnimationPlace* place)
{
    auto it = index.places.find(FoldName(name));
    if (it != index.places.end()) {
        *place = it->second;
        return AnimationLookup::kFound;
    }
    // After a fault the name may lie in the unread rest, so a miss is not final.
    return index.fault != nullptr ? AnimationLookup::kMalformed : AnimationLookup::kNotFound;
}
