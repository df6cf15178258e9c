#include "geometry/distanceFieldSweep.h"

#include "geometry/serpentineOrder.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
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
};

template <class Triangle>
class SlabSweeper {
public:
    SlabSweeper(const ClosestTriangleSearch<Triangle>& search, const SweepGrid& grid, ComputedDistanceField& field)
        : search_(search), grid_(grid), field_(field) {}

    // Fills slab k in serpentine order.
    void run(int k, SlabOutcome& outcome) {
        const int n = grid_.resolution;
        SerpentineSlabStart at = serpentineSlabStart(n, k);
        double radius = grid_.startRadius;
        previous_ = nullptr;
        if (k > 0) {
            float entry;
            std::string ignored;  // a full-box radius finds triangles at once
            if (!evaluate(at.i, at.j, k - 1, grid_.startRadius, ignored, entry, nullptr)) {
                outcome = {ignored, true};
                return;
            }
            radius = std::fabs(double(entry)) + kRadiusMarginInSpacings * grid_.spacing.z;
        }
        int i = at.i, j = at.j;
        for (long long count = 0; count < static_cast<long long>(n + 1) * (n + 1); ++count) {
            std::size_t index = static_cast<std::size_t>(i) + (n + 1) * (j + static_cast<std::size_t>(n + 1) * k);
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

private:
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

// Hands out slabs in increasing k and lets the printing thread wait for them
// in order.
class SlabSchedule {
public:
    explicit SlabSchedule(int slabs) : slabs_(slabs), done_(slabs, false), outcomes_(slabs), firstFailure_(slabs) {}

    // The next slab to compute, or -1 when none is left to do.
    int take() {
        int k = next_.fetch_add(1);
        return k < slabs_ && k <= firstFailure_.load() ? k : -1;
    }
    SlabOutcome& outcome(int k) { return outcomes_[k]; }
    void finish(int k) {
        if (outcomes_[k].failed) {
            int expected = firstFailure_.load();
            while (k < expected && !firstFailure_.compare_exchange_weak(expected, k)) {
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_[k] = true;
        changed_.notify_all();
    }
    const SlabOutcome& wait(int k) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return bool(done_[k]); });
        return outcomes_[k];
    }

private:
    int slabs_;
    std::vector<bool> done_;
    std::vector<SlabOutcome> outcomes_;
    std::atomic<int> next_{0};
    std::atomic<int> firstFailure_;
    std::mutex mutex_;
    std::condition_variable changed_;
};
}  // namespace

template <class Triangle>
int sweepDistanceField(const ClosestTriangleSearch<Triangle>& search, const SweepGrid& grid,
                       ComputedDistanceField& field, int threads) {
    const int slabs = grid.resolution + 1;
    SlabSchedule schedule(slabs);
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, std::min(threads, slabs)); ++t) {
        workers.emplace_back([&] {
            SlabSweeper<Triangle> sweeper(search, grid, field);
            for (int k = schedule.take(); k >= 0; k = schedule.take()) {
                sweeper.run(k, schedule.outcome(k));
                schedule.finish(k);
            }
        });
    }
    int status = 0;
    for (int k = 0; k < slabs && status == 0; ++k) {
        const SlabOutcome& outcome = schedule.wait(k);
        std::fputs(outcome.messages.c_str(), stdout);
        if (outcome.failed)
            status = 3;
        else
            std::printf("%d ", k);
        std::fflush(stdout);
    }
    for (std::thread& w : workers) w.join();
    return status;
}

template int sweepDistanceField<CollisionTriangle>(const ClosestTriangleSearch<CollisionTriangle>&, const SweepGrid&,
                                                   ComputedDistanceField&, int);
template int sweepDistanceField<PseudonormalTriangle>(const ClosestTriangleSearch<PseudonormalTriangle>&,
                                                      const SweepGrid&, ComputedDistanceField&, int);
