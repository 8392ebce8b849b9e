// A fade group: what is under it is drawn with the alpha of the group's own picture, and
// nothing else changes.

#include "platform/render/FadeGroup.h"
#include "platform/render/Image.h"
#include "platform/render/Text.h"
#include "tests/support/RenderWorld.h"

namespace {

using fl::Color;

class FadeGroups : public fltest::RenderWorld {};

TEST_F(FadeGroups, EverythingBelowFadesWithTheGroupsPictureAndNestedGroupsMultiply) {
  fl::Image* page = AddImage("Page", {0, 0}, {600, 600}, Color{0, 0, 0, 0.5f});
  page->Owner().AddComponent<fl::FadeGroup>();
  fl::Image* picture =
      AddImage("Picture", {0, 0}, {200, 200}, Color{1, 1, 1, 1}, "", &page->Owner());
  fl::Object* labelObject = engine->CreateObject("Label", &page->Owner());
  auto* label = labelObject->AddComponent<fl::Text>();
  fl::Image* inner =
      AddImage("Inner", {0, 250}, {100, 100}, Color{1, 1, 1, 0.5f}, "", &page->Owner());
  inner->Owner().AddComponent<fl::FadeGroup>();
  fl::Image* deep = AddImage("Deep", {}, {50, 50}, Color{1, 1, 1, 1}, "", &inner->Owner());
  fl::Image* outside = AddImage("Outside", {0, -500}, {100, 100}, Color{1, 1, 1, 1});

  EXPECT_FLOAT_EQ(page->DrawnColor().a, 0.5f);  // its own picture keeps its own alpha
  EXPECT_FLOAT_EQ(picture->DrawnColor().a, 0.5f);
  EXPECT_FLOAT_EQ(label->DrawnColor().a, 0.5f);
  EXPECT_FLOAT_EQ(inner->DrawnColor().a, 0.25f);
  EXPECT_FLOAT_EQ(deep->DrawnColor().a, 0.25f);  // both groups: 0.5 x 0.5
  EXPECT_FLOAT_EQ(outside->DrawnColor().a, 1.0f);
  // White at half alpha over the page's half-black over black: a mid grey on screen.
  auto shot = Shoot(540, 960);
  EXPECT_TRUE(Near(AtWorld(*shot, {0, 0}), 128, 128, 128)) << AtWorld(*shot, {0, 0});

  page->Owner().GetComponent<fl::FadeGroup>()->SetEnabled(false);
  EXPECT_FLOAT_EQ(picture->DrawnColor().a, 1.0f);
}

}  // namespace
