#pragma once
// The job hapticsim-prep runs in: the processes mpirun started, when the
// tool was built with MPI and started by mpirun, or else this process
// alone. Rank 0 prepares and writes the scene; every other rank receives the
// volume mesh and the modes from it, computes its share of the reduced
// polynomial's element blocks and of the distance field's slabs, and sends
// them to rank 0, which adds them in block order. The other ranks print
// nothing: rank 0 speaks for the job.

#include <cstddef>
#include <string>
#include <vector>

#include "io/processShare.h"

namespace cluster {
// Joins the job mpirun started; alone otherwise, and always without MPI.
void join(int& argc, char**& argv);
// Leaves the job once this process's part is done.
void leave();
// Ends every process of the job with status 1; the failure is reported.
[[noreturn]] void abortJob();
int rank();
int size();
// The element blocks' and slabs' share of this process.
ProcessShare share();

// From rank 0 to every rank; `bytes` is the same on all.
void broadcast(void* data, std::size_t bytes);
template <class T>
void broadcast(std::vector<T>& values) {
    unsigned long long count = values.size();
    broadcast(&count, sizeof count);
    values.resize(count);
    broadcast(values.data(), count * sizeof(T));
}

// On a rank other than 0, its last word to rank 0: an empty string when its
// part is done, or its error.
void sendFinal(const std::string& error);
// On rank 0: every other rank's last word; an empty string, or the first
// error ("rank N: ...").
std::string receiveFinal();
}  // namespace cluster
