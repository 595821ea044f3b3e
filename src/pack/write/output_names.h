// The names of a packing run's numbered outputs: the first as given, then NAME-1, NAME-2, ...
// with the number before the extension.
#pragma once

#include <string>

/// `first` for k = 0; else `first` with "-k" put before the extension of its last part
/// ("out/hero.png" gives "out/hero-2.png", "hero" gives "hero-2").
std::string write_numbered_name(const std::string& first, int k);

/// True when `path` is `first` numbered by some k >= 1 (as write_numbered_name makes it).
bool write_is_numbered_name(const std::string& first, const std::string& path);
