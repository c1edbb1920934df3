// A full disk: every step that could not write its JPEG or BMP file
// completely fails with its message and status 1 and leaves no such file
// behind; the files written completely stay, and every JPEG left decodes
// completely.  The working directory is a small tmpfs of varying size where
// the tests may mount one (as root); otherwise each file is limited in size
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write fails instead).
#include <setjmp.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "support/tool_runner.h"
#include "writer/container_writer.h"

namespace {

constexpr int kSide = 128;  // the picture: kSide x kSide pixels of noise
constexpr long kBmpSize = 54 + 3L * kSide * kSide;

// The picture the stand-in converter writes: noise, so that the JPEG file is
// nearly as large as the bitmap.
std::string NoisePnm()
{
    std::string pnm = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    uint32_t state = 12345;
    for (int i = 0; i < 3 * kSide * kSide; ++i) {
        state = state * 1103515245u + 12345u;
        pnm += static_cast<char>(state >> 24);
    }
    return pnm;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// True when the JPEG file decodes to its last row without an error or a
// warning (such as data cut short).
bool DecodesCompletely(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) {
        longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
    };
    failure.manager.output_message = [](j_common_ptr) {};
    bool complete = false;
    if (setjmp(failure.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * info.output_components);
        JSAMPROW rows[1] = {row.data()};
        while (info.output_scanline < info.output_height) {
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        complete = failure.manager.num_warnings == 0;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return complete;
}

long FileSize(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A tmpfs of `bytes` mounted on a directory for the object's lifetime.
class SmallDisk {
public:
    SmallDisk(const std::string& path, long bytes) : path_(path)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) {
            umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

struct Outcome {
    ToolResult run;
    bool bmpFailed = false;
    bool jpegFailed = false;
    bool jpegWritten = false;
};

// One run in `work` (the container and the picture lie outside it), then
// the checks that hold whatever the space was.
Outcome RunAndCheck(const TempDir& base, const std::string& work, const ChildLimits& limits = {})
{
    Outcome outcome;
    WriteFileText(work + "/png2pnm.exe", "#!/bin/sh\ncat '" + base.File("picture.pnm") + "' > \"$2\"\n");
    MakeExecutable(work + "/png2pnm.exe");
    outcome.run = RunExtractor(work, {base.File("c.bin")}, limits);
    const ToolResult& run = outcome.run;
    EXPECT_EQ(run.status, 1) << run.err;
    outcome.bmpFailed = run.out.find("Cannot write bitmap file 0000001f.bmp!") != std::string::npos;
    outcome.jpegFailed = run.err.find("JPEG encoding of 0000001f.bmp failed: ") != std::string::npos &&
                         !outcome.bmpFailed;
    // A bitmap left is complete; a JPEG left decodes completely.
    const long bmpSize = FileSize(work + "/0000001f.bmp");
    EXPECT_TRUE(bmpSize == -1 || bmpSize == kBmpSize) << bmpSize;
    if (FileExists(work + "/0000001f.jpg")) {
        outcome.jpegWritten = true;
        EXPECT_TRUE(DecodesCompletely(work + "/0000001f.jpg")) << run.err;
        EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
    }
    return outcome;
}

}  // namespace

TEST(DiskFull, NoFileLeftCutShortUnderItsName)
{
    TempDir base;
    WriteFileText(base.File("picture.pnm"), NoisePnm());
    Bytes container = ContainerHeader();
    AppendRecord(&container, 2, DirectoryData({{"pic.png", 0x1f}}));
    AppendRecord(&container, 0x1f, Bytes{0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(WriteBytesToFile(base.File("c.bin"), container));

    const std::string work = base.File("work");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    {
        SmallDisk probe(work, 4096);
        if (!probe.mounted()) {
            // No tmpfs here: a file size limit in the child instead, which
            // stops the bitmap.
            // The limit lies between the converter's picture (a few bytes
            // under the bitmap) and the bitmap.
            ChildLimits limits;
            limits.fileSizeBytes = kBmpSize - 20;
            Outcome outcome = RunAndCheck(base, work, limits);
            EXPECT_TRUE(outcome.bmpFailed) << outcome.run.out;
            EXPECT_FALSE(FileExists(work + "/0000001f.bmp"));
            EXPECT_FALSE(FileExists(work + "/0000001f.jpg"));
            return;
        }
    }
    // From too small for the converter's picture to room for everything, in
    // steps of one page: the disk fills in the bitmap, then in the JPEG file.
    bool bmpFailed = false;
    bool jpegFailed = false;
    bool jpegWritten = false;
    for (long pages = 4; pages <= 40; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        SmallDisk disk(work, pages * 4096);
        ASSERT_TRUE(disk.mounted());
        Outcome outcome = RunAndCheck(base, work);
        bmpFailed = bmpFailed || outcome.bmpFailed;
        jpegFailed = jpegFailed || outcome.jpegFailed;
        jpegWritten = jpegWritten || outcome.jpegWritten;
    }
    EXPECT_TRUE(bmpFailed);
    EXPECT_TRUE(jpegFailed);
    EXPECT_TRUE(jpegWritten);
}
