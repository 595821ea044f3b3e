// The input files of a packing run: the files named on the command line and the image files
// of the folders named there, each file once, in an order that depends only on their paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/status.h"
#include "pack/frames/file_stamp.h"
#include "pack/frames/frame.h"

/// True when `name` ends, in any case, in one of the extensions a folder's images have:
/// .png .jpg .jpeg .gif .tga .bmp .ppm .pgm .pnm .psd .pic.
bool frames_is_image_name(const std::string& name);

/// The frame name stem of `relative` (a path below its folder, "/" between folders, or a
/// file name): `relative` without the extension of its last part (the dot and what follows
/// it; a leading dot starts no extension).
std::string frames_input_name(const std::string& relative);

/// `path` made absolute (against the current folder) and lexically normal ("a/./b/../c" is
/// "/cwd/a/c"); a folder given with a final slash keeps it.
std::string frames_normalised_path(const std::string& path);

/// Collects the inputs of `args`: a file is an input whatever its name; a folder is read
/// recursively, following symbolic links, for its files that frames_is_image_name accepts,
/// passing over hidden entries (a name starting with '.') and the files of `own_outputs`
/// (the same device and inode when an output exists, else the same normalised absolute path).
/// Fills `inputs` sorted by path bytes, a file reached twice (same device and inode) kept
/// once under its first path, `stamps` (when not null) with each input's stamp as the walk's
/// stat found it, and `folders` with every folder read, sorted, each once. A folder's entries
/// are stat'ed on up to `jobs` threads; what is found and the error met do not depend on it.
/// Returns kSystemError for a path that does not exist or cannot be looked at, or a folder
/// that cannot be listed, and kBadInput for a folder that is one of its own ancestors ("a
/// symbolic link loop (the folder is inside itself)"); `inputs` and `folders` are then
/// empty (and `stamps`). Files are not opened here: one that cannot be read fails when frames_read
/// reads it.
Status frames_collect_inputs(const std::vector<std::string>& args,
                             const std::vector<std::string>& own_outputs,
                             std::vector<InputFile>* inputs, std::vector<std::string>* folders,
                             int32_t jobs = 1, std::vector<FileStamp>* stamps = nullptr);

/// Reads the whole file at `path` (file_read_all) into *data. Returns kNoMemory when memory
/// runs out, else kSystemError with the system's errno (0 when it gave none) when it fails.
Status frames_read_whole(const std::string& path, HeapPtr<uint8_t>* data, size_t* size);
