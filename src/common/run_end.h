// How a phase tells the driver whether the run goes on.
//
// A phase that ran to its end returns RunGoesOn(); a phase that printed its one
// failure message returns RunEndsWith(status), and the driver returns that
// status at once.  Codecs, by contrast, report a failed item as `false`.
#pragma once

#include <optional>

using RunEnd = std::optional<int>;

inline RunEnd RunGoesOn() { return std::nullopt; }
inline RunEnd RunEndsWith(int status) { return status; }

// Every failed run ends with this status; 0 is kept for a complete run.
inline constexpr int kFailedRun = 1;
