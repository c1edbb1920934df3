// The rate of every animation file: each frame is shown for the same time,
// 1000 / fps milliseconds, rounded down (at least 1), in the WebP files and
// the atlases' durations, and that time in hundredths of a second, rounded
// (at least 1, the shortest delay a GIF holds), in the GIF files.
#pragma once

#include <algorithm>

inline int FrameMilliseconds(int fps)
{
    return std::max(1, 1000 / std::max(1, fps));
}

// An .aseprite frame's duration: 1000 / fps milliseconds, rounded to the
// nearest.
inline int AsepriteMilliseconds(int fps)
{
    return std::max(1, (1000 + std::max(1, fps) / 2) / std::max(1, fps));
}

inline int GifDelay(int fps)
{
    return std::max(1, (FrameMilliseconds(fps) + 5) / 10);
}
