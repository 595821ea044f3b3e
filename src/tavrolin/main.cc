/*
 * Installs the atomic writer's signal handlers before run_main can open any output.
 */
#include "base/atomic_write.h"
#include "tavrolin/driver.h"

int main(int argc, char** argv) {
  atomic_write_install_signal_handlers();
  return run_main(argc, argv);
}
