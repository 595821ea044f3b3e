// Premultiplied alpha: each pixel's red, green and blue scaled by its alpha, as engines that
// blend premultiplied textures expect them.
#pragma once

#include "base/image.h"

/// Sets every pixel's red, green and blue to round(channel * alpha / 255), alpha kept; a
/// transparent pixel becomes transparent black. Never fails.
void write_premultiply(Image* sheet);
