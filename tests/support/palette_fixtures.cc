/*
 * Builds ACO and ASE bytes by joining strings. The big-endian writers feed the record and block
 * builders, and ase_file puts finished blocks behind a header that counts them. Nothing is kept
 * between calls.
 */
#include "support/palette_fixtures.h"

#include <cstring>

std::string be16(uint32_t v) {
  return {char(v >> 8), char(v)};
}
std::string be32(uint32_t v) {
  return be16(v >> 16) + be16(v & 0xffff);
}
std::string be_float(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return be32(bits);
}

std::string aco_file(int version, const std::vector<AcoRecord>& records, int count) {
  // Any negative `count` means the real number of records; another value is written as given, so
  // the header can disagree with the records.
  std::string file = be16(uint32_t(version)) + be16(uint32_t(count < 0 ? records.size() : count));
  for (const AcoRecord& r : records) {
    file += be16(uint32_t(r.space)) + be16(r.v1) + be16(r.v2) + be16(r.v3) + be16(r.v4);
    if (version == 2) file += be32(uint32_t(r.name_length)) + std::string(2 * r.name_length, 'n');
  }
  return file;
}

std::string ase_color(const std::string& model, const std::vector<float>& values) {
  // The explicit 4 keeps the zero bytes, which a plain literal would lose.
  std::string body = be16(2) + std::string("a\0\0\0", 4) + model;  // name "a", zero-ended
  for (float v : values) body += be_float(v);
  body += be16(2);  // colour type
  return be16(1) + be32(uint32_t(body.size())) + body;
}

std::string ase_file(const std::vector<std::string>& blocks) {
  std::string file = "ASEF" + be32(0x10000) + be32(uint32_t(blocks.size()));
  for (const std::string& b : blocks) file += b;
  return file;
}

std::string ase_group() {
  std::string body = be16(2) + std::string("g\0\0\0", 4);
  return be16(0xc001) + be32(uint32_t(body.size())) + body;
}
