// Contact of a 32768-point shell with r = 30 against a 256^3 field in
// sustained deep contact: the BD-Tree traversal at budgets 1000, 5000 and
// 20000 against evaluating every point. Counters per second: child nodes
// evaluated, point distances computed ("lookups"). Budget 1000 without
// temporal coherence re-evaluates the same few hundred points every tick:
// the figure with warm caches.

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

#include "bench/contactSceneFixture.h"
#include "bench/plainTrilinear.h"
#include "servo/pointEvaluation.h"

namespace {

void report(benchmark::State& state, long children, long lookups, long contacts, long ticks) {
    state.counters["children/s"] = benchmark::Counter(static_cast<double>(children), benchmark::Counter::kIsRate);
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
    state.counters["lookups/tick"] = static_cast<double>(lookups) / ticks;
    state.counters["contacts/tick"] = static_cast<double>(contacts) / ticks;
}

void AllPoints(benchmark::State& state) {
    contactScene::Scene& s = contactScene::scene();
    long lookups = 0, contacts = 0, ticks = 0;
    for (auto _ : state) {
        s.advance(static_cast<int>(++ticks));
        s.result.reset();
        evaluateAllPoints(s.scene, s.settings, s.tick, s.reduced, s.result);
        lookups += s.result.pointLookups;
        contacts += s.result.pointsInContact;
    }
    report(state, 0, lookups, contacts, ticks);
}

// The peer: every point in turn, its displacement as a plain loop over the
// modes, the transform, the plain trilinear lookup inside the box (the
// smallest boundary value outside), and its contact added as the servo adds
// it.
void straightforwardAllPoints(const contactScene::Scene& s, ReducedModelBuffers& reduced, ContactResult& result) {
    PointEvaluator evaluator(s.scene, s.settings, s.tick.objectRotation, s.tick.objectPosition, reduced, result);
    const PaddedModalMatrix& U = *s.scene.modes;
    const FastDistanceField& field = *s.scene.field;
    const float* R = s.tick.objectRotation;
    const float* t = s.tick.objectPosition;
    PointEvaluator::Placed placed;
    for (int p = 0; p < s.scene.numPoints; ++p) {
        for (int a = 0; a < 3; ++a) {
            const float* row = U.row(3 * p + a);
            float u = 0.0f;
            for (int j = 0; j < U.numModes(); ++j) u += row[j] * reduced.qFloat[j];
            placed.x[a] = s.scene.restPositions[3 * p + a] + u;
        }
        for (int i = 0; i < 3; ++i)
            placed.y[i] = R[i] * (placed.x[0] - t[0]) + R[3 + i] * (placed.x[1] - t[1]) + R[6 + i] * (placed.x[2] - t[2]);
        placed.point = p;
        placed.rows = U.row(3 * p);
        const float d = plainTrilinear(field, placed.y, field.minBoundaryValue());
        result.pointLookups += 1;
        result.minDistance = std::min(result.minDistance, d);
        if (d < 0) evaluator.addContact(placed, d);
    }
}

// All points against the straightforward peer, timed in turns on the same
// ticks (which runs first alternates); the speed-up is the peer's total time
// over ours.
void AllPointsAgainstStraightforward(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    contactScene::Scene& s = contactScene::scene();
    double ours = 0.0, peer = 0.0;
    long ticks = 0, contacts = 0, peerContacts = 0;
    auto timed = [](auto&& f) {
        const auto start = Clock::now();
        f();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        s.advance(static_cast<int>(++ticks));
        auto runOurs = [&] {
            s.result.reset();
            evaluateAllPoints(s.scene, s.settings, s.tick, s.reduced, s.result);
            contacts += s.result.pointsInContact;
        };
        auto runPeer = [&] {
            s.result.reset();
            straightforwardAllPoints(s, s.reduced, s.result);
            peerContacts += s.result.pointsInContact;
        };
        if (ticks % 2) {
            ours += timed(runOurs);
            peer += timed(runPeer);
        } else {
            peer += timed(runPeer);
            ours += timed(runOurs);
        }
    }
    state.counters["ours_us"] = 1e6 * ours / ticks;
    state.counters["peer_us"] = 1e6 * peer / ticks;
    state.counters["speedup"] = peer / ours;
    state.counters["contacts/tick"] = static_cast<double>(contacts) / ticks;
    state.counters["peer_contacts/tick"] = static_cast<double>(peerContacts) / ticks;
}

void Traversal(benchmark::State& state) {
    contactScene::Scene& s = contactScene::scene();
    std::mutex tree, servo, lists;
    s.settings.temporalCoherence = static_cast<int>(state.range(1));
    s.traversal.setMaxNumProcessedNodes(static_cast<int>(state.range(0)), 0.85);
    s.traversal.restartLevelOfDetail();
    std::fill(s.traversal.nextCheckTick.begin(), s.traversal.nextCheckTick.end(), 0);
    long children = 0, lookups = 0, contacts = 0, ticks = 0;
    for (int warm = 1; warm <= 200; ++warm) {  // the level of detail settles
        s.advance(warm);
        s.result.reset();
        traverseBDTree(s.scene, s.settings, s.tick, s.traversal, s.reduced, {tree, servo, lists}, s.result);
    }
    for (auto _ : state) {
        s.advance(static_cast<int>(200 + ++ticks));
        s.result.reset();
        traverseBDTree(s.scene, s.settings, s.tick, s.traversal, s.reduced, {tree, servo, lists}, s.result);
        children += s.result.childNodesEvaluated;
        lookups += s.result.pointLookups;
        contacts += s.result.pointsInContact;
    }
    report(state, children, lookups, contacts, ticks);
    state.counters["level"] = s.traversal.renderedLevel.load();
}

// The point evaluation alone as the traversal runs it (modal rows at r =
// 30, transform, field lookup, in batches of 16 placed and prefetched before
// their lookups), over the first 1024 point blocks in breadth-first order,
// again and again: warm caches.
void PointEvaluations(benchmark::State& state) {
    contactScene::Scene& s = contactScene::scene();
    s.advance(1);
    s.result.reset();
    PointEvaluator evaluator(s.scene, s.settings, s.tick.objectRotation, s.tick.objectPosition, s.reduced, s.result);
    const TraversalTree& tree = s.traversal.tree;
    std::vector<int> points(1024);  // the centre point of each block
    for (const TraversalNode& n : tree.nodes)
        if (n.pointBlock >= 0 && n.pointBlock < 1024) points[n.pointBlock] = n.centerPoint;
    PointEvaluator::Placed batch[16];
    float sum = 0.0f;
    for (auto _ : state) {
        for (int b0 = 0; b0 < 1024; b0 += 16) {
            for (int i = 0; i < 16; ++i) {
                const float* block = tree.block(b0 + i);
                evaluator.place(points[b0 + i], block, block + tree.blockStride - 4, batch[i]);
                evaluator.prefetch(batch[i]);
            }
            for (int i = 0; i < 16; ++i) sum += evaluator.distance<BoxRule::kFacesInside>(batch[i]);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1024, benchmark::Counter::kIsRate);
}

// The same points one after the other, rows and rest positions read from
// the point shell's own arrays: the straightforward evaluation.
void PointEvaluationsOneByOne(benchmark::State& state) {
    contactScene::Scene& s = contactScene::scene();
    s.advance(1);
    s.result.reset();
    PointEvaluator evaluator(s.scene, s.settings, s.tick.objectRotation, s.tick.objectPosition, s.reduced, s.result);
    std::vector<int> points(1024);
    for (const TraversalNode& n : s.traversal.tree.nodes)
        if (n.pointBlock >= 0 && n.pointBlock < 1024) points[n.pointBlock] = n.centerPoint;
    PointEvaluator::Placed placed;
    float sum = 0.0f;
    for (auto _ : state)
        for (int p : points) sum += evaluator.evaluate<BoxRule::kFacesInside>(p, placed);
    benchmark::DoNotOptimize(sum);
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1024, benchmark::Counter::kIsRate);
}

BENCHMARK(PointEvaluations);
BENCHMARK(PointEvaluationsOneByOne);
BENCHMARK(AllPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(AllPointsAgainstStraightforward)->Unit(benchmark::kMicrosecond);
BENCHMARK(Traversal)
    ->ArgNames({"budget", "coherence"})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
