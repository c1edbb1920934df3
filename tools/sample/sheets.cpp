/*
 * Paints the three sheets from constants and a little trigonometry, with no input. Each sheet
 * function makes a canvas, finds its cells with CellAt and paints every cell from back to front,
 * since drawing blends over what is there. The code that cuts the frames uses CellAt as well, so
 * both sides agree on where a cell lies. Clipping happens at the edge of the canvas and not of the
 * cell, so a shape drawn past its cell shows up in the neighbouring frame.
 */
#include "sheets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Where the meadow begins, from the top of a walk cell: the figure's lower
// foot rests on it.
constexpr int kGroundY = 108;

struct Point {
    double x = 0;
    double y = 0;
};

// The point `length` away from `from` at `angle` radians from straight down,
// positive angles pointing forward (to the right).
Point Limb(Point from, double angle, double length)
{
    // y grows downward, so the cosine is added: from (10, 10) with length 22, angle 0 leads to
    // (10, 32) and a quarter turn to (32, 10).
    return {from.x + length * std::sin(angle), from.y + length * std::cos(angle)};
}

// Both angles are measured from straight down; the shin's is not relative to the thigh.
struct LegPose {
    double thigh = 0;
    double shin = 0;
};

// One leg at phase t of the stride: it swings forward and back, and the knee
// bends while the leg swings forward.
LegPose LegAt(double t)
{
    // The thigh moves forward while cos(t) is positive, and only then is the shin turned back. At
    // t = 0 the thigh is upright and the shin at -0.9; at half a turn both are at 0 and the leg is
    // straight.
    const double thigh = 0.5 * std::sin(t);
    return {thigh, thigh - 0.9 * std::max(0.0, std::cos(t))};
}

void DrawFigure(Canvas* canvas, CellCorner cell, int pose)
{
    constexpr double kThigh = 22;
    constexpr double kShin = 22;
    constexpr double kTorso = 30;
    constexpr double kUpperArm = 17;
    constexpr double kForearm = 15;
    constexpr Rgba kNear{30, 35, 70, 255};
    constexpr Rgba kFar{95, 105, 150, 255};
    constexpr Rgba kSkin{255, 224, 189, 255};

    // The poses divide one full stride, so the pose after the last would be pose 0 again and the
    // animation loops without a jump.
    const double t = 2.0 * std::numbers::pi * pose / kWalkPoses;
    const LegPose near = LegAt(t);
    const LegPose far = LegAt(t + std::numbers::pi);
    // The hip sits so that the lower foot rests on the ground: the figure
    // bobs up and down as it walks.
    const double reach = std::max(kThigh * std::cos(near.thigh) + kShin * std::cos(near.shin),
                                  kThigh * std::cos(far.thigh) + kShin * std::cos(far.shin));
    // The ankle of the longer-reaching leg ends 3 above the ground; the foot line drops 1 more and
    // has a half-thickness of 2, so its sole touches the ground. In pose 0 the straight far leg
    // reaches 44, which puts the hip 61 below the cell's top.
    const Point hip{cell.x + kWalkCellWidth / 2.0, cell.y + kGroundY - 3 - reach};
    const Point shoulder{hip.x + 2, hip.y - kTorso};

    auto drawLeg = [&](const LegPose& leg, Rgba colour) {
        const Point knee = Limb(hip, leg.thigh, kThigh);
        const Point ankle = Limb(knee, leg.shin, kShin);
        DrawLine(canvas, hip.x, hip.y, knee.x, knee.y, 5, colour);
        DrawLine(canvas, knee.x, knee.y, ankle.x, ankle.y, 5, colour);
        DrawLine(canvas, ankle.x, ankle.y, ankle.x + 7, ankle.y + 1, 4, colour);
    };
    // Arms swing against the legs on the same side.
    auto drawArm = [&](double swing, Rgba colour) {
        const Point elbow = Limb(shoulder, swing, kUpperArm);
        // The fixed 0.6 keeps the elbow bent forward through the whole swing.
        const Point hand = Limb(elbow, swing + 0.6, kForearm);
        DrawLine(canvas, shoulder.x, shoulder.y, elbow.x, elbow.y, 4, colour);
        DrawLine(canvas, elbow.x, elbow.y, hand.x, hand.y, 4, colour);
    };

    // The far limbs go first, in a paler colour, so that the body and the near limbs cover them.
    drawLeg(far, kFar);
    drawArm(-0.45 * std::sin(t + std::numbers::pi), kFar);
    DrawLine(canvas, hip.x, hip.y, shoulder.x, shoulder.y, 6, kNear);
    drawLeg(near, kNear);
    drawArm(-0.45 * std::sin(t), kNear);

    const Point head{shoulder.x + 2, shoulder.y - 14};
    // The smaller disc on top leaves a dark outline 2.5 pixels wide; the eye sits right of centre
    // because the figure faces right.
    FillEllipse(canvas, head.x, head.y, 11, 11, kNear);
    FillEllipse(canvas, head.x, head.y, 8.5, 8.5, kSkin);
    FillEllipse(canvas, head.x + 4, head.y - 2, 1.5, 1.5, kNear);
}

}  // namespace

// Cells run left to right, then down: with 4 columns of 10 by 20 cells, index 5 is at (10, 20).
// `columns` must not be zero.
CellCorner CellAt(int index, int columns, int cellWidth, int cellHeight)
{
    return {(index % columns) * cellWidth, (index / columns) * cellHeight};
}

Canvas DrawWalkSheet()
{
    // Rounds up so that a partly filled last row still gets space: 10 poses in 4 columns would
    // need 3 rows.
    constexpr int kRows = (kWalkPoses + kWalkColumns - 1) / kWalkColumns;
    Canvas canvas = MakeCanvas(kWalkColumns * kWalkCellWidth, kRows * kWalkCellHeight, Rgba{0, 0, 0, 255});
    for (int pose = 0; pose < kWalkPoses; ++pose) {
        const CellCorner cell = CellAt(pose, kWalkColumns, kWalkCellWidth, kWalkCellHeight);
        const int ground = cell.y + kGroundY;
        // The sky stops just before row `ground`, where the meadow starts, so the two neither
        // overlap nor leave a gap.
        VerticalGradient(&canvas, cell.x, cell.y, kWalkCellWidth, ground, Rgba{110, 170, 240, 255},
                         Rgba{215, 238, 255, 255});
        FillEllipse(&canvas, cell.x + 80, cell.y + 14, 9, 9, Rgba{255, 215, 60, 255});
        VerticalGradient(&canvas, cell.x, ground, kWalkCellWidth, cell.y + kWalkCellHeight, Rgba{95, 175, 80, 255},
                         Rgba{45, 110, 45, 255});
        // Grass tufts that stay put while the figure walks over them.
        constexpr Rgba kGrass{40, 120, 40, 255};
        for (int tuft = cell.x + 6; tuft < cell.x + kWalkCellWidth; tuft += 17) {
            DrawLine(&canvas, tuft, ground + 2, tuft - 2, ground - 4, 1.5, kGrass);
            DrawLine(&canvas, tuft, ground + 2, tuft + 3, ground - 3, 1.5, kGrass);
        }
        // Counts from 1 to match the numbers in the frame names, and is drawn before the figure,
        // which may cover it.
        DrawNumber(&canvas, cell.x + 4, cell.y + 4, static_cast<unsigned>(pose + 1), 2, Rgba{40, 60, 110, 255});
        DrawFigure(&canvas, cell, pose);
    }
    return canvas;
}

Canvas DrawTileSheet()
{
    constexpr int kRows = (kTileCount + kTileColumns - 1) / kTileColumns;
    // The sheet is stored with a palette, so it uses only opaque, hard-edged shapes: at most two
    // colours per tile plus black and white. Soft edges would add blended colours and could exceed
    // the 256 that EncodePng accepts.
    Canvas canvas = MakeCanvas(kTileColumns * kTileSide, kRows * kTileSide, Rgba{0, 0, 0, 255});
    for (int tile = 0; tile < kTileCount; ++tile) {
        const CellCorner cell = CellAt(tile, kTileColumns, kTileSide, kTileSide);
        const double hue = tile * 360.0 / kTileCount;
        FillRect(&canvas, cell.x, cell.y, kTileSide, kTileSide, HueColour(hue, 0.45));
        // Inset by 3 on each side, so the darker fill remains as a border.
        FillRect(&canvas, cell.x + 3, cell.y + 3, kTileSide - 6, kTileSide - 6, HueColour(hue, 0.85));
        const unsigned number = static_cast<unsigned>(tile + 1);
        const int x = cell.x + (kTileSide - NumberWidth(number, 3)) / 2;
        // The digits are 7 font rows high, 21 pixels at scale 3.
        const int y = cell.y + (kTileSide - 21) / 2;
        // The black copy, 2 pixels down and right, must come first to act as a shadow.
        DrawNumber(&canvas, x + 2, y + 2, number, 3, Rgba{0, 0, 0, 255});
        DrawNumber(&canvas, x, y, number, 3, Rgba{255, 255, 255, 255});
    }
    return canvas;
}

Canvas DrawBallSheet()
{
    constexpr double kFloorY = 58;
    constexpr double kRadius = 10;
    constexpr double kJump = 30;
    Canvas canvas = MakeCanvas(kBallPoses * kBallCellSide, kBallCellSide, Rgba{0, 0, 0, 0});
    for (int pose = 0; pose < kBallPoses; ++pose) {
        const CellCorner cell = CellAt(pose, kBallPoses, kBallCellSide, kBallCellSide);
        // Stays below 1, because the landing is pose 0 of the next round.
        const double phase = static_cast<double>(pose) / kBallPoses;
        // A parabola that is 0 at the floor and peaks at kJump halfway: a phase of 0.25 gives
        // 22.5, a phase of 0.5 gives 30.
        const double height = kJump * 4.0 * phase * (1.0 - phase);
        // Squashed where it meets the floor.
        const double rx = pose == 0 ? kRadius * 1.25 : kRadius;
        const double ry = pose == 0 ? kRadius * 0.8 : kRadius;
        const double cx = cell.x + kBallCellSide / 2.0;
        // Subtracting ry keeps the ball's underside on the floor when squashed: in pose 0, ry is
        // 8, the centre is at 50 and the bottom at 58.
        const double cy = cell.y + kFloorY - ry - height;

        FillRect(&canvas, cell.x, cell.y + static_cast<int>(kFloorY), kBallCellSide,
                 kBallCellSide - static_cast<int>(kFloorY), Rgba{170, 125, 80, 255});
        // The shadow narrows as the ball rises, from a half-width of 12.5 in pose 0 to 6 at a
        // height of 30. It is painted after the floor and before the ball, so it darkens the one
        // and stays behind the other.
        FillEllipse(&canvas, cx, cell.y + kFloorY + 1, rx * (1.0 - height / (2.5 * kJump)), 2.5, Rgba{0, 0, 0, 110});
        FillEllipse(&canvas, cx, cy, rx, ry, Rgba{215, 35, 40, 255});
        FillEllipse(&canvas, cx - rx * 0.35, cy - ry * 0.4, 3, 2.5, Rgba{255, 255, 255, 170});
    }
    return canvas;
}
