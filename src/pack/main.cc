/*
 * Installs the signal handlers before pack_main runs, whose result becomes the exit status.
 */
#include "base/atomic_write.h"
#include "pack/pack_run.h"

int main(int argc, char** argv) {
  atomic_write_install_signal_handlers();
  return pack_main(argc, argv);
}
