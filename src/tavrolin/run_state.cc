/*
 * Defines the single g_run and releases the heap memory it owns. run_reset frees every member
 * before assigning a fresh Run, which would otherwise drop the pointers.
 */
#include "tavrolin/run_state.h"

#include <cstdlib>

Run g_run;

static void image_free(Image& image) {
  std::free(image.pixels);
  image = Image{};
}

void run_free_outputs() {
  // Pixels go before the table through which they are reached.
  for (int32_t i = 0; i < g_run.outputs.count; ++i) std::free(g_run.outputs.items[i].pixels);
  table_free(g_run.outputs);
}

// The text passed must not be the comment already held, since that one is freed first.
void run_set_comment(char* text) {
  std::free(g_run.input_comment);
  g_run.input_comment = text;
}

void run_reset() {
  table_free(g_run.areas);
  run_free_outputs();
  image_free(g_run.replacement);
  image_free(g_run.variant);
  run_set_comment(nullptr);
  g_run = Run{};
}
