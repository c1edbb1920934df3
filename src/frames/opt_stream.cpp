/*
 * Reads table fields from a stdio stream, moving forward only. The integer and skip functions give
 * false when the file runs out, and ReadOptName tells that apart from a name that is too long.
 * Only MalformedTable prints, and it returns the status that ends the run as failed.
 */
#include "frames/opt_stream.h"

#include "common/le.h"

bool ReadOptLe32(FILE* file, uint32_t* value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        return false;
    }
    *value = ReadLe32(bytes);
    return true;
}

bool ReadOptLe32Signed(FILE* file, int32_t* value)
{
    uint32_t raw = 0;
    if (!ReadOptLe32(file, &raw)) {
        return false;
    }
    *value = static_cast<int32_t>(raw);
    return true;
}

NameRead ReadOptName(FILE* file, std::string* name)
{
    name->clear();
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) {
            return NameRead::kEnded;
        }
        if (c == 0) {
            return NameRead::kOk;
        }
        // Checked after the NUL, so 255 characters followed by a NUL still pass and a 256th
        // character does not.
        if (name->size() == kMaxOptName) {
            return NameRead::kTooLong;
        }
        name->push_back(static_cast<char>(c));
    }
}

bool SkipOptBytes(FILE* file, long count)
{
    // Read rather than sought past, so that the end of the file shows.
    char skipped[1024];
    while (count > 0) {
        // A count of 1035 goes as 1024 and then 11.
        const size_t chunk = count < static_cast<long>(sizeof skipped) ? static_cast<size_t>(count) : sizeof skipped;
        if (std::fread(skipped, 1, chunk, file) != chunk) {
            return false;
        }
        count -= static_cast<long>(chunk);
    }
    return true;
}

RunEnd MalformedTable(const char* fileName, const char* fault)
{
    std::printf("Malformed %s file: %s\n", fileName, fault);
    return RunEndsWith(kFailedRun);
}

const char* NameFault(NameRead result)
{
    return result == NameRead::kTooLong ? "a name longer than 255 bytes" : "the file ends inside a name";
}
