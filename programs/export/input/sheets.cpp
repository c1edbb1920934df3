/*
 * Decodes sheets by record ID through a shared cache, for immediate use or ahead of it. Failure is
 * no special case: the result is then a sheet with its error set.
 */
#include "export/input/sheets.h"

#include <string>

namespace {

std::shared_ptr<const Sheet> DecodeRecord(const ContainerInput& input, uint32_t id)
{
    auto sheet = std::make_shared<Sheet>();
    RecordData record;
    if (!FindRecordData(input, id, &record)) {
        sheet->error = "no record has this ID";
    } else {
        std::string error;
        if (!DecodeSheet(record.data, record.size, sheet.get(), &error)) {
            sheet->error = error.empty() ? "cannot be decoded" : "cannot be decoded: " + error;
        }
        // Released only after the decoder has returned, and on failure too, since the record's
        // bytes are read until then.
        ReleaseRecordData(input, record);
    }
    return sheet;
}

}  // namespace

std::shared_ptr<const Sheet> SheetOfRecord(RecordSheets* sheets, uint32_t id)
{
    return GetSheet(&sheets->cache, id, [sheets, id] { return DecodeRecord(sheets->input, id); });
}

void DecodeRecordSheetAhead(RecordSheets* sheets, uint32_t id)
{
    DecodeSheetAhead(&sheets->cache, id, [sheets, id] { return DecodeRecord(sheets->input, id); });
}
