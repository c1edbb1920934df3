/*
 * Runs a load that must fail on a small marked bitmap and hands back the captured standard output.
 */
#include "support/raster_checks.h"

#include <cstdio>

#include <gtest/gtest.h>

std::string RefusedLoadMessage(const std::string& path, bool (FBitmap::*load)(const char*))
{
    SCOPED_TRACE(path);
    FBitmap image(2, 1);
    // Four different values, so that swapped channels would show as well as a cleared pixel.
    image.pixels[1] = FPixel{99, 42, 7, 5};
    testing::internal::CaptureStdout();
    EXPECT_FALSE((image.*load)(path.c_str()));
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    if (image.pixels) {
        const FPixel& kept = image.pixels[1];
        EXPECT_TRUE(kept.blue == 99 && kept.green == 42 && kept.red == 7 && kept.alpha == 5);
    } else {
        ADD_FAILURE() << "the image lost its pixels";
    }
    return printed;
}
