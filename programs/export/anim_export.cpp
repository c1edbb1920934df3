/*
 * Encodes animations on worker threads and writes their files on the calling thread, in two phases
 * that share AnimationsUnderWay. While frames are still being exported, StartHeldAnimation queues
 * jobs and WriteEncodedAnimations turns finished ones into files. ExportAnimations comes last: it
 * takes what is left, has the other animations read back from disk, and reports the outcomes in
 * order.
 */
#include "export/anim_export.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/job_window.h"

void StartHeldAnimation(ExportContext* context, AnimationsUnderWay* underWay, uint32_t number,
                        std::vector<HeldFrame> frames)
{
    const ExportSettings& settings = context->settings;
    // The job owns the frames but only borrows the settings, so the context must outlive it. The
    // lambda is mutable because encoding may move pixels out of the frames.
    underWay->jobs.emplace(number, RunOnWorker(context->pool, [frames = std::move(frames), number, &settings]() mutable {
                               return EncodeHeldAnimation(number, frames, settings);
                           }));
    underWay->started.push_back(number);
}

void WriteEncodedAnimations(ExportContext* context, AnimationsUnderWay* underWay, size_t keepAtMost)
{
    const auto write = [context, underWay](uint32_t number) {
        auto job = underWay->jobs.find(number);
        underWay->written[number] = WriteAnimation(context, number, TakeJobResult(&job->second));
        underWay->jobs.erase(job);
    };
    for (auto it = underWay->started.begin(); it != underWay->started.end();) {
        // A wait of zero seconds only polls. With 4, 7 and 9 started, only 7 ready and keepAtMost
        // 1, this pass writes 7, and the loop below then takes 4 and leaves 9.
        if (underWay->jobs.at(*it).result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        write(*it);
        it = underWay->started.erase(it);
    }
    while (underWay->started.size() > keepAtMost) {
        write(underWay->started.front());
        underWay->started.pop_front();
    }
}

void ExportAnimations(ExportContext* context, AnimationsUnderWay* underWay)
{
    std::vector<ManifestAnimation*> order;
    std::vector<ManifestAnimation*> readBack;
    for (auto& [number, animation] : context->animations) {
        // The order and the canvas size must be settled before a read-back job starts, because the
        // job reads this same manifest entry.
        std::sort(animation.frames.begin(), animation.frames.end(),
                  [](const ManifestFrame& a, const ManifestFrame& b) { return a.number < b.number; });
        for (const ManifestFrame& frame : animation.frames) {
            animation.width = std::max(animation.width, frame.width);
            animation.height = std::max(animation.height, frame.height);
        }
        order.push_back(&animation);
        if (underWay->jobs.count(number) == 0 && underWay->written.count(number) == 0) {
            readBack.push_back(&animation);
        }
    }
    const ExportSettings& settings = context->settings;
    if (!AnimationFilesWanted(settings)) {
        return;
    }
    JobWindow<AnimationResult> readBackJobs(context->pool);
    size_t next = 0;
    const OutputDir& dir = context->dir;
    for (ManifestAnimation* animation : order) {
        for (; next < readBack.size() && HasRoom(readBackJobs); ++next) {
            const ManifestAnimation* later = readBack[next];
            SubmitJob(&readBackJobs,
                      [&dir, later, &settings] { return EncodeWrittenAnimation(dir, *later, settings); });
        }
        const uint32_t number = animation->number;
        AnimationWritten written;
        if (auto found = underWay->written.find(number); found != underWay->written.end()) {
            written = found->second;
        } else if (auto job = underWay->jobs.find(number); job != underWay->jobs.end()) {
            written = WriteAnimation(context, number, TakeJobResult(&job->second));
        } else {
            // readBack follows the sequence of order, so the oldest job is this animation's. With
            // animations 1 to 4 and only 2 held, the jobs are 1, 3 and 4, and 2 takes none of
            // them.
            written = WriteAnimation(context, number, TakeOldestJob(&readBackJobs));
        }
        ReportAnimation(context, animation, written);
    }
}
