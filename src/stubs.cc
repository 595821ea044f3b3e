// Stand-ins for the modules that are not written yet. Each fails honestly, so that the driver
// runs and reports exactly what it cannot do yet.
#include "layout.h"

int layout_convert(const char*, const char*) { return 0; }
