// export_floor CONTAINER: the work that the libraries must do for
// morvane-export's default output of CONTAINER, and nothing else.  Each sheet
// is decoded once, every frame is cut from it and compressed with the
// export's own PNG encoder, and every animation is encoded with the export's
// own WebP settings, on every processor; nothing is written.  An animation
// is encoded as soon as its last frame is cut, so that the processors never
// wait for one another but at the very end.  bench_export.sh times the export
// against it: the export's own cost is the difference.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/png_encode.h"
#include "export/encode/webp_anim.h"
#include "export/export_context.h"
#include "export/input/container_input.h"
#include "export/input/sheets.h"
#include "frames/frame_plan.h"
#include "frames/option_tables.h"

namespace {

struct FloorAnimation {
    std::vector<size_t> frames;  // plan indexes, ascending frame number
    size_t framesLeft = 0;       // not cut yet
    uint32_t width = 0;          // the canvas: the largest frame's size
    uint32_t height = 0;
};

struct FloorTask {
    bool animation = false;  // otherwise a sheet
    uint32_t key = 0;        // the sheet's record ID or the animation's number
};

struct Floor {
    const ContainerInput* input = nullptr;
    std::vector<PlannedFrame> plan;
    std::map<uint32_t, std::vector<size_t>> sheetFrames;  // plan indexes by sheet
    std::map<uint32_t, FloorAnimation> animations;
    std::vector<std::vector<unsigned char>> pixels;  // each frame's RGBA, until its animation is encoded
    int fps = ExportSettings{}.fps;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<FloorTask> tasks;
    size_t unfinished = 0;  // tasks queued or running
    uint64_t outputBytes = 0;
    bool failed = false;
};

bool PlanFloor(const ContainerInput& input, Floor* floor)
{
    std::vector<Problem> problems;
    IndexTable index;
    floor->input = &input;
    floor->plan = ReadFramePlan(FindTables(input), ExportSettings{}.maxPixels, &index, &problems, &input);
    floor->pixels.resize(floor->plan.size());
    for (size_t i = 0; i < floor->plan.size(); ++i) {
        const PlannedFrame& frame = floor->plan[i];
        floor->sheetFrames[frame.sheetId].push_back(i);
        FloorAnimation& animation = floor->animations[frame.animation];
        animation.frames.push_back(i);
        animation.width = std::max(animation.width, static_cast<uint32_t>(frame.record.width));
        animation.height = std::max(animation.height, static_cast<uint32_t>(frame.record.height));
    }
    for (auto& [number, animation] : floor->animations) {
        std::sort(animation.frames.begin(), animation.frames.end(),
                  [floor](size_t a, size_t b) { return floor->plan[a].number < floor->plan[b].number; });
        animation.framesLeft = animation.frames.size();
    }
    for (const auto& [id, frames] : floor->sheetFrames) {
        floor->tasks.push_back(FloorTask{false, id});
    }
    floor->unfinished = floor->tasks.size();
    return problems.empty();
}

// Decodes the sheet, cuts its frames and compresses each; the animations
// whose last frame this was become tasks, ahead of the sheets.
void CutSheet(Floor* floor, uint32_t id)
{
    Sheet sheet;
    RecordData record;
    std::string error;
    const bool decoded = id != 0 && FindRecordData(*floor->input, id, &record) &&
                         DecodeSheet(record.data, record.size, &sheet, &error);
    const std::vector<size_t>& frames = floor->sheetFrames.at(id);
    uint64_t bytes = 0;
    bool failed = id != 0 && !decoded;
    for (const size_t i : frames) {
        const PlannedFrame& frame = floor->plan[i];
        if (id != 0 && !decoded) {
            continue;  // left out, as the export leaves it out
        }
        std::vector<unsigned char> rgba = CutFrameRgba(frame.record, id == 0 ? nullptr : &sheet);
        std::vector<unsigned char> png;
        failed |= !EncodePngFrame(rgba.data(), static_cast<uint32_t>(frame.record.width),
                                  static_cast<uint32_t>(frame.record.height), 4, &png);
        bytes += png.size();
        floor->pixels[i] = std::move(rgba);
    }
    std::lock_guard<std::mutex> lock(floor->mutex);
    floor->outputBytes += bytes;
    floor->failed |= failed;
    for (const size_t i : frames) {
        if (--floor->animations.at(floor->plan[i].animation).framesLeft == 0) {
            floor->tasks.push_front(FloorTask{true, floor->plan[i].animation});
            ++floor->unfinished;
        }
    }
}

void EncodeAnimation(Floor* floor, uint32_t number)
{
    const FloorAnimation& animation = floor->animations.at(number);
    WebpWriter writer;
    std::string error;
    bool encoded = StartWebpAnimation(animation.width, animation.height, floor->fps, &writer, &error);
    for (const size_t i : animation.frames) {
        const PlannedFrame& frame = floor->plan[i];
        if (encoded && !floor->pixels[i].empty()) {
            encoded = AddWebpFrame(&writer, floor->pixels[i].data(), static_cast<uint32_t>(frame.record.width),
                                   static_cast<uint32_t>(frame.record.height), &error);
        }
        std::vector<unsigned char>().swap(floor->pixels[i]);
    }
    std::vector<unsigned char> webp;
    encoded = encoded && FinishWebpAnimation(&writer, &webp, &error);
    std::lock_guard<std::mutex> lock(floor->mutex);
    floor->outputBytes += webp.size();
    floor->failed |= !encoded;
}

void Work(Floor* floor)
{
    std::unique_lock<std::mutex> lock(floor->mutex);
    while (true) {
        floor->changed.wait(lock, [floor] { return !floor->tasks.empty() || floor->unfinished == 0; });
        if (floor->tasks.empty()) {
            return;
        }
        const FloorTask task = floor->tasks.front();
        floor->tasks.pop_front();
        lock.unlock();
        if (task.animation) {
            EncodeAnimation(floor, task.key);
        } else {
            CutSheet(floor, task.key);
        }
        lock.lock();
        --floor->unfinished;
        floor->changed.notify_all();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: export_floor CONTAINER\n");
        return 1;
    }
    ContainerInput input;
    std::string error;
    if (!OpenContainerInput(argv[1], &input, &error)) {
        std::fprintf(stderr, "export_floor: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    Floor floor;
    const bool planned = PlanFloor(input, &floor);
    // As many threads as the export runs by default, a worker per processor
    // beside the main thread, so that on a busy machine both get the same
    // share of the processors.
    const unsigned present = std::thread::hardware_concurrency();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1U, present); ++i) {
        threads.emplace_back(Work, &floor);
    }
    Work(&floor);
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("%zu frames, %zu animations, %llu bytes encoded\n", floor.plan.size(), floor.animations.size(),
                static_cast<unsigned long long>(floor.outputBytes));
    return planned && !floor.failed ? 0 : 2;
}
