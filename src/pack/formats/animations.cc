/*
 * Splits each name into a stem and a trailing number, gathers the names by stem, and makes an
 * animation of each stem that has at least two names, its frames sorted by number. Numbers stay
 * text from start to end, so a run of digits of any length can be compared.
 */
#include "pack/formats/animations.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// A name split into its animation's name and its number's digits (without leading zeros).
struct Numbered {
  std::string animation;
  // A view into the name given to split_numbered, so it holds only while that string stays alive
  // and unmoved.
  std::string_view number;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The animation `name` belongs to, or false when it belongs to none.
bool split_numbered(const std::string& name, Numbered* out) {
  size_t digits = name.size();
  while (digits > 0 && is_digit(name[digits - 1])) --digits;
  if (digits == name.size()) return false;
  size_t stem = digits;
  // Drops one separator at most: "walk__1" gives "walk_". The checks below see the stem after
  // this, so "_7" and "hero/_7" belong to no animation.
  if (stem > 0 && (name[stem - 1] == '_' || name[stem - 1] == '-')) --stem;
  if (stem == 0 || name[stem - 1] == '/') return false;
  std::string_view number(name.data() + digits, name.size() - digits);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  *out = {name.substr(0, stem), number};
  return true;
}

// Whether number `a` is less than `b`, both digits without leading zeros, of any length.
bool number_less(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger, so "9" comes before "10"; at equal
  // length, text order is number order.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

std::vector<FormatAnimation> format_animations(const std::vector<std::string>& names) {
  struct Member {
    std::string_view number;
    const std::string* name;
  };
  // Keeps the stems as first met, because the map would list them alphabetically.
  std::vector<std::string> order;
  std::map<std::string, std::vector<Member>> groups;
  for (const std::string& name : names) {
    Numbered numbered;
    if (!split_numbered(name, &numbered)) continue;
    auto [group, added] = groups.try_emplace(numbered.animation);
    if (added) order.push_back(numbered.animation);
    group->second.push_back({numbered.number, &name});
  }
  std::vector<FormatAnimation> animations;
  for (const std::string& animation : order) {
    std::vector<Member>& members = groups[animation];
    if (members.size() < 2) continue;
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
      return number_less(a.number, b.number);
    });
    FormatAnimation made{animation, {}};
    for (const Member& member : members) made.frames.push_back(*member.name);
    animations.push_back(std::move(made));
  }
  return animations;
}

int32_t format_duration_ms(int32_t duration_ms, int32_t fps) {
  // Adding half of fps before dividing rounds to the nearest: 60 gives 1030 / 60 = 17, 24 gives
  // 1012 / 24 = 42.
  return duration_ms > 0 ? duration_ms : (1000 + fps / 2) / fps;
}
