/*
 * Turns the digits of an environment variable into a byte count: "512" gives 512 << 20 =
 * 536870912, "0" gives 0, and an empty value or "12x" gives the default.
 */
#include "cache/sheet_budget.h"

#include <cstdlib>

int64_t SheetBudgetFromEnvironment()
{
    if (const char* text = std::getenv("MORVANE_SHEET_CACHE_MIB")) {
        int64_t mib = 0;
        bool plain = *text != '\0';
        for (const char* c = text; *c != '\0' && plain; ++c) {
            plain = *c >= '0' && *c <= '9' && mib < (int64_t{1} << 40);
            mib = mib * 10 + (*c - '0');
        }
        if (plain) {
            return mib << 20;
        }
    }
    return kDefaultSheetBudget;
}
