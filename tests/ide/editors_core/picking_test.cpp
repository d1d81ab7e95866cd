// What a click on the image grid picks, headless: grid cells with pan and
// zoom, the automatic region, the background guess and the eyedropper.
#include <gtest/gtest.h>

#include <QImage>

#include "ide/editors/core/sprite_picking.h"

namespace picking_test {

constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr uint32_t kMagentaT = 0xFF00FF;  // the same as a TColor

QImage Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

TEST(SpritePicking, GridCellUnderAReleaseWithPanAndZoom) {
  struct Case {
    QPoint view;
    int imageWidth;
    SpriteGrid grid;
    double zoom;
    std::optional<QRect> cell;
  };
  const Case cases[] = {
      {{20, 5}, 64, {}, 1.0, QRect(16, 0, 16, 16)},
      {{20, 5}, 24, {}, 1.0, std::nullopt},  // the cell would end at 32
      {{3, 5}, 64, {16, 16, 4, 0}, 1.0, std::nullopt},  // left of the pan: cell at -12
      {{20, 5}, 64, {16, 16, 4, 0}, 1.0, QRect(20, 0, 16, 16)},
      {{40, 10}, 64, {}, 2.0, QRect(16, 0, 16, 16)},
      {{31, 31}, 64, {}, 2.0, QRect(0, 0, 16, 16)},
      {{32, 0}, 64, {}, 2.0, QRect(16, 0, 16, 16)},
      {{10, 10}, 64, {8, 4, 0, 2}, 0.5, QRect(16, 18, 8, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view.x() << "," << c.view.y() << " zoom " << c.zoom);
    EXPECT_EQ(GridCellSelection(c.view, QSize(c.imageWidth, 32), c.grid, c.zoom), c.cell);
  }
}

TEST(SpritePicking, GridLinesFollowThePan) {
  EXPECT_EQ(GridLinePositions(4, 16, 40), (std::vector<int>{4, 20, 36}));
  EXPECT_EQ(GridLinePositions(0, 16, 32), (std::vector<int>{0, 16, 32}));
  EXPECT_EQ(GridLinePositions(40, 16, 40), (std::vector<int>{8, 24, 40}));
  EXPECT_TRUE(GridLinePositions(0, 0, 40).empty());
}

TEST(SpritePicking, AutoRegionIsTheEightConnectedShapesBox) {
  QImage image = Filled(20, 10, kMagenta);
  // Two squares touching at a corner, and a separate dot.
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) image.setPixel(x, y, 0xFF00FF00);
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 7; ++x) image.setPixel(x, y, 0xFF0000FF);
  image.setPixel(15, 8, 0xFF112233);
  // Transparent pixels of another colour belong to shapes too.
  image.setPixel(12, 2, 0x00000000);
  EXPECT_EQ(AutoRegionAt(image, {2, 2}, kMagentaT), QRect(QPoint(1, 1), QPoint(7, 6)));
  EXPECT_EQ(AutoRegionAt(image, {15, 8}, kMagentaT), QRect(15, 8, 1, 1));
  EXPECT_EQ(AutoRegionAt(image, {12, 2}, kMagentaT), QRect(12, 2, 1, 1));
  // On the background or outside the image: nothing.
  EXPECT_EQ(AutoRegionAt(image, {10, 0}, kMagentaT), std::nullopt);
  EXPECT_EQ(AutoRegionAt(image, {20, 0}, kMagentaT), std::nullopt);
  EXPECT_EQ(AutoRegionAt(image, {-1, 0}, kMagentaT), std::nullopt);
  // A transparent pixel of the background's colour is background too.
  image.setPixel(9, 9, 0x00FF00FF);
  EXPECT_EQ(AutoRegionAt(image, {9, 9}, kMagentaT), std::nullopt);
}

TEST(SpritePicking, AutoRegionMatchesAPlainFloodFillOnRandomImages) {
  std::srand(7);
  for (int round = 0; round < 100; ++round) {
    const int width = 1 + std::rand() % 24, height = 1 + std::rand() % 24;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, std::rand() % 3 == 0 ? 0xFF000000 : 0xFFFFFFFF);
    const QPoint start(std::rand() % width, std::rand() % height);
    // Reference: breadth-first over every 8-neighbour, testing on visit.
    std::vector<char> seen(width * height, 0);
    std::vector<QPoint> queue;
    if (image.pixel(start) != 0xFF000000) {
      queue.push_back(start);
      seen[start.y() * width + start.x()] = 1;
    }
    QRect box;
    for (size_t i = 0; i < queue.size(); ++i) {
      const QPoint p = queue[i];
      box = box.isNull() ? QRect(p, p) : box.united(QRect(p, p));
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QPoint n(p.x() + dx, p.y() + dy);
          if (!image.rect().contains(n) || seen[n.y() * width + n.x()] || image.pixel(n) == 0xFF000000) continue;
          seen[n.y() * width + n.x()] = 1;
          queue.push_back(n);
        }
    }
    const std::optional<QRect> found = AutoRegionAt(image, start, 0);
    SCOPED_TRACE(round);
    if (queue.empty()) {
      EXPECT_EQ(found, std::nullopt);
    } else {
      EXPECT_EQ(found, box);
    }
  }
}

TEST(SpritePicking, BackgroundGuessIsTheMostFrequentColourAlphaIgnored) {
  QImage image = Filled(10, 10, 0xFF00FF00);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) image.setPixel(x, y, x % 2 ? kMagenta : 0x80FF00FF);
  EXPECT_EQ(DetectBackgroundColor(image), kMagentaT);
  EXPECT_EQ(DetectBackgroundColor(QImage()), kNoColor);
  // The large-image path counts the same way.
  QImage large = Filled(2048, 1024, 0xFF000000);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 2048; x += 3) large.setPixel(x, y, 0xFF102030);
  for (int y = 0; y < 1024; ++y) large.setPixel(1, y, 0xFF000001);
  EXPECT_EQ(DetectBackgroundColor(large), 0u);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 2048; x += 3) large.setPixel(x + 1, y, 0x00102030);
  EXPECT_EQ(DetectBackgroundColor(large), 0x302010u);
}

TEST(SpritePicking, EyedropperAndPixelsTakeThePixelByTruncation) {
  QImage image = Filled(4, 2, 0xFF000000);
  image.setPixel(0, 0, 0xFF102030);
  image.setPixel(1, 0, 0xFFA0B0C0);
  image.setPixel(3, 1, 0xFF0000FF);
  // Zoom 8: the right half of pixel 0 is still pixel 0.
  EXPECT_EQ(PickColorAt(image, {7, 3}, 8.0), 0x302010u);
  EXPECT_EQ(PickColorAt(image, {8, 3}, 8.0), 0xC0B0A0u);
  // The last column's right edge is the last pixel, past it nothing.
  EXPECT_EQ(PickColorAt(image, {31, 15}, 8.0), 0xFF0000u);
  EXPECT_EQ(PickColorAt(image, {32, 15}, 8.0), 0u);
  EXPECT_EQ(ImagePixelAt({31, 15}, image.size(), 8.0), QPoint(3, 1));
  EXPECT_EQ(ImagePixelAt({32, 15}, image.size(), 8.0), std::nullopt);
  EXPECT_EQ(PickColorAt(QImage(), {0, 0}, 1.0), 0u);
}

TEST(SpritePicking, ExtractClipsToTheImage) {
  QImage image = Filled(10, 10, kMagenta);
  EXPECT_EQ(ExtractImageRect(image, QRect(8, 8, 4, 4)).size(), QSize(2, 2));
  EXPECT_TRUE(ExtractImageRect(image, QRect(10, 0, 4, 4)).isNull());
}

}  // namespace picking_test
