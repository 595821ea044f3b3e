#include "pack/write/output_names.h"

namespace {

// Where the extension of the last part of `path` begins (its length when it has none; a
// leading dot starts no extension).
size_t extension_at(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot <= base ? path.size() : dot;
}

}  // namespace

std::string write_numbered_name(const std::string& first, int k) {
  if (k == 0) return first;
  const size_t at = extension_at(first);
  return first.substr(0, at) + "-" + std::to_string(k) + first.substr(at);
}

bool write_is_numbered_name(const std::string& first, const std::string& path) {
  const size_t at = extension_at(first);
  const std::string stem = first.substr(0, at) + "-", extension = first.substr(at);
  if (path.size() <= stem.size() + extension.size() || path.compare(0, stem.size(), stem) != 0 ||
      path.compare(path.size() - extension.size(), extension.size(), extension) != 0) {
    return false;
  }
  const std::string digits = path.substr(stem.size(), path.size() - stem.size() - extension.size());
  return digits.find_first_not_of("0123456789") == std::string::npos && digits[0] != '0';
}
