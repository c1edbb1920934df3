/*
 * Hashes the mapping in 4 MiB steps, releasing each after it is added: 10 MiB go in as 4, 4 and 2,
 * an empty container as none.
 */
#include "container/container_hash.h"

#include <algorithm>
#include <cstddef>

#include "common/content_hash.h"

uint64_t HashContainer(const ContainerInput& input)
{
    constexpr size_t kStep = size_t{4} << 20;
    ContentHasher hasher;
    for (size_t at = 0; at < input.bytes.size; at += kStep) {
        const size_t size = std::min(kStep, input.bytes.size - at);
        hasher.Add(input.bytes.data + at, size);
        ReleaseFileBytes(input.bytes, at, size);
    }
    return hasher.Value();
}
