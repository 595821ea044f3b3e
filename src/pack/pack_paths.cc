#include "pack/pack_paths.h"

#include <filesystem>
#include <utility>

#include "pack/frames/inputs.h"
#include "pack/write/output_names.h"

std::vector<PackOutput> pack_outputs_named(const PackCommand& c) {
  std::vector<PackOutput> outputs = {{"--sheet", c.sheet, true}};
  for (const DataRequest& data : c.data) outputs.push_back({"--data", data.path, true});
  const PackOutput others[] = {{"--swap-index", c.swap_index, true},
                               {"--list", c.list, false},
                               {"--depfile", c.depfile, false},
                               {"--swap-lut", c.swap_lut, false}};
  for (const PackOutput& other : others) {
    if (!other.path.empty()) outputs.push_back(other);
  }
  return outputs;
}

std::vector<std::string> pack_own_outputs(const PackCommand& c,
                                          const std::vector<std::string>* recorded) {
  const std::vector<PackOutput> outputs = pack_outputs_named(c);
  std::vector<std::string> own;
  for (const PackOutput& output : outputs) own.push_back(output.path);
  if (recorded) {
    own.insert(own.end(), recorded->begin(), recorded->end());
    return own;
  }
  for (const PackOutput& first : outputs) {
    if (!first.numbered) continue;
    const std::filesystem::path folder = std::filesystem::path(first.path).parent_path();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(
             folder.empty() ? std::filesystem::path(".") : folder, ignored)) {
      const std::string path = (folder / entry.path().filename()).string();
      if (write_is_numbered_name(first.path, path)) own.push_back(path);
    }
  }
  return own;
}

namespace {

// The last part of `path`: what follows its last "/".
std::string file_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
  const std::vector<PackOutput> outputs = pack_outputs_named(c);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string a = frames_normalised_path(outputs[i].path);
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      const std::string b = frames_normalised_path(outputs[j].path);
      const bool numbered = (outputs[i].numbered && write_is_numbered_name(a, b)) ||
                            (outputs[j].numbered && write_is_numbered_name(b, a));
      if (a == b || numbered) {
        return status_bad_input(outputs[j].path, std::string("given to ") + outputs[i].option +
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
  std::vector<PackOutput> outputs = pack_outputs_named(c);
  std::vector<std::string> names;  // each output's file name, which an input must share
  for (PackOutput& output : outputs) {
    output.path = frames_normalised_path(output.path);
    names.push_back(file_name(output.path));
  }
  for (const InputFile& input : inputs) {
    // Normalising keeps a file's name, so only an input of an output's name (or a numbered
    // one's) can be that output: the others need no normalising, which over thousands of
    // inputs costs more than the rest of the check.
    const std::string name = file_name(input.path);
    bool near = false;
    for (size_t k = 0; k < outputs.size() && !near; ++k)
      near = name == names[k] || (outputs[k].numbered && write_is_numbered_name(names[k], name));
    if (!near) continue;
    const std::string path = frames_normalised_path(input.path);
    for (const PackOutput& out : outputs) {
      if (path == out.path || (out.numbered && written_numbered(out.path, path, sheets))) {
        return status_bad_input(input.path,
                                "given as an input and as an output, which would write over it");
      }
    }
  }
  return status_ok();
}
