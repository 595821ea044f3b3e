#include "pack/frames/frames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "base/parallel.h"
#include "image/gif_frames.h"
#include "image/image_decoder.h"
#include "image/image_loader.h"
#include "pack/frames/frame_duplicates.h"
#include "pack/frames/frame_name.h"
#include "pack/frames/frame_pixels.h"
#include "pack/frames/inputs.h"

namespace {

std::string size_text(int64_t w, int64_t h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

bool path_holds(const std::string& file_or_folder, const std::string& path) {
  if (path == file_or_folder) return true;
  return path.starts_with(file_or_folder.ends_with('/') ? file_or_folder : file_or_folder + "/");
}

// How one decoded input divides: its GIF frames stacked top to bottom, each cut into cells.
struct Cutting {
  int32_t frame_h = 0;  // one GIF frame's height, the image's for any other input
  int32_t frames = 1;
  GridSize cell;
  int32_t columns = 1, cells = 1;
  bool gridded = false;  // a grid cuts it, whatever the number of its cells
};

// The height of one frame of the image decoded from `data` (width x height): a GIF's canvas
// height when the decoded stack is made of whole canvases, else the whole height.
int32_t gif_frame_height(const uint8_t* data, size_t size, int32_t width, int32_t height) {
  if (size < 4 || std::memcmp(data, "GIF8", 4) != 0) return height;
  int32_t canvas_w = 0, canvas_h = 0;
  if (!img_declared_size(data, size, &canvas_w, &canvas_h)) return height;
  if (canvas_w != width || canvas_h < 1 || height % canvas_h != 0) return height;
  return canvas_h;
}

// Refuses the image file in `data` when its header declares more than `limit` pixels (a GIF
// its canvas once a frame), before decoding asks for them; one whose header cannot be read
// is left for the decoder to refuse.
Status check_declared_size(const std::string& path, const uint8_t* data, size_t size,
                           int64_t limit) {
  int32_t w = 0, h = 0;
  if (!img_declared_size(data, size, &w, &h) || w < 1 || h < 1) return status_ok();
  const bool gif = size >= 4 && std::memcmp(data, "GIF8", 4) == 0;
  const int64_t frames = gif ? std::max<int64_t>(img_gif_frame_count(data, size), 1) : 1;
  const int64_t area = int64_t(w) * h;
  // area * frames > limit, without the product that could overflow.
  if (area <= limit && frames <= limit / area) return status_ok();
  const std::string frames_text = frames > 1 ? std::to_string(frames) + " frames of " : "";
  return status_bad_input(path, "its header declares " + frames_text + size_text(w, h) +
                                    " pixels, beyond the limit of " + std::to_string(limit) +
                                    " pixels (--max-input-pixels)");
}

// One input decoded: its image, the height of its GIF frames and their delays.
struct DecodedInput {
  HeapPtr<uint8_t> pixels;
  int32_t width = 0, height = 0;
  int32_t frame_h = 0;          // one GIF frame's height, the image's for any other input
  std::vector<int32_t> delays;  // a GIF's delays in hundredths, one per frame; none else
};

// One input read into its frames, on any thread: what frames_read adds to the run for it once
// its turn comes.
struct InputFrames {
  Status status = status_ok();
  std::optional<std::string> comment;  // its image's "Comment" text, if it has one
  std::vector<Frame> frames;           // named, placed and with their pixels, in reading order
  std::vector<PixelHash> hashes;       // each frame's frames_box_hash_of
};

// Reads one input into its frames. Touches nothing but its result, so that inputs can be read
// side by side.
class InputReader {
 public:
  InputReader(const std::vector<InputFile>& inputs, const FrameOptions& options)
      : inputs_(inputs), options_(options) {}

  // Sets *out to input `index`'s frames, or to the first failure reading it; the decoded image
  // is released before it returns.
  void read(int32_t index, InputFrames* out) const {
    out->status = frames_of(index, out);
    if (out->status.ok()) return;
    out->frames.clear();
    out->hashes.clear();
  }

 private:
  Status frames_of(int32_t index, InputFrames* out) const {
    const InputFile& input = inputs_[size_t(index)];
    const std::string problem = frames_name_problem(input.name);
    if (!problem.empty()) return status_bad_input(input.path, problem);
    DecodedInput decoded;
    Status status = decode(input.path, &decoded, &out->comment);
    if (!status.ok()) return status;
    Cutting cutting;
    status = cut(input.path, decoded.width, decoded.height, decoded.frame_h, &cutting);
    if (!status.ok()) return status;
    const Image image{decoded.pixels.get(), decoded.width, decoded.height};
    for (int32_t k = 0; k < cutting.frames; ++k) {
      const int32_t duration_ms =
          size_t(k) < decoded.delays.size() ? decoded.delays[size_t(k)] * 10 : 0;
      for (int32_t j = 0; j < cutting.cells; ++j) {
        Frame frame;
        frame.name = frames_frame_name(input.name, k, cutting.frames, j, cutting.gridded);
        frame.input = index;
        frame.source = FrameRect{(j % cutting.columns) * cutting.cell.w,
                                 k * cutting.frame_h + j / cutting.columns * cutting.cell.h,
                                 cutting.cell.w, cutting.cell.h};
        frame.duration_ms = duration_ms;
        add_frame(image, std::move(frame), out);
      }
    }
    return status_ok();
  }

  // Reads and decodes the file at `path` into *decoded, and its comment into *comment.
  Status decode(const std::string& path, DecodedInput* decoded,
                std::optional<std::string>* comment) const {
    size_t size = 0;
    HeapPtr<uint8_t> data;
    const Status read = frames_read_whole(path, &data, &size);
    if (!read.ok()) return read;
    const Status declared = check_declared_size(path, data.get(), size, options_.max_input_pixels);
    if (!declared.ok()) return declared;
    DecodedImage image;
    const Status decoding = img_decode_file(data.get(), size, &image);
    if (decoding.kind == StatusKind::kNoMemory) return status_no_memory(path);
    if (!decoding.ok()) return status_bad_input(path, "not an image this program reads");
    decoded->pixels.reset(image.image.pixels);
    const HeapPtr<char> text(image.comment);
    if (text) *comment = std::string(text.get());
    decoded->width = image.image.width;
    decoded->height = image.image.height;
    decoded->frame_h = gif_frame_height(data.get(), size, decoded->width, decoded->height);
    decoded->delays = img_gif_frame_delays(data.get(), size);
    return status_ok();
  }

  // Sets how the image (width x height, frames of frame_h rows) divides; fails when its
  // grid does not divide it.
  Status cut(const std::string& path, int32_t width, int32_t height, int32_t frame_h,
             Cutting* cutting) const {
    const GridSize grid = frames_grid_for(options_, path);
    cutting->frame_h = frame_h;
    cutting->frames = height / frame_h;
    const bool has_grid = grid.w >= 1 && grid.h >= 1;
    cutting->gridded = has_grid;
    cutting->cell = has_grid ? grid : GridSize{width, frame_h};
    if (width % cutting->cell.w != 0 || frame_h % cutting->cell.h != 0) {
      return status_bad_input(path, size_text(width, frame_h) + " is not a multiple of the grid " +
                                        size_text(grid.w, grid.h));
    }
    cutting->columns = width / cutting->cell.w;
    cutting->cells = cutting->columns * (frame_h / cutting->cell.h);
    return status_ok();
  }

  // The box of its source rectangle that a frame places, given the box of what shows in it
  // (0 x 0 for an empty frame, which places its first pixel unless kept whole).
  FrameRect placed_box(const FrameRect& source, const FrameRect& opaque) const {
    const bool whole = !options_.trim && (opaque.w > 0 || options_.empty == EmptyFrames::kWhole);
    if (whole) return FrameRect{0, 0, source.w, source.h};
    return opaque.w > 0 ? opaque : FrameRect{0, 0, 1, 1};
  }

  // Adds `frame` (named, its input, source and duration set) with its placed box, pixels and
  // their hash, unless it is empty and empty frames are dropped.
  void add_frame(const Image& image, Frame frame, InputFrames* out) const {
    const FrameRect opaque = frames_opaque_box(image, frame.source);
    if (opaque.w == 0 && options_.empty == EmptyFrames::kDropped) return;
    frame.box = placed_box(frame.source, opaque);
    frame.pixels = frames_copy_box(image, frame.source, frame.box);
    out->hashes.push_back(frames_box_hash_of(frame));
    out->frames.push_back(std::move(frame));
  }

  const std::vector<InputFile>& inputs_;
  const FrameOptions& options_;
};

// Adds the inputs' frames to a frame set in input order, as one thread reading them in turn
// would: the first comment, each name claimed once, each repeat found.
class FrameAssembler {
 public:
  FrameAssembler(const std::vector<InputFile>& inputs, FrameSet* out)
      : inputs_(inputs), out_(out) {}

  // Adds the next input's frames, or returns the failure that a reading in turn meets first.
  Status add(InputFrames* input) {
    if (input->comment && !out_->comment) out_->comment = std::move(input->comment);
    if (!input->status.ok()) return input->status;
    for (size_t f = 0; f < input->frames.size(); ++f) {
      Frame& frame = input->frames[f];
      const Status claimed = claim_name(frame);
      if (!claimed.ok()) return claimed;
      duplicates_.place(out_->frames, &frame, input->hashes[f].lo);
      out_->frames.push_back(std::move(frame));
      out_->hashes.push_back(input->hashes[f]);
    }
    return status_ok();
  }

 private:
  Status claim_name(const Frame& frame) {
    const auto [taken, added] = names_.emplace(frame.name, frame.input);
    if (added) return status_ok();
    return status_bad_input({}, inputs_[size_t(taken->second)].path + " and " +
                                    inputs_[size_t(frame.input)].path +
                                    " both give the frame name \"" + frame.name + "\"");
  }

  const std::vector<InputFile>& inputs_;
  FrameSet* out_;
  std::unordered_map<std::string, int32_t> names_;  // frame name -> its input
  DuplicateFinder duplicates_;
};

}  // namespace

GridSize frames_grid_for(const FrameOptions& options, const std::string& path) {
  // Normalising asks the system for the current folder, once a path: not for the inputs of a
  // run without path grids, which is most runs.
  if (options.path_grids.empty()) return options.grid;
  const std::string normal = frames_normalised_path(path);
  for (auto it = options.path_grids.rbegin(); it != options.path_grids.rend(); ++it) {
    if (path_holds(frames_normalised_path(it->path), normal)) return it->grid;
  }
  return options.grid;
}

bool frames_grid_path_matches(const std::string& path, const std::vector<InputFile>& inputs) {
  const std::string grid_path = frames_normalised_path(path);
  for (const InputFile& input : inputs) {
    if (path_holds(grid_path, frames_normalised_path(input.path))) return true;
  }
  return false;
}

Status frames_read(const std::vector<InputFile>& inputs, const FrameOptions& options,
                   FrameSet* out) {
  *out = FrameSet{};
  const InputReader reader(inputs, options);
  FrameAssembler assembler(inputs, out);
  // An input's frames wait here from their reading until their turn; at most `window` inputs
  // are read or waiting at once, each holding its decoded image only while it is read. What
  // waits is frames the run keeps anyway, so the window is wide: a narrow one left the
  // readers waiting on the thread that takes them, over thousands of small inputs.
  const int32_t threads = std::max(options.jobs, 1);
  const int32_t window = 32 * threads;
  std::vector<InputFrames> pending(size_t(threads == 1 ? 1 : window));
  const auto slot = [&](int32_t i) -> InputFrames& { return pending[size_t(i) % pending.size()]; };
  Status status = status_ok();
  OrderedWork work;
  work.make = [&](int32_t i, int32_t) {
    reader.read(i, &slot(i));
    return slot(i).status.ok();
  };
  work.take = [&](int32_t i) {
    status = assembler.add(&slot(i));
    slot(i) = InputFrames{};
    return status.ok();
  };
  // The thread that takes the frames is busy too, over thousands of small inputs: one reader
  // fewer leaves it a core of its own, so that the readers do not wait for it.
  const int32_t readers = threads > 2 ? threads - 1 : threads;
  parallel_in_order(int32_t(inputs.size()), readers, window, work);
  if (!status.ok()) *out = FrameSet{};
  return status;
}
