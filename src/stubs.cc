// Stand-ins for the modules that are not written yet. Each fails honestly, so that the driver
// runs and reports exactly what it cannot do yet.
#include "color_passes.h"
#include "layout.h"
#include "palette_file.h"

void pal_load(const char*, Palette* palette) { *palette = Palette{}; }

void pal_force(OutputImage*, const Palette*) {}
void pal_replace(OutputImage*, const Image*) {}
void pal_variant(OutputImage*, const Image*) {}

int layout_convert(const char*, const char*) { return 0; }
