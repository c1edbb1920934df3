#include "export/encode/palette_threads.h"

// The Windows build compiles libimagequant without OpenMP: its loops run on
// the calling thread already.
void OneThreadForThePaletteLibrary() {}
