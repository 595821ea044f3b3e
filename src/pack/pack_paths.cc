#include "pack/pack_paths.h"

#include <filesystem>
#include <utility>

#include "pack/frames/inputs.h"
#include "pack/write/output_names.h"

std::vector<std::string> pack_own_outputs(const PackCommand& c,
                                          const std::vector<std::string>* recorded) {
  std::vector<std::string> own = {c.sheet};
  for (const std::string* path : {&c.data, &c.list, &c.depfile, &c.swap_index, &c.swap_lut}) {
    if (!path->empty()) own.push_back(*path);
  }
  if (recorded) {
    own.insert(own.end(), recorded->begin(), recorded->end());
    return own;
  }
  for (const std::string* first : {&c.sheet, &c.data, &c.swap_index}) {
    if (first->empty()) continue;
    const std::filesystem::path folder = std::filesystem::path(*first).parent_path();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(
             folder.empty() ? std::filesystem::path(".") : folder, ignored)) {
      const std::string path = (folder / entry.path().filename()).string();
      if (write_is_numbered_name(*first, path)) own.push_back(path);
    }
  }
  return own;
}

namespace {

// Whether `path` is one of the first `sheets` numbered names of `first` (any when negative).
bool written_numbered(const std::string& first, const std::string& path, int sheets) {
  if (sheets < 0) return write_is_numbered_name(first, path);
  for (int s = 1; s < sheets; ++s) {
    if (path == write_numbered_name(first, s)) return true;
  }
  return false;
}

}  // namespace

Status pack_check_outputs_apart(const PackCommand& c) {
  struct Output {
    const char* option;
    const std::string* path;
    bool numbered;  // one file a sheet: PATH, PATH-1, ...
  };
  const Output outputs[] = {
      {"--sheet", &c.sheet, true},           {"--data", &c.data, true},
      {"--swap-index", &c.swap_index, true}, {"--list", &c.list, false},
      {"--depfile", &c.depfile, false},      {"--swap-lut", &c.swap_lut, false}};
  for (size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i].path->empty()) continue;
    const std::string a = frames_normalised_path(*outputs[i].path);
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      if (outputs[j].path->empty()) continue;
      const std::string b = frames_normalised_path(*outputs[j].path);
      const bool numbered = (outputs[i].numbered && write_is_numbered_name(a, b)) ||
                            (outputs[j].numbered && write_is_numbered_name(b, a));
      if (a == b || numbered) {
        return status_bad_input(*outputs[j].path, std::string("given to ") + outputs[i].option +
                                                      " and " + outputs[j].option +
                                                      ", which would write over each other");
      }
    }
  }
  return status_ok();
}

Status pack_check_inputs_apart(const PackCommand& c, const std::vector<InputFile>& inputs,
                               int sheets) {
  // A file named as an input is read even when it is one of the outputs: writing it would
  // lose it.
  std::vector<std::pair<std::string, bool>> outputs;  // normalised, and whether numbered
  for (const std::string* output :
       {&c.sheet, &c.data, &c.swap_index, &c.list, &c.depfile, &c.swap_lut}) {
    if (output->empty()) continue;
    const bool numbered = output == &c.sheet || output == &c.data || output == &c.swap_index;
    outputs.emplace_back(frames_normalised_path(*output), numbered);
  }
  for (const InputFile& input : inputs) {
    const std::string path = frames_normalised_path(input.path);
    for (const auto& [out, numbered] : outputs) {
      if (path == out || (numbered && written_numbered(out, path, sheets))) {
        return status_bad_input(input.path,
                                "given as an input and as an output, which would write over it");
      }
    }
  }
  return status_ok();
}
