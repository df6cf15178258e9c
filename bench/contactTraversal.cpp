// Contact of a 32768-point shell with r = 30 against a 256^3 field in
// sustained deep contact: the BD-Tree traversal at budgets 1000, 5000 and
// 20000 against evaluating every point. Counters per second: child nodes
// evaluated, point distances computed ("lookups").

#include <benchmark/benchmark.h>

#include <mutex>

#include "bench/contactSceneFixture.h"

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

BENCHMARK(AllPoints)->Unit(benchmark::kMicrosecond);
BENCHMARK(Traversal)
    ->ArgNames({"budget", "coherence"})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
