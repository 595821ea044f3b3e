// Stand-ins for the modules that are not written yet. Each fails honestly, so that the driver
// runs and reports exactly what it cannot do yet.
#include "area_copy.h"
#include "color_passes.h"
#include "image_loader.h"
#include "layout.h"
#include "palette_file.h"
#include "png_writer.h"

uint8_t* img_load(const char*, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  return nullptr;
}

void img_blit(const uint8_t*, int32_t, int32_t, const Area*) {}

void pal_load(const char*, Palette* palette) { *palette = Palette{}; }

void pal_force(OutputImage*, const Palette*) {}
void pal_replace(OutputImage*, const Image*) {}
void pal_variant(OutputImage*, const Image*) {}

SaveResult img_save(const uint8_t*, int32_t, int32_t, const char*) { return kSaveFailed; }

int layout_convert(const char*, const char*) { return 0; }
