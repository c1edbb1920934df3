/*
 * Turns a stream of counted name lists into a map from folded name to animation number and
 * position, so that lookups no longer need the stream. Reading stops at the first fault but keeps
 * the names gathered before it, and a lookup turns to that fault only after the map has missed.
 */
#include "frames/anim_index.h"

#include <limits>

#include "frames/opt_stream.h"

std::string FoldName(const std::string& name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

AnimationIndex ReadAnimationIndex(FILE* anims)
{
    AnimationIndex index;
    std::string name;
    for (int64_t animation = 0;; ++animation) {
        int32_t count = 0;
        if (!ReadOptLe32Signed(anims, &count)) {
            return index;
        }
        if (animation > std::numeric_limits<int32_t>::max()) {
            // Animation numbers are 32-bit: a file of more than 2^31 counts
            // has no number left for the next one.
            index.fault = "more than 2147483648 animations";
            return index;
        }
        // A count of 0 or less skips this loop while the animation number still advances: counts
        // 2, 0, 1 put the last name at animation 2, position 0.
        for (int32_t position = 0; position < count; ++position) {
            NameRead read = ReadOptName(anims, &name);
            if (read != NameRead::kOk) {
                index.fault = NameFault(read);
                return index;
            }
            index.places.try_emplace(FoldName(name), AnimationPlace{static_cast<int32_t>(animation), position});
        }
    }
}

AnimationLookup FindAnimation(const AnimationIndex& index, const std::string& name, AnimationPlace* place)
{
    auto it = index.places.find(FoldName(name));
    if (it != index.places.end()) {
        *place = it->second;
        return AnimationLookup::kFound;
    }
    return index.fault != nullptr ? AnimationLookup::kMalformed : AnimationLookup::kNotFound;
}
