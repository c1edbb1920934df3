#include "frames/index_table.h"

#include <algorithm>
#include <memory>

#include "frames/anim_index.h"
#include "frames/opt_stream.h"
#include "platform/file_ptr.h"

namespace {

constexpr const char* kIndexFile = "-INDEX.OPT";
constexpr const char* kAnimsFile = "-ANIMS.OPT";
constexpr long kSkippedAfterName = 8;
// The fewest bytes an index entry takes: its ID, a NUL and the skipped bytes.
constexpr long kSmallestEntry = 4 + 1 + kSkippedAfterName;

// Bytes from the stream's position to its end; 0 when it cannot be told.
long RemainingBytes(FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? end - here : 0;
}

}  // namespace

namespace {

// The entries of both tables, each index name printed as it is read when
// `printNames` is set.  Returns the fault that ended the reading, if any.
TableFault ReadEntries(FILE* indexFile, FILE* animsFile, IndexTable* table, bool printNames)
{
    table->clear();
    // An empty file holds no entries.  A count cut short by the end of the
    // file is taken the same way, as the counts of the other two tables are.
    int32_t count = 0;
    if (!ReadOptLe32Signed(indexFile, &count) || count <= 0) {
        return TableFault{};
    }

    // Room for as many entries as the file can hold at most, never for what
    // the count alone claims.
    table->reserve(static_cast<size_t>(std::min<long>(count, RemainingBytes(indexFile) / kSmallestEntry)));
    const AnimationIndex animations = ReadAnimationIndex(animsFile);
    std::string name;
    for (int32_t i = 0; i < count; ++i) {
        IndexEntry entry;
        if (!ReadOptLe32(indexFile, &entry.id)) {
            return TableFault{kIndexFile, "the file ends inside an index entry"};
        }
        NameRead read = ReadOptName(indexFile, &name);
        if (read != NameRead::kOk) {
            return TableFault{kIndexFile, NameFault(read)};
        }
        if (printNames) {
            std::printf("%s\n", name.c_str());
        }
        if (!SkipOptBytes(indexFile, kSkippedAfterName)) {
            return TableFault{kIndexFile, "the file ends inside an index entry"};
        }

        AnimationPlace place;
        switch (FindAnimation(animations, name, &place)) {
        case AnimationLookup::kFound:
            entry.animation = place.animation;
            entry.frame = place.frame;
            break;
        case AnimationLookup::kNotFound:
            break;
        case AnimationLookup::kMalformed:
            return TableFault{kAnimsFile, animations.fault};
        }
        entry.name = name;
        table->push_back(std::move(entry));
    }
    return TableFault{};
}

}  // namespace

RunEnd ReadIndexTable(FILE* indexFile, FILE* animsFile, IndexTable* table)
{
    const TableFault fault = ReadEntries(indexFile, animsFile, table, true);
    return fault.file != nullptr ? MalformedTable(fault.file, fault.reason) : RunGoesOn();
}

void ReadIndexTableQuietly(FILE* indexFile, FILE* animsFile, IndexTable* table, TableFault* fault)
{
    *fault = ReadEntries(indexFile, animsFile, table, false);
}

RunEnd LoadIndexTable(IndexTable* table)
{
    StreamBuffer indexBuffer = MakeStreamBuffer(kTableBuffer);
    StreamBuffer animsBuffer = MakeStreamBuffer(kTableBuffer);
    FilePtr indexFile(std::fopen(kIndexFile, "rb"));
    if (!indexFile) {
        std::fprintf(stderr, "Cannot open -INDEX.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    FilePtr animsFile(std::fopen(kAnimsFile, "rb"));
    if (!animsFile) {
        std::fprintf(stderr, "Cannot open -ANIMS.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    // Both tables are read from start to end through large buffers.
    UseStreamBuffer(indexFile.get(), &indexBuffer);
    UseStreamBuffer(animsFile.get(), &animsBuffer);
    // Both streams close on return, "-ANIMS.OPT" first.
    return ReadIndexTable(indexFile.get(), animsFile.get(), table);
}
