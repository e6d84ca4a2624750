/*
 * Checks that the library links and that a default-constructed Homography inverts.
 */
#include "ImagingRekt.h"

#include <gtest/gtest.h>

TEST(Imaging, Builds) {
    tarvis::Homography h;
    EXPECT_TRUE(h.Inverse().has_value());
}
