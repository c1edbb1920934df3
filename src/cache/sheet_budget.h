// The memory budget of decoded sheets, which the programs that keep sheets
// take from the environment.
#pragma once

#include <cstdint>

// The default budget: every sheet of a typical container fits.
inline constexpr int64_t kDefaultSheetBudget = int64_t{256} << 20;

// MORVANE_SHEET_CACHE_MIB (decoded sheets, in MiB; 0 keeps none); a variable
// that is unset or not a plain decimal number gives kDefaultSheetBudget.
int64_t SheetBudgetFromEnvironment();
