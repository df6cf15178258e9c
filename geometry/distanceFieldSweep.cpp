#include "geometry/distanceFieldSweep.h"

#include "geometry/serpentineOrder.h"
#include "io/progressBar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace {
constexpr double kRadiusMarginInSpacings = 1.01;

struct SlabOutcome {
    std::string messages;
    bool failed = false;
    // The distance at the slab's entry vertex in the slab before that gave
    // its first radius; not a number when it could not be found.
    float entryDistance = 0.0f;
};

std::size_t vertexIndex(int n, int i, int j, int k) {
    return static_cast<std::size_t>(i) + (n + 1) * (j + static_cast<std::size_t>(n + 1) * k);
}

template <class Triangle>
class SlabSweeper {
public:
    SlabSweeper(const ClosestTriangleSearch<Triangle>& search, const SweepGrid& grid, ComputedDistanceField& field)
        : search_(search), grid_(grid), field_(field) {}

    // Fills slab k in serpentine order, while slab k-1 may still be under
    // way: its entry distance is computed afresh with the full-box radius.
    // That gives the walk's own value unless a triangle without an accurate
    // frame makes the distance depend on the radius; `rerunIfGuessedWrong`
    // catches that once slab k-1 is done.
    void run(int k, SlabOutcome& outcome) {
        float entry = 0.0f;
        if (k > 0) {
            SerpentineSlabStart at = serpentineSlabStart(grid_.resolution, k);
            std::string ignored;  // a full-box radius finds triangles at once
            if (!evaluate(at.i, at.j, k - 1, grid_.startRadius, ignored, entry, nullptr)) {
                outcome.entryDistance = std::nanf("");
                return;
            }
        }
        runFrom(k, entry, outcome);
    }

    // Slab k-1 is done: when its entry distance differs from the one slab k
    // started from, slab k is computed again from the true one.
    void rerunIfGuessedWrong(int k, SlabOutcome& outcome) {
        const int n = grid_.resolution;
        SerpentineSlabStart at = serpentineSlabStart(n, k);
        const float entry = std::fabs(field_.values[vertexIndex(n, at.i, at.j, k - 1)]);
        if (entry == std::fabs(outcome.entryDistance)) return;
        const std::size_t first = vertexIndex(n, 0, 0, k), end = vertexIndex(n, 0, 0, k + 1);
        std::fill(field_.values.begin() + first, field_.values.begin() + end, 0.0f);
        if (!field_.closestPoints.empty())
            std::fill(field_.closestPoints.begin() + 3 * first, field_.closestPoints.begin() + 3 * end, 0.0f);
        outcome = SlabOutcome{};
        runFrom(k, entry, outcome);
    }

private:
    void runFrom(int k, float entry, SlabOutcome& outcome) {
        const int n = grid_.resolution;
        SerpentineSlabStart at = serpentineSlabStart(n, k);
        double radius = grid_.startRadius;
        outcome.entryDistance = entry;
        if (k > 0) radius = std::fabs(double(entry)) + kRadiusMarginInSpacings * grid_.spacing.z;
        int i = at.i, j = at.j;
        for (long long count = 0; count < static_cast<long long>(n + 1) * (n + 1); ++count) {
            std::size_t index = vertexIndex(n, i, j, k);
            float value;
            float* closest = field_.closestPoints.empty() ? nullptr : &field_.closestPoints[3 * index];
            if (!evaluate(i, j, k, radius, outcome.messages, value, closest)) {
                outcome.failed = true;
                return;
            }
            field_.values[index] = value;
            double step = grid_.spacing.x;
            i += at.di;
            if (i < 0 || i > n) {
                i -= at.di;
                at.di = -at.di;
                j += at.dj;
                step = grid_.spacing.y;
            }
            radius = std::fabs(double(value)) + kRadiusMarginInSpacings * step;
        }
    }

    // The distance at vertex (i, j, k); false (with the error text appended
    // to messages) when no triangle is below the bound.
    bool evaluate(int i, int j, int k, double radius, std::string& messages, float& value, float* closestPoint) {
        Vec3d p = grid_.boxMin + Vec3d{i * grid_.spacing.x, j * grid_.spacing.y, k * grid_.spacing.z};
        // The previous vertex's triangle is near: it makes the walk short.
        typename ClosestTriangleSearch<Triangle>::Result found = search_.find(p, radius, scratch_, previous_);
        while (!found.triangle && search_.rangeIsEmpty(p, radius)) {
            messages += "Warning: range query didn't find any triangles. Incresing radius by a factor of 2 and re-trying.\n";
            radius *= 2;
            found = search_.find(p, radius, scratch_, previous_);
        }
        if (!found.triangle) {
            messages += "Internal error: did not find any triangle within the guaranteed radius.\n";
            return false;
        }
        previous_ = found.triangle;
        value = static_cast<float>(std::sqrt(found.closest.squaredDistance));
        if constexpr (std::is_same_v<Triangle, PseudonormalTriangle>)
            if (found.triangle->isBehind(p, found.closest.feature)) value = -value;
        if (closestPoint) {
            Vec3d weights;
            found.triangle->closestFeatureWithWeights(p, weights);
            Vec3d c = found.triangle->pointFromWeights(weights);
            for (int a = 0; a < 3; ++a) closestPoint[a] = static_cast<float>(c[a]);
        }
        return true;
    }

    const ClosestTriangleSearch<Triangle>& search_;
    const SweepGrid& grid_;
    ComputedDistanceField& field_;
    typename ClosestTriangleSearch<Triangle>::Scratch scratch_;
    const Triangle* previous_ = nullptr;
};

// Hands out this process's slabs in increasing k and lets the printing
// thread wait for them in order.
class SlabSchedule {
public:
    SlabSchedule(int slabs, std::vector<int> own) : own_(std::move(own)), done_(slabs, false), outcomes_(slabs) {}

    // The next slab to compute, or -1 when none is left to do.
    int take() {
        std::size_t i = next_.fetch_add(1);
        return i < own_.size() && !cancelled_.load() ? own_[i] : -1;
    }
    // No slab is handed out any more (the computation has failed).
    void cancel() { cancelled_.store(true); }
    SlabOutcome& outcome(int k) { return outcomes_[k]; }
    void finish(int k) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[k] = true;
        changed_.notify_all();
    }
    // The slab's outcome, once its computation is done; the waiting thread
    // may then change the slab.
    SlabOutcome& wait(int k) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return bool(done_[k]); });
        return outcomes_[k];
    }

private:
    std::vector<int> own_;
    std::vector<bool> done_;
    std::vector<SlabOutcome> outcomes_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

// What a slab's computation sends ahead of its values: whether it failed,
// the distance it started from, and the length of its messages.
struct SlabHeader {
    std::int32_t failed = 0;
    float entryDistance = 0.0f;
    std::int64_t messageBytes = 0;
};

// The parts of slab k in the field's arrays (and its messages).
std::vector<ProcessShare::Part> slabParts(ComputedDistanceField& field, int n, int k, std::string& messages) {
    const std::size_t first = vertexIndex(n, 0, 0, k), count = static_cast<std::size_t>(n + 1) * (n + 1);
    std::vector<ProcessShare::Part> parts{{messages.data(), messages.size()},
                                          {field.values.data() + first, count * sizeof(float)}};
    if (!field.closestPoints.empty())
        parts.push_back({field.closestPoints.data() + 3 * first, 3 * count * sizeof(float)});
    return parts;
}

// On process 0: slab k from the process that computed it; an empty string
// or that process's error.
std::string receiveSlab(const ProcessShare& share, ComputedDistanceField& field, int n, int k, SlabOutcome& outcome) {
    SlabHeader header;
    std::string e = share.receive(share.owner(k), {{&header, sizeof header}});
    if (!e.empty()) return e;
    outcome.failed = header.failed != 0;
    outcome.entryDistance = header.entryDistance;
    // Warnings are short; a longer text is not ours.
    outcome.messages.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(header.messageBytes, 0, 1 << 20)), ' ');
    return share.receive(share.owner(k), slabParts(field, n, k, outcome.messages));
}

void sendSlab(const ProcessShare& share, ComputedDistanceField& field, int n, int k, SlabOutcome& outcome) {
    SlabHeader header{outcome.failed ? 1 : 0, outcome.entryDistance,
                      static_cast<std::int64_t>(outcome.messages.size())};
    share.send({{&header, sizeof header}});
    share.send(slabParts(field, n, k, outcome.messages));
}
}  // namespace

template <class Triangle>
int sweepDistanceField(const ClosestTriangleSearch<Triangle>& search, const SweepGrid& grid,
                       ComputedDistanceField& field, int threads, const ProcessShare& share) {
    const int slabs = grid.resolution + 1;
    const std::vector<int> own = share.ownBlocks(slabs);
    SlabSchedule schedule(slabs, own);
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, std::min<int>(threads, own.size())); ++t) {
        workers.emplace_back([&] {
            SlabSweeper<Triangle> sweeper(search, grid, field);
            for (int k = schedule.take(); k >= 0; k = schedule.take()) {
                sweeper.run(k, schedule.outcome(k));
                schedule.finish(k);
            }
        });
    }
    // The other processes send their slabs in order and leave the checks to
    // process 0, which sees each slab as the single walk would.
    if (!share.isMain()) {
        for (int k : own) sendSlab(share, field, grid.resolution, k, schedule.wait(k));
        for (std::thread& w : workers) w.join();
        return 0;
    }
    SlabSweeper<Triangle> checker(search, grid, field);
    ProgressBar bar("Distance field");
    bar.update(0, slabs);
    int failedSlab = -1, status = 0;
    for (int k = 0; k < slabs && failedSlab < 0; ++k) {
        SlabOutcome received;
        if (!share.mine(k)) {
            if (std::string e = receiveSlab(share, field, grid.resolution, k, received); !e.empty()) {
                bar.message("Error: " + e + ".\n");
                status = 5;
                break;
            }
        }
        SlabOutcome& outcome = share.mine(k) ? schedule.wait(k) : received;
        if (k > 0) checker.rerunIfGuessedWrong(k, outcome);
        if (!outcome.messages.empty()) bar.message(outcome.messages);
        if (outcome.failed) {
            failedSlab = k;
            status = 3;
        } else {
            bar.update(k + 1, slabs);
        }
    }
    bar.finish();
    if (status != 0) schedule.cancel();
    for (std::thread& w : workers) w.join();
    if (failedSlab < 0) return status;
    // The single walk never reached the slabs after the failure: leave them
    // unset, whatever other threads computed there.
    std::size_t firstUnreached = vertexIndex(grid.resolution, 0, 0, failedSlab + 1);
    std::fill(field.values.begin() + firstUnreached, field.values.end(), 0.0f);
    if (!field.closestPoints.empty())
        std::fill(field.closestPoints.begin() + 3 * firstUnreached, field.closestPoints.end(), 0.0f);
    return 3;
}

template int sweepDistanceField<CollisionTriangle>(const ClosestTriangleSearch<CollisionTriangle>&, const SweepGrid&,
                                                   ComputedDistanceField&, int, const ProcessShare&);
template int sweepDistanceField<PseudonormalTriangle>(const ClosestTriangleSearch<PseudonormalTriangle>&,
                                                      const SweepGrid&, ComputedDistanceField&, int,
                                                      const ProcessShare&);
