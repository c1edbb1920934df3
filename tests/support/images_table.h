// "-IMAGES.OPT" bytes for the readers' tests: image entries of 1 x 1 frames
// without pieces, each frame named by its string; an empty entry holds none.
#pragma once

#include <string>
#include <vector>

std::vector<unsigned char> ImagesTableOfNames(const std::vector<std::vector<std::string>>& entries);
