// The input files of a packing run: the files named on the command line and the image files
// of the folders named there, each file once, in an order that depends only on their paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory.h"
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
/// once under its first path, and `folders` with every folder read, sorted, each once.
/// Returns false with `error` set, `inputs` and `folders` emptied, for a path that does not
/// exist or cannot be looked at, or a folder that cannot be listed ("PATH: REASON", the
/// system's reason), or a folder that is one of its own ancestors ("PATH: a symbolic link
/// loop (the folder is inside itself)"). Files are not opened here: one that cannot be read
/// fails when frames_read reads it.
bool frames_collect_inputs(const std::vector<std::string>& args,
                           const std::vector<std::string>& own_outputs,
                           std::vector<InputFile>* inputs, std::vector<std::string>* folders,
                           std::string* error);

/// Reads the whole file at `path` (file_read_all). On failure returns null and sets `error` to
/// "PATH: REASON", the system's reason; *no_memory tells whether memory ran out.
HeapPtr<uint8_t> frames_read_whole(const std::string& path, size_t* size, bool* no_memory,
                                   std::string* error);
