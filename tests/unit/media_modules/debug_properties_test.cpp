// Sprites, scenes and grid maps as the debugger shows them: the property
// rows the media library registers when its modules open, formatted by the
// debugger.
#include <gtest/gtest.h>

#include <string>

#include "unit/media_modules/media_modules_fixture.h"
#include "vm/debugger/abstract_properties.h"
#include "vm/debugger/values.h"
#include "vm/media/media_objects.h"
#include "vm/media/scene_data.h"
#include "vm/physics/sprite_body.h"
#include "vm/vm.h"

namespace {

// The sprite and grid payloads live in the fixture. SetUp fills them directly, and the value
// helpers wrap them in abstract objects for the debugger to read.
class AbstractPropertiesTest : public MediaModulesTest {
 protected:
  void SetUp() override {
    MediaModulesTest::SetUp();
    Open(NativeModuleIndexOf_Sprite);  // registers the rows of all three kinds
    vm.gcEnabled = 0;  // the objects below are on no root
    spriteObject_ = {};
    spriteObject_.onCollision = NIL_VAL;
    sprite_.x = 10.5f;
    sprite_.y = -2;
    sprite_.pivotX = 3;
    sprite_.frameCount = 4;
    sprite_.dir = -1;
    sprite_.yoyo = 1;
    sprite_.active = 1;
    sprite_.bodyType = SPRITE_DYNAMIC;
    sprite_.colliderType = COLLIDER_RECTANGLE;
    sprite_.colliderX = 1, sprite_.colliderY = 2, sprite_.colliderW = 30, sprite_.colliderH = 40;
    gridObject_ = {};
    grid_.width = 8;
    grid_.height = 2;
    grid_.cellCount = 16;
    grid_.bouncy = 1;
    // The solids list holds 1 and 2, so the grid shows a two-item list.
    gridObject_.solids = NewList();
    ListAppend(gridObject_.solids, IntValue(1));
    ListAppend(gridObject_.solids, IntValue(2));
  }

  // Each call wraps the same payload in a new abstract object, so changes to the fixture fields
  // show through.
  Value SpriteValue() { return ObjValue(NewAbstract(ABSTRACT_SPRITE, &spriteObject_, nullptr, nullptr)); }
  Value GridValue() { return ObjValue(NewAbstract(ABSTRACT_GRIDMAP, &gridObject_, nullptr, nullptr)); }

  SpriteObject spriteObject_;
  SpriteData& sprite_ = spriteObject_.sprite;
  GridMapObject gridObject_;
  GridMapData& grid_ = gridObject_.grid;
};

// Joins rows as property=value:type, each followed by a space, so a whole page can be compared as
// one string.
std::string PageText(const std::vector<AbstractPageItem>& items) {
  std::string text;
  for (const AbstractPageItem& item : items) text += item.property + "=" + item.value + ":" + item.type + " ";
  return text;
}

}  // namespace

// A sprite without a body shows nil for every physics row. Its collider appears as the list of x,
// y, width and height, frames comes from frameCount, and bodyType is given by name.
TEST_F(AbstractPropertiesTest, SpritePagesListTwentyFivePropertiesInOrder) {
  const std::vector<AbstractPageItem> items = AbstractPageItems(AsAbstract(SpriteValue()));
  ASSERT_EQ(items.size(), 25u);
  EXPECT_EQ(PageText(items),
            "active=true:boolean x=10.5:float y=-2:float pivotX=3:integer pivotY=0:integer angle=0:float "
            "spin=0:float frames=4:integer frame=0:integer frameRate=0:integer loop=false:boolean "
            "yoyo=true:boolean dir=-1:integer width=0:integer height=0:integer isCollidable=false:boolean "
            "collider=[1, 2, 30, 40]:list bodyType=dynamic:string velocity=nil:nil acceleration=nil:nil "
            "friction=nil:nil mass=nil:nil elasticity=nil:nil flipX=false:boolean flipY=false:boolean ");
  // The debugger shows the sprite as "<sprite>" with one item per row.
  const ValueDescription shown = DebuggerValueText(SpriteValue(), kValueDepth);
  EXPECT_EQ(shown.text, "<sprite>");
  EXPECT_EQ(shown.totalItems, 25);
}

// Member lookup ignores case, and PINGPONG reads the same value as yoyo. With no body attached,
// friction is nil.
TEST_F(AbstractPropertiesTest, SpriteMembersIgnoreCaseAndFollowTheBody) {
  const ObjAbstract* sprite = AsAbstract(SpriteValue());
  Value value;
  ASSERT_TRUE(DebuggerAbstractMember(sprite, "PINGPONG", &value));
  EXPECT_EQ(value, TRUE_VAL);
  ASSERT_TRUE(DebuggerAbstractMember(sprite, "yoyo", &value));
  EXPECT_EQ(value, TRUE_VAL);
  ASSERT_TRUE(DebuggerAbstractMember(sprite, "friction", &value));
  EXPECT_EQ(value, NIL_VAL);
  EXPECT_FALSE(DebuggerAbstractMember(sprite, "collider", &value));  // a list member: described on its own
  EXPECT_FALSE(DebuggerAbstractMember(sprite, "nothing", &value));

  // Once a body is attached by pointer, the physics members read from it.
  SpriteBody body = {};
  body.vx = 1.5f;
  body.vy = -3;
  body.friction = 0.25f;
  sprite_.body = &body;
  ASSERT_TRUE(DebuggerAbstractMember(sprite, "velocityY", &value));
  EXPECT_EQ(AsDouble(value), -3.0);
  // The scope and the two offsets passed in come back unchanged beside the list text, with
  // total_items of 2.
  JsonNode* velocity = DebuggerSpriteMemberValue(sprite, "velocity", "local", 2, 9);
  EXPECT_EQ(PackedJson(velocity),
            "{\"value\":\"[1.5, -3]\",\"type\":\"list\",\"scope\":\"local\",\"startOffset\":2,\"endOffset\":9,"
            "\"total_items\":2}");
  JsonValueFree(velocity);
  // Page 1 of size 3 over the four collider values holds only index 3, the height 40.
  JsonNode* page = DebuggerSpriteMemberPage(sprite, "collider", 1, 3, "global");
  EXPECT_EQ(PackedJson(page),
            "{\"type\":\"list\",\"scope\":\"global\",\"page_index\":1,\"page_size\":3,\"total_items\":4,"
            "\"items\":[{\"index\":3,\"value\":\"40\",\"type\":\"integer\"}]}");
  JsonValueFree(page);
  // The summary writes floats with a decimal point (-2.0) and uses the key pingPong. It gives the
  // rectangle collider as an object with shape 1.
  JsonNode* summary = AbstractPropertiesJson(sprite, kValueDepth);
  const std::string text = PackedJson(summary);
  JsonValueFree(summary);
  EXPECT_EQ(text.substr(0, 60), "{\"active\":true,\"x\":10.5,\"y\":-2.0,\"angle\":0.0,\"spin\":0.0,\"fra");
  EXPECT_NE(text.find("\"pingPong\":true,\"dir\":-1"), std::string::npos) << text;
  EXPECT_NE(text.find("\"collider\":{\"shape\":1,\"x\":1,\"y\":2,\"width\":30,\"height\":40},\"velocity\":[1.5,-3.0]"),
            std::string::npos)
      << text;
}

// The grid has 15 rows. solids pages as "[2 items]" while the summary lists its values, and bouncy
// appears in the summary as elastic.
TEST_F(AbstractPropertiesTest, GridMapsShowTheirListsAndAnswerToBothNames) {
  const ObjAbstract* grid = AsAbstract(GridValue());
  const std::vector<AbstractPageItem> items = AbstractPageItems(grid);
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(PageText({items[4], items[8], items[12], items[13], items[14]}),
            "cellCount=16:integer bouncy=true:boolean tileset=nil:nil solids=[2 items]:list platforms=nil:nil ");
  // solids also answers in upper case and as solidsList, and each name gives the same list object.
  for (const char* name : {"solids", "SOLIDS", "solidsList"}) {
    Value value;
    ASSERT_TRUE(DebuggerAbstractMember(grid, name, &value)) << name;
    EXPECT_EQ(value, ObjValue(gridObject_.solids)) << name;
  }
  JsonNode* summary = AbstractPropertiesJson(grid, kValueDepth);
  EXPECT_NE(PackedJson(summary).find("\"elastic\":true,\"wrapX\":false,\"wrapY\":false,\"emptyTile\":0,"
                                     "\"tileset\":null,\"solids\":[1,2],\"platforms\":null}"),
            std::string::npos)
      << PackedJson(summary);
  JsonValueFree(summary);
}

// The scene's smoothFactor is listed as follow, iters as iters and viewRight as cullRight. The
// member lookup and the summary use smoothFactor and solverIterations instead.
TEST_F(AbstractPropertiesTest, ScenesListTheirSmoothingFactorAsFollow) {
  SceneData scene = {};
  scene.smoothFactor = 0.25f;
  scene.iters = 8;
  scene.viewRight = 320;
  // The scene lives on the stack and is wrapped only for the debugger calls below.
  const ObjAbstract* object = AsAbstract(ObjValue(NewAbstract(ABSTRACT_SCENE, &scene, nullptr, nullptr)));
  const std::vector<AbstractPageItem> items = AbstractPageItems(object);
  ASSERT_EQ(items.size(), 16u);
  EXPECT_EQ(PageText({items[2], items[11], items[14]}), "follow=0.25:float iters=8:integer cullRight=320:integer ");
  Value value;
  ASSERT_TRUE(DebuggerAbstractMember(object, "SmoothFactor", &value));
  EXPECT_EQ(AsDouble(value), 0.25);
  ASSERT_TRUE(DebuggerAbstractMember(object, "solverIterations", &value));
  EXPECT_EQ(value, IntValue(8));
  JsonNode* summary = AbstractPropertiesJson(object, kValueDepth);
  EXPECT_EQ(PackedJson(summary),
            "{\"cameraX\":0.0,\"cameraY\":0.0,\"smoothFactor\":0.25,\"cameraModeX\":0,\"cameraModeY\":0,"
            "\"boundsMinX\":0.0,\"boundsMinY\":0.0,\"boundsMaxX\":0.0,\"boundsMaxY\":0.0,\"useBounds\":false,"
            "\"gravity\":0.0,\"solverIterations\":8,\"cullLeft\":0,\"cullTop\":0,\"cullRight\":320,"
            "\"cullBottom\":0}");
  JsonValueFree(summary);
}
