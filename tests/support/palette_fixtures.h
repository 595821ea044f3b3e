// Binary palette files for the tests, built byte by byte: ACO and ASE swatches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Big-endian bytes of a 16-bit value, a 32-bit value and a float.
std::string be16(uint32_t v);
std::string be32(uint32_t v);
std::string be_float(float f);

/// An ACO record: its colour space and four 16-bit values.
struct AcoRecord {
  int space;
  uint32_t v1, v2, v3, v4;
  int name_length = 0;  // version 2 only, in 16-bit characters
};

/// An ACO section of `version` (1 or 2) holding `records`, with a record count of `count`
/// (-1: the number of records). A version-2 record's name is `name_length` characters 'n'.
std::string aco_file(int version, const std::vector<AcoRecord>& records, int count = -1);

/// An ASE colour entry named "a" in `model` ("RGB ", "CMYK", "Gray", "LAB ") with `values`.
std::string ase_color(const std::string& model, const std::vector<float>& values);

/// An ASE file of `blocks`, counted in its header.
std::string ase_file(const std::vector<std::string>& blocks);

/// An ASE group-start block named "g".
std::string ase_group();
