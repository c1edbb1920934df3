#include "export/encode/palette_threads.h"

// Debian's libimagequant is built with OpenMP: its loops are parallel
// regions that libgomp runs on a team of threads.  Even a team of one costs
// a start and an end, with a system call to wake the team's other threads,
// and a palette has hundreds of regions (its median cut alone has three a
// colour): that was half the palette's time.
//
// GOMP_parallel is the entry point through which GCC's OpenMP code enters
// every region; the program's own definition takes the place of libgomp's,
// and runs the region's body once, on the calling thread, as a team of one
// would.  The body's worksharing loops then run whole, since outside a team
// OpenMP gives each thread number 0 of 1; its reductions and atomics work
// unchanged.
extern "C" void GOMP_parallel(void (*body)(void*), void* data, unsigned threads, unsigned flags);
extern "C" void GOMP_parallel(void (*body)(void*), void* data, unsigned /*threads*/, unsigned /*flags*/)
{
    body(data);
}

// The number of threads libimagequant sizes its per-thread sums for.  Weak,
// so that a libimagequant without OpenMP links as well: it is then null.
extern "C" void omp_set_num_threads(int threads) __attribute__((weak));

void OneThreadForThePaletteLibrary()
{
    if (omp_set_num_threads != nullptr) {
        omp_set_num_threads(1);
    }
}
