#include "plugin/DescriberPool.h"
#include "plugin/SoundAnalyser.h"
#include "tests/plugin/AnalyserPatches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorvane
{
namespace
{
using testing::PatchValues;
using Pointers = std::vector<const std::vector<float>*>;

Pointers pointersTo (const std::vector<PatchValues>& patches)
{
    Pointers pointers;
    for (const auto& patch : patches)
        pointers.push_back (&patch);
    return pointers;
}

// A cheap stand-in render whose descriptor names its patch: channel 0 holds the patch's first value.
guess::Descriptor nameThePatch (SoundAnalyser&, const std::vector<float>& patch)
{
    return guess::Descriptor { std::vector<float> (guess::Descriptor::channelCount, patch.at (0)) };
}

std::vector<PatchValues> numberedPatches (int count)
{
    std::vector<PatchValues> patches;
    for (int i = 0; i < count; ++i)
        patches.push_back (PatchValues (3, static_cast<float> (i)));
    return patches;
}

// Notes the threads its renders run on; renders that take longer for earlier patches when asked to,
// so that they finish out of order.
struct ThreadRecorder
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    bool earlyPatchesSlow = false;

    DescriberPool::RenderFunction render()
    {
        return [this] (SoundAnalyser& analyser, const std::vector<float>& patch) {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                threads.insert (std::this_thread::get_id());
            }
            if (earlyPatchesSlow)
                std::this_thread::sleep_for (std::chrono::microseconds (static_cast<int> (2000 - 50 * patch.at (0))));
            return nameThePatch (analyser, patch);
        };
    }
};

TEST (DescriberPool, WorkerCountLeavesACoreForTheAudioAndMessageThreads)
{
    const std::vector<std::pair<unsigned, int>> cases { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 2 },
                                                        { 4, 3 }, { 8, 3 }, { 64, 3 } };
    for (const auto& [hardwareThreads, workers] : cases)
        EXPECT_EQ (DescriberPool::workerCountFor (hardwareThreads), workers) << hardwareThreads;
    EXPECT_EQ (DescriberPool (0).getWorkerCount(), 1);
    EXPECT_EQ (DescriberPool (3).getWorkerCount(), 3);
}

TEST (DescriberPool, EmptyListStartsNothingAndOnePatchStaysOnTheCallingThread)
{
    ThreadRecorder recorder;
    DescriberPool pool (3, recorder.render());

    EXPECT_TRUE (pool.describe ({}).empty());
    EXPECT_TRUE (recorder.threads.empty());

    const PatchValues patch (3, 7.0f);
    const auto one = pool.describe ({ &patch });
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].values.at (0), 7.0f);
    EXPECT_EQ (recorder.threads, (std::set<std::thread::id> { std::this_thread::get_id() }));
}

TEST (DescriberPool, BatchesRunOnTheWorkersInInputOrderWhateverOrderTheyFinish)
{
    ThreadRecorder recorder;
    recorder.earlyPatchesSlow = true;
    DescriberPool pool (3, recorder.render());

    for (int count : { 2, 3, 32 })
    {
        const auto patches = numberedPatches (count);
        const auto descriptors = pool.describe (pointersTo (patches));
        ASSERT_EQ (descriptors.size(), (std::size_t) count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (descriptors[(std::size_t) i].values.at (0), static_cast<float> (i)) << count << " patches, slot " << i;
    }
    EXPECT_EQ (recorder.threads.count (std::this_thread::get_id()), 0u);
    EXPECT_GT (recorder.threads.size(), 1u);
}

TEST (DescriberPool, MeasuresAreTheAnalysersOwnInInputOrder)
{
    auto patches = testing::patchSweep (5);
    patches.push_back (testing::withValues (testing::defaultPatch(), { { "env1_attack", 1.0f }, { "env1_sustain", 1.0f } }));
    DescriberPool pool (3);
    const auto measured = pool.measure (pointersTo (patches));
    ASSERT_EQ (measured.size(), patches.size());

    SoundAnalyser analyser;
    for (std::size_t i = 0; i < patches.size(); ++i)
    {
        const auto direct = analyser.analyse (patches[i], SoundAnalyser::PreviewNote::skip);
        EXPECT_EQ (measured[i].loudness, direct.loudness) << "patch " << i;
        EXPECT_EQ (measured[i].features, direct.features) << "patch " << i;
        EXPECT_EQ (measured[i].previewRms, direct.previewRms) << "patch " << i;
        EXPECT_EQ (measured[i].previewPeak, direct.previewPeak) << "patch " << i;
        EXPECT_EQ (measured[i].previewLevelKnown, direct.previewLevelKnown) << "patch " << i;
    }
    EXPECT_FALSE (measured.back().previewLevelKnown) << "the slow pad's preview note is left for its preview";
}

// One measurement handed to a worker: the analyser's whole one, the preview note of a slow pad
// included, given back on the worker; a render that fails gives back an analysis at its defaults.
TEST (DescriberPool, AMeasurementLaterIsTheAnalysersWholeOneGivenBackOnAWorker)
{
    const auto pad = testing::withValues (testing::defaultPatch(), { { "env1_attack", 1.0f }, { "env1_sustain", 1.0f } });
    DescriberPool pool (2);
    const auto later = [&pool] (std::vector<float> patch) {
        std::promise<std::pair<SoundAnalysis, std::thread::id>> handed;
        pool.measureLater (std::move (patch), [&handed] (SoundAnalysis analysis) {
            handed.set_value ({ std::move (analysis), std::this_thread::get_id() });
        });
        return handed.get_future().get();
    };

    const auto [measured, thread] = later (pad);
    EXPECT_NE (thread, std::this_thread::get_id());
    SoundAnalyser analyser;
    const auto direct = analyser.analyse (pad);
    ASSERT_TRUE (direct.previewLevelKnown);
    EXPECT_TRUE (measured.previewLevelKnown);
    EXPECT_EQ (measured.previewRms, direct.previewRms);
    EXPECT_EQ (measured.previewPeak, direct.previewPeak);
    EXPECT_EQ (measured.features, direct.features);

    const auto failed = later (std::vector<float> (3, 0.5f)).first;
    EXPECT_FALSE (failed.previewLevelKnown);
    EXPECT_EQ (failed.previewRms, 0.0f);
}

TEST (DescriberPool, BatchOf32IsBitIdenticalToDirectRendersOnOneThread)
{
    const auto patches = testing::patchSweep (32);
    std::vector<guess::Descriptor> direct;
    {
        SoundAnalyser analyser;
        for (const auto& patch : patches)
        {
            analyser.render (patch);
            direct.push_back (analyser.descriptor());
        }
    }

    DescriberPool pool (3);
    const auto batch = pool.describe (pointersTo (patches));
    ASSERT_EQ (batch.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i)
    {
        ASSERT_TRUE (batch[i].isComplete()) << i;
        EXPECT_EQ (batch[i], direct[i]) << "patch " << i;
    }
    // The sweep really gives 32 different sounds, so a mix-up of slots would show.
    std::set<std::vector<float>> distinct;
    for (const auto& descriptor : direct)
        distinct.insert (descriptor.values);
    EXPECT_EQ (distinct.size(), direct.size());
}

TEST (DescriberPool, ThrowingRendersLeaveTheirPatchesUndescribedAndTheRestGoesOn)
{
    DescriberPool pool (3, [] (SoundAnalyser& analyser, const std::vector<float>& patch) {
        if (static_cast<int> (patch.at (0)) % 3 == 1)
            throw std::bad_alloc();
        if (static_cast<int> (patch.at (0)) % 3 == 2)
            throw std::runtime_error ("render failed");
        return nameThePatch (analyser, patch);
    });

    const auto patches = numberedPatches (12);
    const auto descriptors = pool.describe (pointersTo (patches));
    ASSERT_EQ (descriptors.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (descriptors[(std::size_t) i].isComplete(), i % 3 == 0) << i;

    const auto single = pool.describe ({ &patches[1] });
    ASSERT_EQ (single.size(), 1u);
    EXPECT_FALSE (single[0].isComplete());
}

TEST (DescriberPool, PatchesOfTheWrongSizeComeBackUndescribed)
{
    DescriberPool pool (2);
    const auto good = testing::defaultPatch();
    const PatchValues tooShort (5, 0.0f);
    const auto descriptors = pool.describe ({ &tooShort, &good, nullptr });
    ASSERT_EQ (descriptors.size(), 3u);
    EXPECT_FALSE (descriptors[0].isComplete());
    EXPECT_TRUE (descriptors[1].isComplete());
    EXPECT_FALSE (descriptors[2].isComplete());
}

// Holds every render until opened or until the pool tells its job to stop, so a test can act while a
// batch is in the middle.
struct Gate
{
    std::atomic<bool> open { false };
    std::atomic<int> entered { 0 };

    DescriberPool::RenderFunction render()
    {
        return [this] (SoundAnalyser& analyser, const std::vector<float>& patch) {
            ++entered;
            while (! open && ! WorkerThreads::stopRequested())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return nameThePatch (analyser, patch);
        };
    }

    void waitForRenders (int count) const
    {
        while (entered < count)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

// The caller's thread is cancelled while it waits, as a thread shutdown with a time limit does: its
// patches and its stack are gone while the workers still finish their renders (AddressSanitizer
// reports any access to what the caller owned).
struct CancelledCaller
{
    DescriberPool& pool;
    std::atomic<bool> returned { false };

    static void* run (void* self)
    {
        auto& caller = *static_cast<CancelledCaller*> (self);
        const auto patches = numberedPatches (16);
        const auto descriptors = caller.pool.describe (pointersTo (patches));
        caller.returned = true;
        return nullptr;
    }
};

TEST (DescriberPool, ACallerThatGoesAwayMidBatchLeavesTheWorkersNothingToCorrupt)
{
    Gate gate;
    DescriberPool pool (3, gate.render());
    CancelledCaller caller { pool };
    pthread_t thread;
    ASSERT_EQ (pthread_create (&thread, nullptr, &CancelledCaller::run, &caller), 0);
    gate.waitForRenders (3);
    pthread_cancel (thread);
    pthread_join (thread, nullptr);
    EXPECT_FALSE (caller.returned);
    gate.open = true;

    // The pool still works: the abandoned batch finishes on its own and a new one gets every slot.
    const auto patches = numberedPatches (8);
    const auto descriptors = pool.describe (pointersTo (patches));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (descriptors[(std::size_t) i].values.at (0), static_cast<float> (i));
}

TEST (DescriberPool, DestroyingThePoolWakesAWaitingCallerWithWhatWasDone)
{
    Gate gate;
    auto pool = std::make_unique<DescriberPool> (2, gate.render());
    std::vector<guess::Descriptor> descriptors;
    std::thread caller ([&] {
        const auto patches = numberedPatches (10);
        descriptors = pool->describe (pointersTo (patches));
    });
    gate.waitForRenders (2);

    pool.reset(); // tells the two running jobs to stop after their current render, and waits for them
    caller.join();

    ASSERT_EQ (descriptors.size(), 10u);
    int described = 0;
    for (const auto& descriptor : descriptors)
        described += descriptor.isComplete() ? 1 : 0;
    EXPECT_EQ (described, 2); // the two renders under way finished; no other was started
}

} // namespace
} // namespace quorvane
