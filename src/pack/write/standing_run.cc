/*
 * Lets a run prove that an earlier run's outputs can be kept, and replays the messages that
 * writing them would have given. The settings and inputs are hashed into one key, with counts and
 * fields in a fixed order. The finished list is sealed with a hash of its own text, which a later
 * run recomputes to see that nothing in the list changed. The output files are then hashed and
 * compared with their records. Sealing has to be the last change made to the list, since any later
 * edit breaks the seal.
 */
#include "pack/write/standing_run.h"

#include <cstring>

#include "base/parallel.h"
#include "pack/write/kept_sheets.h"
#include "pack/write/output_names.h"
#include "pack/write/sheet_notes.h"

namespace {

constexpr char kSealPrefix[] = "\n# rerun standing: key ";
constexpr size_t kHashDigits = 32;
constexpr char kSealWord[] = ", seal ";

// Every writer setting but the threads.
void put_options(const WriteOptions& o, HashInput* key) {
  key->text(o.sheet);
  // The count goes in ahead of the items, so that lists of different lengths stay distinct from
  // the fields that follow them.
  key->number(int64_t(o.data.size()));
  for (const DataRequest& d : o.data) key->text(d.path), key->number(int64_t(d.form));
  key->number(o.multi_atlas), key->number(o.animations), key->number(o.fps);
  // Hashed apart from the coordinates, because no pivot and a pivot at 0, 0 both give two zeros
  // below.
  key->number(o.pivot.has_value());
  key->real(o.pivot ? o.pivot->x : 0), key->real(o.pivot ? o.pivot->y : 0);
  for (const std::string* s :
       {&o.css_prefix, &o.list, &o.depfile, &o.swap_index, &o.swap_lut, &o.version}) {
    key->text(*s);
  }
  key->number(int64_t(o.compress));
  key->number(int64_t(o.grids.size()));
  for (const GridSpec& g : o.grids) key->number(g.w), key->number(g.h), key->text(g.path);
  for (bool b : {o.trim, o.rotate, o.pot, o.truecolor, o.quantize, o.premultiplied, o.bleed,
                 o.strict_palette}) {
    key->number(b);
  }
  for (int32_t v : {o.max_w, o.max_h, o.padding, o.border, o.extrude}) key->number(v);
  for (const std::string* s : {&o.palette, &o.replace, &o.variant, &o.exact_palette}) {
    key->text(*s);
  }
  key->texts(o.swap_palettes);
}

// Where the seal's digits start in `text`, or npos when it has no standing line.
size_t seal_at(std::string_view text) {
  // The prefix starts with a line break, so it matches only at the start of a line, and never on
  // the text's first line.
  const size_t line = text.find(kSealPrefix);
  if (line == std::string_view::npos) return std::string::npos;
  // After the prefix come 32 key digits and the 7 characters of the seal word, so the seal starts
  // 39 characters past the prefix.
  const size_t seal = line + std::strlen(kSealPrefix) + kHashDigits + std::strlen(kSealWord);
  // A list cut short inside the line is turned away here, which also keeps the compare below and
  // the callers' substr and replace within the text.
  if (seal + kHashDigits > text.size()) return std::string::npos;
  return text.compare(seal - std::strlen(kSealWord), std::strlen(kSealWord), kSealWord) == 0
             ? seal
             : std::string::npos;
}

// The hash of `text` with the seal at `seal` zeroed, taken around the seal rather than over a
// copy: the list is megabytes.
PixelHash seal_of(std::string_view text, size_t seal) {
  static constexpr char kZeros[kHashDigits + 1] = "00000000000000000000000000000000";
  // Sealing and checking both hash through here, so the digits standing in the seal's place never
  // affect the result.
  return frames_hash_pieces({text.substr(0, seal), kZeros, text.substr(seal + kHashDigits)});
}

}  // namespace

PixelHash write_standing_key(const StandingRun& run) {
  HashInput key;
  put_options(run.options, &key);
  key.text(run.frame_options);
  key.number(run.repack);
  key.number(!run.options.depfile.empty() && run.list_read);
  key.number(int64_t(run.inputs.size()));
  for (const InputFile& input : run.inputs) key.text(input.path), key.text(input.name);
  key.texts(run.folders);
  return key.hash();
}

void write_seal_list(std::string* text) {
  const size_t seal = seal_at(*text);
  if (seal == std::string::npos) return;
  // Computed before the replacement; the digits overwrite digits, so the rest of the text is what
  // was hashed.
  const std::string digits = frames_hash_text(seal_of(*text, seal));
  text->replace(seal, kHashDigits, digits);
}

bool write_list_sealed(std::string_view text) {
  const size_t seal = seal_at(text);
  PixelHash recorded;
  // The order matters: substr would throw on npos, so the position is tested first.
  return seal != std::string::npos &&
         frames_hash_parse(text.substr(seal, kHashDigits), &recorded) &&
         seal_of(text, seal) == recorded;
}

bool write_outputs_stand(const RunRecords& records, int32_t threads) {
  std::vector<const std::pair<const std::string, OutputRecord>*> outputs;
  for (const auto& output : records.outputs) outputs.push_back(&output);
  // Holds char, not bool: vector<bool> packs its elements into shared bits, and threads writing
  // neighbouring ones would race.
  std::vector<char> stand(outputs.size(), 0);
  parallel_for(int32_t(outputs.size()), threads, [&](int32_t i, int32_t) {
    const auto& [path, record] = *outputs[size_t(i)];
    int64_t size = 0;
    PixelHash hash;
    stand[size_t(i)] =
        frames_hash_file(path, &size, &hash) && size == record.size && hash == record.bytes;
  });
  for (char s : stand) {
    if (!s) return false;
  }
  // Records that name no outputs also end here, as true.
  return true;
}

void write_standing_events(const RunRecords& records, const std::string& sheet,
                           const WriteEvents& events) {
  const size_t count = records.sheets.size();
  for (size_t s = 0; s < count; ++s) {
    events.reach(write_writing_stage(s, count));
    // A recorded count of 0, meaning a sheet that was not quantised, gives an empty note and so
    // stays silent; 300 gives the note after the sheet's stage.
    const std::string note =
        write_colors_note(write_numbered_name(sheet, int(s)), size_t(records.sheets[s].colors));
    if (!note.empty()) events.say(note);
  }
}
