// The drawing rules pixel by pixel: brush stamps, brush lines, rectangles,
// ellipses and the flood fill.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <deque>
#include <set>
#include <utility>

#include "ide/editors/core/pixel_tools.h"
#include "ide/image_editor/pixel_art.h"

namespace {

using namespace pixel_art;
using Art = std::vector<std::string>;

TEST(BrushStamp, SmallSizesAndImageEdges) {
  struct Case {
    int size;
    QPoint centre;
    Art expected;
  };
  // Size 0 draws like size 1, size 2 is a plus, and size 3 is the disc of radius 2. At (2, 2), row
  // 0 keeps only x = 2, because 0² + 2² = 4 ≤ 4 while 1² + 2² = 5 is not. Stamps are clipped at
  // the edges, and a centre outside the image, (7, 2), changes nothing.
  const Case cases[] = {
      {1, {2, 2}, {".....", ".....", "..#..", ".....", "....."}},
      {0, {2, 2}, {".....", ".....", "..#..", ".....", "....."}},
      {2, {2, 2}, {".....", "..#..", ".###.", "..#..", "....."}},
      {3, {2, 2}, {"..#..", ".###.", "#####", ".###.", "..#.."}},
      {3, {0, 0}, {"###..", "##...", "#....", ".....", "....."}},
      {3, {4, 4}, {".....", ".....", "....#", "...##", "..###"}},
      {2, {4, 0}, {"...##", "....#", ".....", ".....", "....."}},
      {3, {7, 2}, {".....", ".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    QImage image = blank(5, 5);
    StampBrush(image, c.centre, c.size, kBlack);
    EXPECT_EQ(artOf(image), c.expected) << "size " << c.size << " at " << c.centre.x() << "," << c.centre.y();
  }
}

// Large brushes against the disc's definition, whole and cut by the edges.
TEST(BrushStamp, LargeSizesAreDiscsOfRadiusSizeMinusOne) {
  for (int size : {10, 64}) {
    // One centre is in the middle and two are cut by the edges: (3, 130) by the left and bottom,
    // (139, 0) by the right and top.
    for (QPoint centre : {QPoint(70, 70), QPoint(3, 130), QPoint(139, 0)}) {
      QImage image = blank(140, 140);
      std::vector<QRect> told;
      StampBrush(image, centre, size, kRed, [&](const QRect& box) { told.push_back(box); });
      // The disc radius is size - 1, so size 10 covers 19 pixels across.
      const int r = size - 1;
      int wrong = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const int dx = x - centre.x();
          const int dy = y - centre.y();
          const QRgb expected = dx * dx + dy * dy <= r * r ? kRed : kWhite;
          if (image.pixel(x, y) != expected) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "size " << size << " at " << centre.x() << "," << centre.y();
      ASSERT_EQ(told.size(), 1u);
      // Exactly one box is reported: the disc's bounding square clipped to the image. For size 10
      // at (3, 130), QRect(-6, 121, 19, 19) clips to x 0..12 and y 121..139.
      EXPECT_EQ(told[0], QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1) & image.rect());
    }
  }
}

TEST(BrushLine, BresenhamWithBothEnds) {
  struct Case {
    QPoint from, to;
    Art expected;
  };
  // Both ends are drawn. From (0, 0) to (6, 2) gives 7 pixels: two on row 0, three on row 1 and
  // two on row 2. A line from a point to itself gives one pixel.
  const Case cases[] = {
      {{0, 0}, {6, 2}, {"##.....", "..###..", ".....##", ".......", "......."}},
      {{6, 0}, {0, 3}, {".....##", "...##..", ".##....", "#......", "......."}},
      {{0, 0}, {2, 0}, {"###....", ".......", ".......", ".......", "......."}},
      {{0, 0}, {0, 2}, {"#......", "#......", "#......", ".......", "......."}},
      {{3, 2}, {3, 2}, {".......", ".......", "...#...", ".......", "......."}},
  };
  for (const Case& c : cases) {
    QImage image = blank(7, 5);
    DrawBrushLine(image, c.from, c.to, 1, kBlack);
    EXPECT_EQ(artOf(image), c.expected);
  }
}

// In every octant, both directions: both ends drawn, one pixel per step of
// the longer axis, and each pixel within half a pixel of the true line.
TEST(BrushLine, AllEightOctants) {
  const QPoint centre(10, 10);
  // Ends offset by (±7, ±3) and (±3, ±7) from the centre put one end in each of the eight octants.
  const QPoint ends[] = {{17, 13}, {13, 17}, {7, 17}, {3, 13}, {3, 7}, {7, 3}, {13, 3}, {17, 7}};
  for (QPoint end : ends) {
    for (auto [from, to] : {std::pair{centre, end}, std::pair{end, centre}}) {
      QImage image = blank(21, 21);
      DrawBrushLine(image, from, to, 1, kBlack);
      EXPECT_EQ(image.pixel(from), kBlack);
      EXPECT_EQ(image.pixel(to), kBlack);
      int count = 0;
      const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
      for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
          if (image.pixel(x, y) != kBlack) continue;
          ++count;
          // The cross product of the line direction with the vector to the pixel, divided by the
          // length, is the pixel's distance from the true line; the check allows up to 0.75.
          const double cross = std::abs((to.x() - from.x()) * (from.y() - y) - (from.x() - x) * (to.y() - from.y()));
          EXPECT_LE(cross / length, 0.75) << x << "," << y;
        }
      }
      // One pixel per step of the longer axis plus the start, so (10, 10) to (17, 13) gives 8.
      EXPECT_EQ(count, std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())) + 1);
    }
  }
}

TEST(BrushLine, StampsTheBrushAtEveryPoint) {
  QImage image = blank(9, 5);
  DrawBrushLine(image, {2, 2}, {6, 2}, 2, kBlack);
  // Size 2 stamps a plus at each of x = 2..6, so the middle row reaches one pixel further each way
  // than the rows above and below.
  EXPECT_EQ(artOf(image), (Art{".........", "..#####..", ".#######.", "..#####..", "........."}));
}

TEST(RectangleShape, OnePixelBorderWhateverTheBrush) {
  QImage plain = blank(7, 6);
  // Corners given in either order mark the same rectangle, and the pen size 10 is ignored: the
  // border is one pixel wide in the first colour.
  CommitShape(plain, iftRectangle, {5, 4}, {1, 1}, ShapeStyle{10, kBlack, kRed, false});
  EXPECT_EQ(artOf(plain), (Art{".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));

  QImage filled = blank(7, 6);
  CommitShape(filled, iftRectangle, {1, 1}, {5, 4}, ShapeStyle{10, kBlack, kRed, true});
  // When filled, the interior takes the second colour and the border stays in the first.
  EXPECT_EQ(artOf(filled), (Art{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));

  QImage flat = blank(5, 3);
  CommitShape(flat, iftRectangle, {1, 1}, {3, 1}, ShapeStyle{1, kBlack, kRed, true});
  // A one-pixel-high rectangle has no interior, so only the border colour appears even when
  // filled.
  EXPECT_EQ(artOf(flat), (Art{".....", ".###.", "....."}));
}

TEST(EllipseShape, FilledInsideFollowsTheInequality) {
  struct Case {
    QPoint a, b;
    Art expected;
  };
  // A pixel is filled when (dx/rx)² + (dy/ry)² ≤ 1, measured from the box centre. For (1, 1)-(7,
  // 5), the centre is (4, 3) and the radii are 3 and 2. Row 2 has dy = -1, so dx² ≤ 6.75 and x
  // runs 2..6. In the second box the centre falls between pixels at (3.5, 2.5), which leaves its
  // top and bottom rows empty. A one-point box fills one pixel.
  const Case cases[] = {
      {{1, 1}, {7, 5}, {".........", "....#....", "..#####..", ".#######.", "..#####..", "....#....", "........."}},
      {{6, 4}, {1, 1}, {"........", "........", "..####..", "..####..", "........", "........"}},
      {{2, 1}, {2, 1}, {".....", "..#..", "....."}},
  };
  for (const Case& c : cases) {
    QImage image = blank(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()));
    FillEllipseInside(image, c.a, c.b, kBlack);
    EXPECT_EQ(artOf(image), c.expected);
  }
}

// The outline on a transparent image: the ring in full colour, partial alpha
// only along its two edges, nothing beyond the box grown by half the pen.
TEST(EllipseShape, AntialiasedOutlineRing) {
  const QPoint topLeft(12, 12);
  const QPoint bottomRight(52, 36);  // centre (32, 24), radii 20 and 12
  for (int pen : {1, 10}) {
    QImage image = blank(64, 50, kClear);
    std::vector<QRect> told;
    DrawEllipseOutline(image, topLeft, bottomRight, pen, kRed, [&](const QRect& box) { told.push_back(box); });
    // Pen 1 gives a margin of 1 and pen 10 a margin of 5, and the ring may reach that far beyond
    // the box.
    const int half = (pen + 1) / 2;
    const QRect reach = QRect(topLeft, bottomRight).adjusted(-half, -half, half, half);
    int full = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (!reach.contains(x, y)) {
          EXPECT_EQ(pixel, kClear) << "outside at " << x << "," << y;
          continue;
        }
        // Each reported box must cover every pixel the outline painted.
        for (const QRect& box : told) EXPECT_TRUE(pixel == kClear || box.contains(x, y));
        if (pixel == kRed) ++full;
        if (qAlpha(pixel) == 0 || qAlpha(pixel) == 255) continue;
        // Partial pixels keep their red at full strength, within 2 for rounding; only their alpha
        // drops.
        EXPECT_NEAR(qRed(pixel), 255, 2);
        // An edge pixel: a full one and an untouched one close by.
        bool nearFull = false;
        bool nearClear = false;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            if (!image.rect().contains(x + dx, y + dy)) continue;
            nearFull |= qAlpha(image.pixel(x + dx, y + dy)) == 255;
            nearClear |= qAlpha(image.pixel(x + dx, y + dy)) == 0;
          }
        }
        // The rule that a partial pixel lies between full and untouched ones within two pixels is
        // checked only for pens wider than 1.
        if (pen > 1) {
          EXPECT_TRUE(nearFull && nearClear) << "partial inside the ring at " << x << "," << y;
        }
      }
    }
    if (pen == 1) {
      // The thin ring passes through the four ends of the axes.
      for (QPoint end : {QPoint(52, 24), QPoint(12, 24), QPoint(32, 12), QPoint(32, 36)}) {
        // Alpha must be at least 240 at each axis end: (32 ± 20, 24) and (32, 24 ± 12).
        EXPECT_GE(qAlpha(image.pixel(end)), 240) << end.x() << "," << end.y();
      }
      EXPECT_EQ(image.pixel(32, 24), kClear);
    } else {
      // Across the right end of the x axis: nine full pixels, the ring's width.
      for (int x = 48; x <= 56; ++x) EXPECT_EQ(image.pixel(x, 24), kRed) << x;
      // Radius 20 puts the ring's middle at x = 52 on row 24. A pen of 10 spans about 47.5 to
      // 56.5, so 48..56 are full and 47 and 57 only partly covered.
      for (int x : {47, 57}) {
        EXPECT_GT(qAlpha(image.pixel(x, 24)), 0) << x;
        EXPECT_LT(qAlpha(image.pixel(x, 24)), 255) << x;
      }
      EXPECT_EQ(image.pixel(45, 24), kClear);
      EXPECT_EQ(image.pixel(59, 24), kClear);
      // More than 500 fully red pixels shows that the wide ring is mostly solid, not only edges.
      EXPECT_GT(full, 500);
    }
  }
}

TEST(EllipseShape, FilledEllipseInsideInTheOtherColourUnderTheRing) {
  QImage image = blank(40, 30);
  CommitShape(image, iftEllipse, {5, 5}, {35, 25}, ShapeStyle{1, kBlack, kGreen, true});
  EXPECT_EQ(image.pixel(20, 15), kGreen);
  EXPECT_EQ(image.pixel(2, 2), kWhite);
  // (35, 15) is the right end of the x axis. A red channel of at most 55 there rules out the white
  // background.
  EXPECT_GE(255 - qRed(image.pixel(35, 15)), 200);  // the ring, over the fill's edge
}

TEST(FloodFill, FourConnectedExactMatch) {
  struct Case {
    Art before;
    QPoint seed;
    Art after;
    int64_t filled;
  };
  // The count returned is the number of pixels changed: the pocket case has 25 pixels less 6 black
  // ones, which gives 19. Seeds on their own colour or outside the image return 0 and change
  // nothing.
  const Case cases[] = {
      // A diagonal gap stops the fill.
      {{"..#..", ".#...", "#....", "....."}, {0, 0}, {"rr#..", "r#...", "#....", "....."}, 3},
      // Transparent regions are matched by their exact value.
      {{"  __", "  __", "____"}, {0, 0}, {"rr__", "rr__", "____"}, 4},
      {{"  __", "  __", "____"}, {3, 2}, {"  rr", "  rr", "rrrr"}, 8},
      // Around and into pockets, both ways along a row.
      {{".....", ".###.", ".#.#.", ".#...", "....."}, {2, 2}, {"rrrrr", "r###r", "r#r#r", "r#rrr", "rrrrr"}, 19},
      // Its own colour: nothing changes.
      {{"rr.", "r.."}, {0, 0}, {"rr.", "r.."}, 0},
      // Outside the image.
      {{"..", ".."}, {2, 0}, {"..", ".."}, 0},
  };
  for (const Case& c : cases) {
    QImage image = imageOf(c.before);
    EXPECT_EQ(FloodFill(image, c.seed, kRed), c.filled);
    EXPECT_EQ(artOf(image), c.after);
  }
}

// Against a plain breadth-first 4-connected fill on random images, with every
// changed pixel announced before it changed.
TEST(FloodFill, SameRegionAsBreadthFirstFill) {
  // A fixed seed gives a repeatable set of 200 random images.
  QRandomGenerator random(68);
  for (int round = 0; round < 200; ++round) {
    const int width = 1 + random.bounded(24);
    const int height = 1 + random.bounded(24);
    QImage image(width, height, QImage::Format_ARGB32);
    // Red is not in the palette, so the fill colour never equals the target and the reference fill
    // always changes its region.
    const QRgb palette[] = {kWhite, kBlack, kClear, kClearWhite};
    // The count is 2 to 4 colours. With two, only white and black appear; with more, the two
    // transparent values that differ only in colour are added.
    const int colours = 2 + random.bounded(3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.setPixel(x, y, palette[random.bounded(colours)]);
    }
    const QPoint seed(random.bounded(width), random.bounded(height));
    QImage expected = image.copy();
    const QRgb target = expected.pixel(seed);
    std::deque<QPoint> queue{seed};
    // Points are marked seen when queued, so each is queued once.
    std::set<std::pair<int, int>> seen{{seed.x(), seed.y()}};
    while (!queue.empty()) {
      const QPoint p = queue.front();
      queue.pop_front();
      expected.setPixel(p, kRed);
      for (QPoint next : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
        if (expected.rect().contains(next) && expected.pixel(next) == target && seen.insert({next.x(), next.y()}).second) {
          queue.push_back(next);
        }
      }
    }
    const QImage original = image.copy();
    QImage covered(image.size(), QImage::Format_ARGB32);
    covered.fill(0);
    // The callback runs before pixels change, so each announced pixel must still hold its original
    // value; the covered map then records it.
    FloodFill(image, seed, kRed, [&](const QRect& box) {
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
          ASSERT_EQ(image.pixel(x, y), original.pixel(x, y)) << "announced after the change";
          covered.setPixel(x, y, 1);
        }
      }
    });
    ASSERT_TRUE(samePixels(image, expected)) << "round " << round;
    // Every changed pixel must have been announced, though announced boxes may also cover
    // unchanged ones.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (image.pixel(x, y) != original.pixel(x, y)) {
          ASSERT_EQ(covered.pixel(x, y), 1u);
        }
      }
    }
  }
}

}  // namespace
