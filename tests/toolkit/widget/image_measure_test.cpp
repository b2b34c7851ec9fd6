/*
 * Checks the width and height measure_image gives an image of known pixel size. A px size scales
 * with the canvas's orientation, a negative size gives nothing, no size fills the available width
 * at the image's aspect, and an explicit size is held by its limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/software.h"
#include "widget/image.h"

namespace fenra {
namespace {

TEST(ImageMeasure, SizeFollowsOrientationAndAspect) {
  Element::Image img;
  img.pixel_width = 200;
  img.pixel_height = 100;
  img.size = Length::px(50);
  SoftwareCanvas portrait(400, 800), landscape(800, 400);
  EXPECT_EQ(measure_image(img, portrait, 300), std::make_pair(50.0f, 25.0f));
  // The same 50 px on a landscape canvas comes out doubled: 100 wide and, at the 2:1 aspect, 50
  // high.
  EXPECT_EQ(measure_image(img, landscape, 300), std::make_pair(100.0f, 50.0f));
  img.size = Length::px(-5);
  EXPECT_EQ(measure_image(img, portrait, 300), std::make_pair(0.0f, 0.0f));
}

TEST(ImageMeasure, ExplicitSizeAndAvailableWidth) {
  Element::Image img;
  img.pixel_width = 200;
  img.pixel_height = 100;
  SoftwareCanvas canvas(400, 800);
  EXPECT_EQ(measure_image(img, canvas, 300), std::make_pair(300.0f, 150.0f));
  img.explicit_size = std::make_pair(Length::px(40).with_max(30), Length::percent_width(10));
  EXPECT_EQ(measure_image(img, canvas, 300), std::make_pair(30.0f, 40.0f));
}

TEST(ImageMeasure, ZeroWidthImageTakesNoHeight) {
  Element::Image img;
  img.pixel_width = 0;
  img.pixel_height = 100;
  SoftwareCanvas canvas(400, 800);
  const auto [w, h] = measure_image(img, canvas, 300);
  EXPECT_EQ(w, 300.0f);
  EXPECT_EQ(h, 0.0f);
  img.pixel_height = 0;
  EXPECT_EQ(measure_image(img, canvas, 300).second, 0.0f);
}

}  // namespace
}  // namespace fenra
