// The sample's three sprite sheets, drawn in code, and where their cells lie.
#pragma once

#include "canvas.h"

// walk.png: a stick figure walking to the right, eight poses on a sky and
// meadow background, each cell numbered in its corner.
inline constexpr int kWalkCellWidth = 96;
inline constexpr int kWalkCellHeight = 128;
inline constexpr int kWalkPoses = 8;
inline constexpr int kWalkColumns = 4;
Canvas DrawWalkSheet();

// tiles.png: twelve coloured tiles numbered 1 to 12.
inline constexpr int kTileSide = 48;
inline constexpr int kTileCount = 12;
inline constexpr int kTileColumns = 4;
Canvas DrawTileSheet();

// ball.png: a red ball bouncing on a floor, six poses; the background is
// transparent.
inline constexpr int kBallCellSide = 64;
inline constexpr int kBallPoses = 6;
Canvas DrawBallSheet();

struct CellCorner {
    int x = 0;
    int y = 0;
};
// Top left corner of cell `index` (from 0) in a sheet of `columns` cells per
// row, cells of the given size.
CellCorner CellAt(int index, int columns, int cellWidth, int cellHeight);
