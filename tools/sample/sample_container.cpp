/*
 * Builds the sample's files from one description. SampleAnimations lists each animation as frames
 * cut from a sheet, and BuildSampleFiles derives the text listing and all three option tables from
 * that list, so names, groups and record IDs agree with each other. Record IDs follow from
 * position: the text files come first, then the sheets in kSheets order, then the tables. Adding
 * or moving a file ahead of the sheets therefore means changing kTextFiles too.
 */
#include "sample_container.h"

#include <cstdio>
#include <iterator>

#include "png_encode.h"
#include "sheets.h"
#include "writer/option_tables.h"

namespace {

struct Sheet {
    const char* fileName;
    Canvas (*draw)();
    PngLayout layout;
};

// One PNG per colour layout the converter has to deal with.
constexpr Sheet kSheets[] = {
    {"walk.png", DrawWalkSheet, PngLayout::Rgb},
    {"tiles.png", DrawTileSheet, PngLayout::Palette},
    {"ball.png", DrawBallSheet, PngLayout::Rgba},
};
// Positions in kSheets, to be kept in step with its rows: they select the file name, the record ID
// and the image entry of an animation's frames.
constexpr size_t kWalkSheet = 0;
constexpr size_t kTileSheet = 1;
constexpr size_t kBallSheet = 2;

// Its number is not stored: it is the position in the list SampleAnimations returns, so reordering
// that list renumbers the animations.
struct Animation {
    std::string name;
    std::string description;
    size_t sheet = 0;
    std::vector<FrameRecord> frames;
};

// Number 3 with stem "walk" gives "walk03". Each animation has its own stem, even where two show
// the same tiles, so no two frames of the sample share a name.
std::string FrameName(const char* stem, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", stem, number);
    return name;
}

// A frame that is one whole cell of its sheet.
FrameRecord CellFrame(const std::string& name, CellCorner cell, int width, int height)
{
    // The piece starts at the frame's own corner, (0, 0), and is read from the cell's corner on
    // the sheet, at the same size.
    return FrameRecord{name, width, height, {PieceRecord{0, 0, cell.x, cell.y, width, height}}};
}

// The animation's frames are `cells` whole cells of its sheet in order, named
// from `stem`01 on; the sheet has `columns` cells per row.
Animation CellAnimation(Animation animation, const char* stem, int cells, int columns, int cellWidth, int cellHeight)
{
    // Cells count from 0 and names from 1, so cell 0 becomes "walk01".
    for (int cell = 0; cell < cells; ++cell) {
        animation.frames.push_back(
            CellFrame(FrameName(stem, cell + 1), CellAt(cell, columns, cellWidth, cellHeight), cellWidth, cellHeight));
    }
    return animation;
}

// Takes the number painted on the tile, which starts at 1, hence the step back to a cell index.
CellCorner TileCell(int number)
{
    return CellAt(number - 1, kTileColumns, kTileSide, kTileSide);
}

// The destination is relative to the frame, the source to the whole sheet.
PieceRecord TilePiece(int number, int destX, int destY)
{
    const CellCorner cell = TileCell(number);
    return PieceRecord{destX, destY, cell.x, cell.y, kTileSide, kTileSide};
}

std::vector<Animation> SampleAnimations()
{
    std::vector<Animation> animations;

    animations.push_back(CellAnimation({"walk", "a stick figure walking to the right", kWalkSheet, {}}, "walk",
                                       kWalkPoses, kWalkColumns, kWalkCellWidth, kWalkCellHeight));
    animations.push_back(CellAnimation({"count", "tiles counting up from 1 to 12", kTileSheet, {}}, "tile", kTileCount,
                                       kTileColumns, kTileSide, kTileSide));

    Animation countdown{"countdown", "the same tiles counting down from 12 to 1", kTileSheet, {}};
    // Frames are named by the tile they show, not by position, so the numbers in the names fall as
    // the animation goes on.
    for (int number = kTileCount; number >= 1; --number) {
        countdown.frames.push_back(CellFrame(FrameName("down", number), TileCell(number), kTileSide, kTileSide));
    }
    animations.push_back(countdown);

    Animation pairs{"pairs", "two tiles side by side in each frame: 1 2, 3 4, ... 11 12", kTileSheet, {}};
    // Pair 3 takes tiles 5 and 6, the second placed one tile side to the right. With an odd tile
    // count the division would leave the last tile out.
    for (int pair = 1; pair <= kTileCount / 2; ++pair) {
        pairs.frames.push_back(FrameRecord{FrameName("pair", pair), 2 * kTileSide, kTileSide,
                                           {TilePiece(2 * pair - 1, 0, 0), TilePiece(2 * pair, kTileSide, 0)}});
    }
    animations.push_back(pairs);

    // The pose count also serves as the column count, because the ball sheet is a single row.
    animations.push_back(CellAnimation(
        {"bounce", "a red ball bouncing on a floor (drawn on a transparent background)", kBallSheet, {}}, "ball",
        kBallPoses, kBallPoses, kBallCellSide, kBallCellSide));

    // Four tiles in a square and a fifth laid over their middle: where pieces
    // overlap, the later one covers the earlier ones.
    Animation mosaic{"mosaic", "one frame of five pieces: tiles 1, 2, 5, 6 and tile 12 on top of them", kTileSheet, {}};
    // Tile 12 starts half a tile in from the top left, so it hides a quarter of each of the other
    // four. It must stay last in the list to end up on top.
    mosaic.frames.push_back(FrameRecord{"mosaic",
                                        2 * kTileSide,
                                        2 * kTileSide,
                                        {TilePiece(1, 0, 0), TilePiece(2, kTileSide, 0), TilePiece(5, 0, kTileSide),
                                         TilePiece(6, kTileSide, kTileSide),
                                         TilePiece(12, kTileSide / 2, kTileSide / 2)}});
    animations.push_back(mosaic);
    return animations;
}

size_t FrameCount(const std::vector<Animation>& animations)
{
    size_t frames = 0;
    for (const Animation& animation : animations) {
        frames += animation.frames.size();
    }
    return frames;
}

// Must equal the number of files BuildSampleFiles adds ahead of the sheets, or the index would
// point at the wrong records.
constexpr size_t kTextFiles = 2;  // readme.txt and animations.txt come first

uint32_t SheetId(size_t sheet)
{
    // With a first ID of 0x10, walk.png gets 0x12, tiles.png 0x13 and ball.png 0x14.
    return kSampleFirstId + static_cast<uint32_t>(kTextFiles + sheet);
}

std::string ReadmeText()
{
    return "Sample container for MorvaneExtractor\n"
           "=====================================\n"
           "\n"
           "Made by make_sample.  It carries three sprite sheets drawn in code\n"
           "(walk.png, tiles.png and ball.png), this file, animations.txt and the\n"
           "three option tables -INDEX.OPT, -ANIMS.OPT and -IMAGES.OPT.\n"
           "\n"
           "Running MorvaneExtractor on it in an empty directory that holds\n"
           "png2pnm.exe converts every sheet to a JPEG file named after its record\n"
           "ID and cuts the frames out of the sheets: one directory per animation,\n"
           "named by the animation's number, holding one JPEG file per frame,\n"
           "named by the frame's number.  animations.txt tells which is which.\n";
}

std::string AnimationsText(const std::vector<Animation>& animations)
{
    std::string text = "Animations of the sample (directory, name, frames, what it shows)\n\n";
    for (size_t number = 0; number < animations.size(); ++number) {
        const Animation& animation = animations[number];
        char line[256];
        // The number is printed as eight hexadecimal digits to match the directory names. A blank
        // stands in for the plural "s" so that the columns stay aligned, and a line longer than
        // the buffer would be cut, losing its newline.
        std::snprintf(line, sizeof line, "%08zx  %-10s %2zu frame%s from %-9s  %s\n", number, animation.name.c_str(),
                      animation.frames.size(), animation.frames.size() == 1 ? " " : "s",
                      kSheets[animation.sheet].fileName, animation.description.c_str());
        text += line;
    }
    return text;
}

Bytes TextBytes(const std::string& text)
{
    // The bytes carry no terminating zero.
    return Bytes(text.begin(), text.end());
}

}  // namespace

bool BuildSampleFiles(std::vector<ContainerFile>* files)
{
    const std::vector<Animation> animations = SampleAnimations();
    files->clear();
    files->push_back({"readme.txt", TextBytes(ReadmeText())});
    files->push_back({"animations.txt", TextBytes(AnimationsText(animations))});

    for (const Sheet& sheet : kSheets) {
        ContainerFile file{sheet.fileName, {}};
        // On failure `files` keeps what was added so far, so it is of use only after a true
        // result.
        if (!EncodePng(sheet.draw(), sheet.layout, &file.data)) {
            std::fprintf(stderr, "make_sample: cannot encode %s\n", sheet.fileName);
            return false;
        }
        files->push_back(file);
    }

    // -INDEX.OPT names every frame with its sheet's record ID, and -ANIMS.OPT
    // groups the same names; an animation's number is its position.
    std::vector<IndexOptEntry> index;
    // One list of names per animation, opened before its frames are added so that back() is the
    // current one.
    std::vector<std::vector<std::string>> groups;
    for (const Animation& animation : animations) {
        groups.emplace_back();
        for (const FrameRecord& frame : animation.frames) {
            // The sheet's ID is repeated for each frame cut from it: frames of "count" and
            // "countdown" all carry the ID of tiles.png.
            index.push_back({SheetId(animation.sheet), frame.name});
            groups.back().push_back(frame.name);
        }
    }

    // -IMAGES.OPT: one image entry per sheet, so that each sheet is decoded
    // once, then empty entries up to one per index entry: the tool reads
    // exactly as many image entries as -INDEX.OPT has entries.
    std::vector<std::vector<FrameRecord>> imageEntries(std::size(kSheets));
    // Frames are gathered by sheet, not by animation: the tile sheet's entry collects those of
    // "count", "countdown", "pairs" and "mosaic", in that order.
    for (const Animation& animation : animations) {
        for (const FrameRecord& frame : animation.frames) {
            imageEntries[animation.sheet].push_back(frame);
        }
    }
    // Pads with empty entries. This relies on there being at least as many frames as sheets; with
    // fewer, it would cut sheets off.
    imageEntries.resize(index.size());

    files->push_back({"-INDEX.OPT", IndexOpt(index)});
    files->push_back({"-ANIMS.OPT", AnimsOpt(groups)});
    files->push_back({"-IMAGES.OPT", ImagesOpt(imageEntries)});
    return true;
}

std::string SampleSummary()
{
    // The list is built afresh from constants, so the counts match what BuildSampleFiles wrote.
    const std::vector<Animation> animations = SampleAnimations();
    char text[128];
    std::snprintf(text, sizeof text, "%zu sheets, %zu animations, %zu frames", std::size(kSheets), animations.size(),
                  FrameCount(animations));
    return text;
}
