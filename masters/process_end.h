// Whether the process is ending with its other threads already gone. Windows ends them before it
// detaches the DLLs and runs their static destructors; on POSIX, exit() leaves them running.
#pragma once

namespace zephrel::masters {

bool threads_already_ended();
// Called from the DLL's entry point when the process ends.
void note_threads_ended();

}  // namespace zephrel::masters
