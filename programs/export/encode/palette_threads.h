// How libimagequant's loops run.  The export makes one palette per worker
// thread, so the palette library runs each of its loops on the thread that
// calls it, without threads of its own.
#pragma once

// Called on a thread before it uses libimagequant.
void OneThreadForThePaletteLibrary();
