#include "prep/cluster.h"

#include <cstdio>
#include <cstdlib>

#ifdef HAPTICSIM_MPI
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#endif

namespace {
int ourRank = 0, ourSize = 1;
bool joined = false;

#ifdef HAPTICSIM_MPI
constexpr int kTag = 21;
// MPI counts are ints: large arrays go in pieces.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// MPI's blocking calls spin while they wait, taking a core from the
// threads that compute (rank 0 waits while its own threads work, the
// others while rank 0 computes the modes): wait asleep instead. Each test
// costs tens of microseconds of the core the computing thread needs, so
// the pause doubles up to 2 ms while nothing arrives: a block takes a
// hundred times that to compute, and a transfer needs only a few tests.
void await(MPI_Request& request) {
    auto pause = std::chrono::microseconds(50);
    for (int done = 0;;) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
        std::this_thread::sleep_for(pause);
        pause = std::min(2 * pause, std::chrono::microseconds(2000));
    }
}

void sendBytes(const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    do {
        const std::size_t n = std::min(bytes, kPiece);
        MPI_Request request;
        MPI_Isend(p, static_cast<int>(n), MPI_BYTE, 0, kTag, MPI_COMM_WORLD, &request);
        await(request);
        p += n;
        bytes -= n;
    } while (bytes > 0);
}

void receiveBytes(int from, void* data, std::size_t bytes) {
    char* p = static_cast<char*>(data);
    do {
        const std::size_t n = std::min(bytes, kPiece);
        MPI_Request request;
        MPI_Irecv(p, static_cast<int>(n), MPI_BYTE, from, kTag, MPI_COMM_WORLD, &request);
        await(request);
        p += n;
        bytes -= n;
    } while (bytes > 0);
}

// Each unit starts with this: 0 and no text when the sender is well, 1 and
// the length of its error text (which follows) when it failed.
struct UnitHeader {
    std::int64_t failed = 0, textBytes = 0;
};

void sendUnit(const std::vector<ProcessShare::Part>& parts) {
    UnitHeader header;
    sendBytes(&header, sizeof header);
    for (const ProcessShare::Part& part : parts) sendBytes(part.data, part.bytes);
}

void sendFailure(const std::string& error) {
    UnitHeader header{1, static_cast<std::int64_t>(error.size())};
    sendBytes(&header, sizeof header);
    if (!error.empty()) sendBytes(error.data(), error.size());
}

std::string receiveUnit(int from, const std::vector<ProcessShare::Part>& parts) {
    UnitHeader header;
    receiveBytes(from, &header, sizeof header);
    if (header.failed) {
        std::string text(static_cast<std::size_t>(std::clamp<std::int64_t>(header.textBytes, 0, 4096)), ' ');
        if (!text.empty()) receiveBytes(from, text.data(), text.size());
        return "rank " + std::to_string(from) + ": " + text;
    }
    for (const ProcessShare::Part& part : parts) receiveBytes(from, part.data, part.bytes);
    return {};
}

// mpirun tells its processes who they are through these.
bool startedByMpirun() {
    return std::getenv("OMPI_COMM_WORLD_SIZE") || std::getenv("PMIX_RANK") || std::getenv("PMI_SIZE");
}
#endif
}  // namespace

namespace cluster {

void join(int& argc, char**& argv) {
#ifdef HAPTICSIM_MPI
    if (!startedByMpirun()) return;
    // Only the thread that runs the steps talks to the other processes.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    joined = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &ourRank);
    MPI_Comm_size(MPI_COMM_WORLD, &ourSize);
    if (ourRank != 0) {
        // Rank 0 reports for the job, the others' errors included.
        for (std::FILE* stream : {stdout, stderr})
            if (!std::freopen("/dev/null", "w", stream)) std::fclose(stream);
    }
#else
    (void)argc;
    (void)argv;
#endif
}

void leave() {
#ifdef HAPTICSIM_MPI
    if (joined) MPI_Finalize();
    joined = false;
#endif
}

void abortJob() {
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef HAPTICSIM_MPI
    if (joined) MPI_Abort(MPI_COMM_WORLD, 1);
#endif
    std::exit(1);
}

int rank() { return ourRank; }
int size() { return ourSize; }

ProcessShare share() {
    ProcessShare s;
    s.rank = ourRank;
    s.size = ourSize;
#ifdef HAPTICSIM_MPI
    if (ourSize > 1) {
        s.send = sendUnit;
        s.receive = receiveUnit;
    }
#endif
    return s;
}

void broadcast(void* data, std::size_t bytes) {
#ifdef HAPTICSIM_MPI
    if (ourSize == 1) return;
    char* p = static_cast<char*>(data);
    do {
        const std::size_t n = std::min(bytes, kPiece);
        MPI_Request request;
        MPI_Ibcast(p, static_cast<int>(n), MPI_BYTE, 0, MPI_COMM_WORLD, &request);
        await(request);
        p += n;
        bytes -= n;
    } while (bytes > 0);
#else
    (void)data;
    (void)bytes;
#endif
}

void sendFinal(const std::string& error) {
#ifdef HAPTICSIM_MPI
    if (error.empty()) sendUnit({});
    else sendFailure(error);
#else
    (void)error;
#endif
}

std::string receiveFinal() {
#ifdef HAPTICSIM_MPI
    for (int from = 1; from < ourSize; ++from)
        if (std::string e = receiveUnit(from, {}); !e.empty()) return e;
#endif
    return {};
}
}  // namespace cluster
