// The frames of a run on its sheets: the packer given every frame that is no duplicate, with
// its place in the earlier list to keep, and the line that tells what moved.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "pack/frames/frame.h"
#include "pack/pack_options.h"
#include "pack/write/pack_list.h"

/// Packs the frames that are no duplicate (a duplicate takes its original's place), keeping
/// the places of `earlier` where they still stand; sets one place per frame and the sheets'
/// sizes. Returns kBadInput for a frame that no sheet can hold, naming its input ("the frame
/// NAME (WxH) is larger than a sheet can hold (--max-size WxH, --border N, --extrude N)").
Status pack_place_frames(const PackCommand& command, const std::vector<Frame>& frames,
                         const std::vector<InputFile>& inputs,
                         const std::map<std::string, ListedPlace>& earlier,
                         std::vector<FramePlace>* places, std::vector<SheetSize>* sizes);

/// The frames' places against the earlier list's, by frame name.
struct PlaceCounts {
  int kept = 0;     ///< where the list has them, at the same size
  int moved = 0;    ///< elsewhere, or at another size
  int added = 0;    ///< not in the list
  int removed = 0;  ///< in the list, but no frame of the run
};

/// The frames' places (one per frame) counted against the earlier list's `earlier`.
PlaceCounts pack_place_counts(const std::vector<Frame>& frames,
                              const std::vector<FramePlace>& places,
                              const std::map<std::string, ListedPlace>& earlier);

/// "kept N, moved N, added N, removed N".
std::string pack_summary(const PlaceCounts& counts);
