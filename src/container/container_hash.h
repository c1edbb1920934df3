// The content hash of a whole mapped container, which ties an export to the
// container it was made from.
#pragma once

#include <cstdint>

#include "container/mapped_container.h"

// Read a few megabytes at a time, each let go once hashed, so that a reader's
// memory does not grow with the container.
uint64_t HashContainer(const ContainerInput& input);
