#pragma once
// A page-snapping carousel over a horizontal scroll view: the shop's lighter cards and its
// background cards. It opens on the page of the stored choice, glides to a page with a
// deceleration, answers its arrow buttons and fast swipes, shows the page in the middle
// large and opaque and the others smaller and faded, dims an arrow at either end, and shows
// the description that belongs to the current page.
//
// Pages are the content's children in item order (page i holds item i + 1) and sit
// width / Distance apart, so the neighbours of the middle page show at its sides. A quick,
// mostly sideways swipe turns a page; any other drag settles on the nearest page, which then
// shows as an arrow would have left it.

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class SoundManager;
namespace fl {
class Image;
class ScrollView;
}  // namespace fl

class scrollScript : public fl::Component {
  FL_COMPONENT(scrollScript)
 public:
  int32_t startingPage = 0;             // replaced at start-up by the stored choice's page
  float fastSwipeThresholdTime = 0.3f;  // seconds: a shorter drag is a swipe
  float decelerationRate = 10.0f;       // glide speed factor, per second
  fl::Ref<fl::Image> prevButton;        // the arrows
  fl::Ref<fl::Image> nextButton;
  fl::Ref<fl::Object> LighterDescriptionParent;  // lighter carousel: a description a page
  fl::Ref<fl::Object> BgDescriptionParent;       // background carousel: a description a page
  float yPos = 0.0f;                             // the content's height at every page

  fl::Ref<fl::ScrollView> scrollRectComponent;
  fl::Ref<fl::Object> container;  // the scroll view's content; its children are the pages
  int32_t pageCount = 0;
  bool lerp = false;
  fl::Vec2 lerpTo{};
  std::vector<fl::Vec2> pagePositions;
  bool dragging = false;
  float timeStamp = 0.0f;
  fl::Vec2 startPosition{};
  int32_t currentPage = 0;
  float Distance = 2.5f;    // the page width divided by this is the spacing of the pages
  float smallFloat = 0.8f;  // scale of the pages at the sides
  float bigFloat = 1.0f;    // scale of the middle page
  fl::Ref<fl::Object> middleObject;
  fl::Ref<SoundManager> sManager;

  void OnEnable() override;
  void Update() override;

  void StartHere();
  void NextScreen();
  void PreviousScreen();
  void LerpToPage(int32_t aPageIndex);

  void OnBeginDrag(const fl::PointerEvent& e) override;
  void OnDrag(const fl::PointerEvent& e) override;
  void OnEndDrag(const fl::PointerEvent& e) override;

 private:
  void SetPagePositions();
  void SetPage(int32_t index);
  int32_t Clamp(int32_t index) const;
  void SetPageSelection(int32_t page);
  int32_t NearestPage() const;
  void Step(fl::Ref<fl::Image>& arrow, int32_t delta);
  fl::Object* Page(int32_t index) const;
  bool started_ = false;
};
