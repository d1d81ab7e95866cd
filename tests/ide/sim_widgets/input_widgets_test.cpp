// The push button, the knob and the light sensor: their looks probed in
// offscreen grabs, and their mouse rules and setting rules as tables.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "ide/simulator/widgets/canvas.h"
#include "ide/simulator/widgets/colors.h"
#include "ide/simulator/widgets/photo_transistor.h"
#include "ide/simulator/widgets/potentiometer.h"
#include "ide/simulator/widgets/push_button.h"
#include "widget_probe.h"

namespace {

const QColor kRed(255, 0, 0);

// A point at a compass angle and radius from the knob's centre.
QPoint KnobPoint(const TPotentiometer& knob, double degrees, double radius = 30) {
  // The centre is the integer middle of the widget; an 80 x 110 knob, for example, gives (40, 55).
  return CompassPoint(knob.width() / 2, knob.height() / 2, radius, degrees);
}

TEST(PushButton, FaceInItsFourLooks) {
  // Default 60 x 32 button: the face's middle row is plain d when not pressed;
  // pressed (or toggled) the press glow covers the middle of the face.
  const QColor base(0xC0, 0xC0, 0xC0);
  // The pressed face is a quarter of the way from base darkened by 0.08 toward base lightened by
  // 0.4.
  const QColor pressedFace = MixColor(Darken(base, 0.08), Lighten(base, 0.4), 0.25);
  TPushButton button;
  EXPECT_EQ(button.size(), QSize(60, 32));
  EXPECT_TRUE(ColorNear(Grab(button), 30, 16, base)) << "normal";

  Enter(button, QPoint(30, 16));
  EXPECT_TRUE(ColorNear(Grab(button), 30, 16, Lighten(base, 0.12))) << "hover";

  Press(button, QPoint(30, 16));
  EXPECT_TRUE(button.LooksPressed());
  EXPECT_TRUE(ColorNear(Grab(button), 30, 17, pressedFace)) << "pressed";
  Release(button, QPoint(30, 16));
  Leave(button);
  EXPECT_TRUE(ColorNear(Grab(button), 30, 16, base)) << "released";

  button.SetButtonMode(TPushButton::bmToggle);
  button.SetToggled(true);
  EXPECT_TRUE(ColorNear(Grab(button), 30, 17, pressedFace)) << "toggled";

  button.SetToggled(false);
  button.setEnabled(false);
  // When disabled, the face is halfway to grey 180, so 192 and 180 give 186 per channel.
  EXPECT_TRUE(ColorNear(Grab(button), 30, 16, MixColor(base, QColor(180, 180, 180), 0.5))) << "disabled";
}

TEST(PushButton, ToggleModeClicksAndDrags) {
  struct Step {
    enum Kind { kPress, kMoveOut, kMoveIn, kRelease } kind;
  };
  struct Case {
    const char* name;
    std::vector<Step::Kind> steps;
    bool toggled;
    std::vector<QString> events;
  };
  // Moving to x 100 leaves the 60-pixel-wide button. Released outside, the press yields neither
  // toggle nor release. Coming back to (20,10) before releasing counts as a full click.
  const Case cases[] = {
      {"click", {Step::kPress, Step::kRelease}, true, {"press", "toggle", "release"}},
      {"dragged out", {Step::kPress, Step::kMoveOut, Step::kRelease}, false, {"press"}},
      {"out and back", {Step::kPress, Step::kMoveOut, Step::kMoveIn, Step::kRelease}, true, {"press", "toggle", "release"}},
  };
  for (const Case& c : cases) {
    TPushButton button;
    button.SetButtonMode(TPushButton::bmToggle);
    std::vector<QString> events;
    QObject::connect(&button, &TPushButton::OnPress, [&] { events.push_back("press"); });
    QObject::connect(&button, &TPushButton::OnToggle, [&] { events.push_back("toggle"); });
    QObject::connect(&button, &TPushButton::OnRelease, [&] { events.push_back("release"); });
    QPoint at(30, 16);
    for (const Step::Kind step : c.steps) {
      switch (step) {
        case Step::kPress:
          Press(button, at);
          break;
        case Step::kMoveOut:
          at = QPoint(100, 16);
          DragTo(button, at);
          EXPECT_FALSE(button.LooksPressed()) << c.name;
          break;
        case Step::kMoveIn:
          at = QPoint(20, 10);
          DragTo(button, at);
          EXPECT_TRUE(button.LooksPressed()) << c.name;
          break;
        case Step::kRelease:
          Release(button, at);
          break;
      }
    }
    EXPECT_EQ(button.Toggled(), c.toggled) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
  }
}

TEST(PushButton, MomentaryLooksPressedWhileHeldInside) {
  TPushButton button;
  QSignalSpy released(&button, &TPushButton::OnRelease);
  Press(button, QPoint(5, 5));
  EXPECT_TRUE(button.LooksPressed());
  // Leaving while held drops the pressed look and entering again restores it, so only a pointer
  // inside counts. The release inside then emits OnRelease once, and the momentary button stays
  // untoggled.
  Leave(button);  // the leave event, as when no grab is active
  EXPECT_FALSE(button.LooksPressed());
  Enter(button, QPoint(5, 5));
  EXPECT_TRUE(button.LooksPressed());
  Release(button, QPoint(5, 5));
  EXPECT_FALSE(button.LooksPressed());
  EXPECT_FALSE(button.Toggled());
  EXPECT_EQ(released.count(), 1);
  // A new mode clears Toggled and the pressed state.
  button.SetButtonMode(TPushButton::bmToggle);
  button.SetToggled(true);
  button.SetButtonMode(TPushButton::bmMomentary);
  EXPECT_FALSE(button.Toggled());
}

TEST(Potentiometer, IndicatorDirection) {
  struct Case {
    double position;
    double angle;
  };
  // The default sweep runs 270 degrees clockwise from 225 to 135. Position 50 is therefore 225 +
  // 135 = 360, that is 0, and position 100 lands on 135.
  const Case cases[] = {{50, 0}, {0, 225}, {100, 135}};
  for (const Case& c : cases) {
    TPotentiometer knob;
    knob.SetIndicatorColor(kRed);
    knob.SetPosition(c.position);
    EXPECT_DOUBLE_EQ(knob.ValueToAngle(knob.Position()), c.angle);
    const QImage image = Grab(knob);
    const QPoint tip = KnobPoint(knob, c.angle, 17);
    // The indicator is probed 17 pixels out along its angle with a tolerance of 40. It must not
    // appear 90 degrees away.
    EXPECT_TRUE(ColorNear(image, tip.x(), tip.y(), kRed, 40)) << "position " << c.position;
    const QPoint across = KnobPoint(knob, c.angle + 90, 17);
    EXPECT_FALSE(ColorNear(image, across.x(), across.y(), kRed, 40)) << "position " << c.position;
  }
}

TEST(Potentiometer, FullTurn) {
  TPotentiometer knob;
  knob.SetAngleMin(0);
  knob.SetAngleMax(360);
  // 360 is stored as 0, since angles are kept modulo 360, yet Sweep stays 360. Position 25 maps to
  // 0 + 0.25 * 360 = 90, and position 100 wraps round to 0.
  EXPECT_EQ(knob.AngleMax(), 0);
  EXPECT_EQ(knob.Sweep(), 360);
  EXPECT_DOUBLE_EQ(knob.ValueToAngle(25), 90);
  EXPECT_DOUBLE_EQ(knob.ValueToAngle(50), 180);
  EXPECT_DOUBLE_EQ(knob.ValueToAngle(100), 0);
  knob.SetIndicatorColor(kRed);
  knob.SetPosition(25);
  const QPoint tip = KnobPoint(knob, 90, 17);
  EXPECT_TRUE(ColorNear(Grab(knob), tip.x(), tip.y(), kRed, 40));
}

TEST(Potentiometer, SettingRules) {
  TPotentiometer knob;
  QSignalSpy changes(&knob, &TPotentiometer::OnChange);
  // OnChange fires once here. Every later step either clamps to an unchanged value or pulls the
  // position in without a signal.
  knob.SetPosition(80);
  EXPECT_EQ(changes.count(), 1);
  knob.SetMaxValue(50);
  EXPECT_EQ(knob.Position(), 50);
  EXPECT_EQ(changes.count(), 1) << "pulled inside without OnChange";
  knob.SetPosition(50 + 1e-13);
  knob.SetPosition(400);
  EXPECT_EQ(changes.count(), 1) << "clamped to 50: no change";
  // NaN is refused, and the position stays at 50.
  knob.SetPosition(std::nan(""));
  EXPECT_EQ(knob.Position(), 50);
  // Angles are normalised, so -90 becomes 270.
  knob.SetAngleMin(-90);
  EXPECT_EQ(knob.AngleMin(), 270);
  // Raising the range above the position pulls the position up to the new minimum, 200.
  knob.SetRange(200, 300);
  EXPECT_EQ(knob.MinValue(), 200);
  EXPECT_EQ(knob.MaxValue(), 300);
  EXPECT_EQ(knob.Position(), 200);
}

TEST(Potentiometer, DragIntoTheDeadZoneSnapsToTheNearerEnd) {
  // Default knob (225 to 135 clockwise) at 90, angle 108; one move from there.
  struct Case {
    double moveTo;
    double expected;
  };
  // The knob starts at 225 + 0.9 * 270 = 468, that is 108. 120 is still inside the sweep. 160 lies
  // 25 degrees past 135 and 65 short of 225, so it snaps to 100. 200 lies 25 short of 225, so it
  // snaps to 0. The value -1 marks the case that follows the mouse.
  const Case cases[] = {
      {120, -1},   // inside the sweep: follows the mouse
      {160, 100},  // past 135 toward 180
      {200, 0},    // past 180 toward 225
  };
  for (const Case& c : cases) {
    TPotentiometer knob;
    knob.SetPosition(90);
    const double start = knob.ValueToAngle(90);
    Press(knob, KnobPoint(knob, start));
    const double pressed = knob.Position();
    DragTo(knob, KnobPoint(knob, c.moveTo));
    Release(knob, KnobPoint(knob, c.moveTo));
    if (c.expected >= 0) {
      EXPECT_EQ(knob.Position(), c.expected) << "to " << c.moveTo;
    } else {
      // When the knob follows the mouse, the angle of its new position must be within 3 degrees of
      // the pointer's angle.
      EXPECT_NEAR(knob.ValueToAngle(knob.Position()), c.moveTo, 3) << "from " << pressed;
    }
  }
}

TEST(Potentiometer, WheelSteps) {
  TPotentiometer knob;
  knob.SetPosition(50);
  // One 120 wheel step moves one unit and Shift makes it a tenth, so 50 + 1 - 1 - 0.1 = 49.9.
  Wheel(knob, 120);
  EXPECT_DOUBLE_EQ(knob.Position(), 51);
  Wheel(knob, -120);
  Wheel(knob, -120, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(knob.Position(), 49.9);
}

TEST(Potentiometer, ValueTextUsesTheFormatSafely) {
  TPotentiometer knob;
  knob.resize(80, 110);
  knob.SetPosition(42.25);
  // 42.25 prints as 42 here and as 42.2 with one decimal, since the exact binary 42.25 rounds to
  // even. "%s%s%s" is refused and the text falls back to "42".
  EXPECT_EQ(knob.ValueText(), "42");
  knob.SetValueFormat("%.1f%%");
  EXPECT_EQ(knob.ValueText(), "42.2%");
  knob.SetValueFormat("%s%s%s");
  EXPECT_EQ(knob.ValueText(), "42");
  Grab(knob);  // draws with the refused format without trouble
}

TEST(PhotoTransistor, LensAtNoneAndFullLight) {
  const QColor lens(0xC8, 0xB4, 0x78);
  TPhotoTransistor sensor;
  const QPoint c = sensor.LensCentre();
  // The default 64 x 80 sensor has a lens of radius 15 around LensCentre.
  EXPECT_EQ(sensor.LensRadius(), 15);
  // Inside the middle highlight, away from the two upper-left ones.
  const QPoint probe = c + QPoint(3, 3);
  // With no light, at position 0, the lens is darkened by 0.6. At level 4095 it is lightened by
  // 0.5, and the probed pixel shows that colour halfway to white under the middle highlight.
  EXPECT_EQ(sensor.CurrentLensColor(), Darken(lens, 0.6));
  EXPECT_TRUE(ColorNear(Grab(sensor), probe.x(), probe.y(), Darken(lens, 0.6)));
  sensor.SetPosition(4095);
  EXPECT_EQ(sensor.CurrentLensColor(), Lighten(lens, 0.5));
  EXPECT_TRUE(ColorNear(Grab(sensor), probe.x(), probe.y(), MixColor(Lighten(lens, 0.5), Qt::white, 0.5)));
}

TEST(PhotoTransistor, DragRaisesTheLevel) {
  struct Case {
    int dy;
    Qt::KeyboardModifiers modifiers;
    double expected;
  };
  // 80 pixels of upward drag span the whole 0 to 4095 range, or a tenth of it with Shift. So 8
  // pixels give 409.5, or 40.95 with Shift.
  const Case cases[] = {
      {-100, Qt::NoModifier, 4095},             // 100 * 4095 / 80 = 5119, clamped
      {-8, Qt::NoModifier, 8 * 4095.0 / 80},
      {-8, Qt::ShiftModifier, 8 * 409.5 / 80},  // a tenth with Shift
      {20, Qt::NoModifier, 0},                  // down lowers, clamped at the minimum
  };
  for (const Case& c : cases) {
    TPhotoTransistor sensor;
    EXPECT_EQ(sensor.size(), QSize(64, 80));
    sensor.resize(64, 80);
    QSignalSpy changes(&sensor, &TPhotoTransistor::OnChange);
    Press(sensor, QPoint(30, 60));
    DragTo(sensor, QPoint(30, 60 + c.dy), c.modifiers);
    Release(sensor, QPoint(30, 60 + c.dy));
    EXPECT_NEAR(sensor.Position(), c.expected, 1e-9) << c.dy;
    // OnChange fires once for a drag that moves the level off 0. Dragging down from 0 stays at 0
    // and emits nothing.
    EXPECT_EQ(changes.count(), c.expected > 0 ? 1 : 0) << c.dy;
  }
}

}  // namespace
