/*
 * Builds a container in memory by appending to a Bytes buffer, so the order of calls is the order
 * of the bytes. BuildContainer assigns the IDs, then writes the header, the directory record and
 * one record per file. Integers go through AppendLe32, which keeps the output independent of the
 * host's byte order.
 */
#include "writer/container_writer.h"

#include <cstdio>
#include <memory>

void AppendLe32(Bytes* out, uint32_t value)
{
    // Lowest byte first: 0x1234 is appended as 34 12 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<unsigned char>((value >> shift) & 0xffu));
    }
}

void AppendText(Bytes* out, const std::string& text)
{
    out->insert(out->end(), text.begin(), text.end());
}

Bytes ContainerHeader()
{
    Bytes out;
    AppendText(&out, "MQDB");
    out.resize(28, 0);
    return out;
}

void AppendRecordHeader(Bytes* out, uint32_t id, uint32_t size)
{
    AppendText(out, "MQRC");
    AppendLe32(out, 0);
    AppendLe32(out, id);
    AppendLe32(out, size);
    // Pads the header to 28 bytes: 4 for the tag, 12 for three integers, 12 zeros.
    out->resize(out->size() + 12, 0);
}

void AppendRecord(Bytes* out, uint32_t id, const Bytes& data)
{
    AppendRecordHeader(out, id, static_cast<uint32_t>(data.size()));
    out->insert(out->end(), data.begin(), data.end());
}

Bytes DirectoryData(const std::vector<DirectoryEntry>& entries)
{
    Bytes out;
    AppendLe32(&out, static_cast<uint32_t>(entries.size()));
    for (const DirectoryEntry& entry : entries) {
        Bytes field(256, 0);
        // A name of 256 bytes or more fills the field and leaves no NUL.
        for (size_t i = 0; i < entry.name.size() && i < field.size(); ++i) {
            field[i] = static_cast<unsigned char>(entry.name[i]);
        }
        out.insert(out.end(), field.begin(), field.end());
        AppendLe32(&out, entry.id);
    }
    return out;
}

Bytes BuildContainer(const std::vector<ContainerFile>& files, uint32_t firstId)
{
    std::vector<DirectoryEntry> entries;
    for (size_t i = 0; i < files.size(); ++i) {
        // Both the directory and the records take their IDs from here, so they agree. The range
        // must not include 2, the directory's own ID.
        entries.push_back({files[i].name, firstId + static_cast<uint32_t>(i)});
    }
    Bytes out = ContainerHeader();
    AppendRecord(&out, 2, DirectoryData(entries));
    for (size_t i = 0; i < files.size(); ++i) {
        AppendRecord(&out, entries[i].id, files[i].data);
    }
    return out;
}

bool WriteBytesToFile(const std::string& path, const Bytes& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        return false;
    }
    // An empty file needs no write, since fopen has already created or truncated it.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}
