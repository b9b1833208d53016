// Cost of synthesizing the built-in alarm sounds, against a plain std::sin loop over the
// same number of samples and against the tone formula evaluated term by term, in the same run.
#include "sounds/alarm_sound.h"
#include "sounds/direct_synthesis.h"
#include "sounds/sound_buffer.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// Times the built-in sounds under Google Benchmark and prints a comparison at the end. Each case
// reports its work as output samples processed, so the rates of different cases can be divided by
// each other. The cases over the whole list and the sine loop take their count from
// totalSamples(), while BM_RenderOne counts the samples of its one sound. main passes printSummary
// to runBenchmarks, and printSummary looks rates up by case name, so a renamed benchmark must be
// renamed there too.
std::size_t totalSamples() {
    // The static is filled on the first call by rendering every sound once; later calls return the
    // stored count. Callers ask for it outside their timed loops, so that pass is not measured.
    static const std::size_t total = [] {
        std::size_t n = 0;
        for (const AlarmSound& sound : kAlarmSounds())
            n += sound.render().samples.size();
        return n;
    }();
    return total;
}

void BM_RenderAll(benchmark::State& state) {
    for (auto _ : state) {
        for (const AlarmSound& sound : kAlarmSounds()) {
            detail::Buf b = sound.render();
            benchmark::DoNotOptimize(b.samples.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(totalSamples()));
}

// One sine (and exponential) per partial per sample, as the tone formula reads.
void BM_DirectAll(benchmark::State& state) {
    for (auto _ : state) {
        for (const AlarmSound& sound : kAlarmSounds()) {
            detail::Buf b = detail::mixDirectly(sound.score());
            benchmark::DoNotOptimize(b.samples.data());
        }
    }
    // The count comes from render(), so this rate compares with BM_RenderAll only while both
    // methods yield equally many samples.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(totalSamples()));
}

// What a missing file costs: render plus conversion.
void BM_WavAll(benchmark::State& state) {
    for (auto _ : state) {
        for (const AlarmSound& sound : kAlarmSounds())
            benchmark::DoNotOptimize(sound.wav());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(totalSamples()));
}

// One sine per output sample, written into a buffer like a render does.
void BM_SinBaseline(benchmark::State& state) {
    const std::size_t n = totalSamples();
    std::vector<double> out(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / detail::kSampleRate;
            out[i] = std::sin(6.283185307179586 * 440.0 * t);
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the stored samples as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void BM_RenderOne(benchmark::State& state) {
    const AlarmSound& sound = kAlarmSounds()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(sound.id.toStdString());
    std::size_t n = 0;
    for (auto _ : state) {
        detail::Buf b = sound.render();
        n = b.samples.size();
        benchmark::DoNotOptimize(b.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

BENCHMARK(BM_SinBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DirectAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WavAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// DenseRange includes both ends, so this runs indexes 0 to 19; the upper bound must stay below the
// number of sounds.
BENCHMARK(BM_RenderOne)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void printSummary(const RateReporter& r) {
    const double render = r.rate("BM_RenderAll");
    const double sine = r.rate("BM_SinBaseline");
    const double direct = r.rate("BM_DirectAll");
    const double wav = r.rate("BM_WavAll");
    if (render <= 0 || sine <= 0)
        return;
    const double samples = static_cast<double>(totalSamples());
    // Rates are samples per second: 4,000,000 samples at 200,000,000 per second take 20 ms, which
    // is 5 ns each.
    const auto ms = [samples](double rate) { return samples / rate * 1e3; };
    std::printf("\nAll 20 sounds, %.0f samples: render %.2f ms (%.1f ns/sample; goal 40 ms)",
                samples, ms(render), 1e9 / render);
    if (wav > 0)
        std::printf(", with WAV conversion %.2f ms", ms(wav));
    std::printf("\nstd::sin loop over the same samples: %.2f ms (%.1f ns/sample)\n", ms(sine),
                1e9 / sine);
    // Time is the inverse of rate, hence the swapped operands: sine at 100 million and render at
    // 200 million per second give 0.50, half the time.
    std::printf("render time / std::sin loop time: %.2f\n", sine / render);
    if (direct > 0) {
        std::printf("tone formula term by term: %.2f ms, %.1f times the render\n", ms(direct),
                    render / direct);
    }
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, printSummary);
}
