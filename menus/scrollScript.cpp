/*
 * Runs a row of pages that snaps to one of them. Enabling schedules StartHere, which finds the
 * pages, computes a content position for each and opens on the stored one; Update does nothing
 * until that is done. Arrows, swipes and settled drags then go through LerpToPage, which sets the
 * target and currentPage at once, while Update moves the content and eases size and opacity over
 * the following frames. middleObject and SetPageSelection have to follow currentPage after each
 * such change, or the enlarged page, the arrows and the description would disagree.
 */
#include "menus/scrollScript.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "platform/render/ScrollView.h"
#include "state/GameState.h"

FL_COMPONENT_TYPE(scrollScript) {
  type.Field("startingPage", &scrollScript::startingPage)
      .Field("fastSwipeThresholdTime", &scrollScript::fastSwipeThresholdTime)
      .Field("decelerationRate", &scrollScript::decelerationRate)
      .Field("prevButton", &scrollScript::prevButton)
      .Field("nextButton", &scrollScript::nextButton)
      .Field("LighterDescriptionParent", &scrollScript::LighterDescriptionParent)
      .Field("BgDescriptionParent", &scrollScript::BgDescriptionParent)
      .Field("yPos", &scrollScript::yPos)
      .Op("StartHere", &scrollScript::StartHere)
      .Op("NextScreen", &scrollScript::NextScreen)
      .Op("PreviousScreen", &scrollScript::PreviousScreen);
}

namespace {

constexpr float kScaleStep = 0.1f;  // per frame, toward the page's size
constexpr float kAlphaStep = 0.1f;  // per frame, toward the page's opacity
constexpr float kSideAlpha = 0.25f;

// Writes white each time, so a tint set on the page's image is lost and just the opacity varies.
void SetAlpha(fl::Object* page, float alpha) {
  if (fl::Image* image = page ? page->GetComponent<fl::Image>() : nullptr)
    image->color = {1.0f, 1.0f, 1.0f, alpha};
}

void SetScale(fl::Object* page, float s) {
  if (page) page->transform.localScale = {s, s, s};
}

}  // namespace

// A negative index is caught before the cast, which would turn -1 into a huge unsigned number.
fl::Object* scrollScript::Page(int32_t index) const {
  fl::Object* content = container.Get();
  return content && index >= 0 ? content->Child(static_cast<size_t>(index)) : nullptr;
}

int32_t scrollScript::Clamp(int32_t index) const {
  // With no pages the upper bound is raised from -1 to 0, since std::clamp needs its bounds in
  // order.
  return std::clamp(index, 0, std::max(0, pageCount - 1));
}

void scrollScript::OnEnable() {
  started_ = false;
  // Once the pages are laid out and enabled: the cards settle their buttons first.
  Invoke(&scrollScript::StartHere, 0.00001f);
}

void scrollScript::StartHere() {
  sManager = GetEngine().FindObjectOfType<SoundManager>();
  scrollRectComponent = Owner().GetComponent<fl::ScrollView>();
  container = scrollRectComponent ? scrollRectComponent->content : fl::Ref<fl::Object>();
  pageCount = container ? static_cast<int32_t>(container->ChildCount()) : 0;

  fl::PrefStore& prefs = GetEngine().Prefs();
  for (int32_t i = 0; i < pageCount; ++i) {
    std::string number = std::to_string(i + 1);
    // The description parent that is set tells which carousel this is, and so which preference
    // counts. For example, a stored "Lighter3" matches number 3 and opens page 2 of the lighter
    // carousel. When nothing matches, currentPage keeps its earlier value.
    bool stored = (LighterDescriptionParent &&
                   prefs.GetString(keys::CurrentLighter, "") == "Lighter" + number) ||
                  (BgDescriptionParent && prefs.GetString(keys::CurrentBg, "") == number);
    if (stored) {
      currentPage = i;
      middleObject = Page(i);
    }
  }
  lerp = false;
  startingPage = currentPage;
  SetPagePositions();
  SetPage(startingPage);
  for (int32_t i = 0; i < pageCount; ++i) {
    SetScale(Page(i), smallFloat);
    SetAlpha(Page(i), kSideAlpha);
  }
  SetPageSelection(currentPage);
  // Sizes and opacities are written directly here, so the carousel opens in its final look instead
  // of easing into it.
  for (int32_t i = 0; i < pageCount; ++i) {
    bool middle = Page(i) == middleObject.Get();
    SetScale(Page(i), middle ? bigFloat : smallFloat);
    SetAlpha(Page(i), middle ? 1.0f : kSideAlpha);
  }
  started_ = true;
}

void scrollScript::SetPagePositions() {
  fl::Object* content = container.Get();
  if (!content) return;
  int32_t w = static_cast<int32_t>(GetTransform().size.x);
  content->transform.size = {static_cast<float>(w * pageCount), 0.0f};
  content->transform.anchoredPosition = {static_cast<float>((w * pageCount) / 2), 0.0f};
  pagePositions.clear();
  for (int32_t i = 0; i < pageCount; ++i) {
    // Page i sits at x and the content moves by -x to bring it to the middle. With a width of 1000
    // and Distance 2.5 the spacing is 400, so page 2 stands at 800 and its content position is
    // -800.
    float x = static_cast<float>(w) / Distance * static_cast<float>(i);
    Page(i)->transform.anchoredPosition = {x, 0.0f};
    pagePositions.push_back({-x, yPos});
  }
}

void scrollScript::SetPage(int32_t index) {
  if (pagePositions.empty()) return;
  index = Clamp(index);
  if (fl::Object* content = container.Get())
    content->transform.anchoredPosition = pagePositions[static_cast<size_t>(index)];
  currentPage = index;
}

// currentPage changes before the glide ends, so a second press counts from the page being
// approached: two quick presses on page 1 of five lead to page 3.
void scrollScript::LerpToPage(int32_t aPageIndex) {
  if (pagePositions.empty()) return;
  aPageIndex = Clamp(aPageIndex);
  lerpTo = pagePositions[static_cast<size_t>(aPageIndex)];
  lerp = true;
  currentPage = aPageIndex;
}

void scrollScript::Update() {
  if (!started_) return;
  fl::Object* content = container.Get();
  if (lerp && content) {
    // The content covers a share of the remaining way each frame: at a rate of 10 and 0.02 s that
    // is a fifth. The limit of 1 keeps a long frame from overshooting.
    float t = std::clamp(decelerationRate * GetEngine().GetTime().deltaTime, 0.0f, 1.0f);
    fl::Vec2& position = content->transform.anchoredPosition;
    position = position + (lerpTo - position) * t;
    // The share never quite closes the gap, so within half a unit (0.25 squared) the content is
    // put on the target and the glide ends.
    if ((position - lerpTo).SqrMagnitude() < 0.25f) {
      position = lerpTo;
      lerp = false;
      if (fl::ScrollView* view = scrollRectComponent.Get()) view->StopMovement();
    }
  }
  for (int32_t i = 0; i < pageCount; ++i) {
    fl::Object* page = Page(i);
    bool middle = page == middleObject.Get();
    float size = middle ? bigFloat : smallFloat;
    fl::Vec3 target{size, size, size};
    fl::Vec3& scale = page->transform.localScale;
    fl::Vec3 toTarget = target - scale;
    float sq = toTarget.SqrMagnitude();
    // The step is the length of the whole three-axis vector. From 0.8 to 1.0 that length is about
    // 0.35, so three steps of 0.1 and a final snap take four frames. Snapping also keeps the
    // division below away from zero.
    if (sq == 0.0f || sq <= kScaleStep * kScaleStep)
      scale = target;
    else
      scale = scale + toTarget / std::sqrt(sq) * kScaleStep;
    if (fl::Image* image = page->GetComponent<fl::Image>()) {
      float alpha = fl::MoveTowards(image->color.a, middle ? 1.0f : kSideAlpha, kAlphaStep);
      image->color = {1.0f, 1.0f, 1.0f, alpha};
    }
  }
}

void scrollScript::Step(fl::Ref<fl::Image>& arrow, int32_t delta) {
  // SetPageSelection writes an alpha of exactly 1 or 0.5, so anything but 1 means the end is
  // reached. A missing arrow counts as dimmed too.
  bool dimmed = !arrow || arrow->color.a != 1.0f;
  if (dimmed) {
    if (SoundManager* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnNotAvailable();
  } else if (SoundManager* sound = sManager.Get()) {
    sound->OnButtonTap();
  }
  // This runs for a dimmed arrow as well: the index is clamped, so a swipe past the end glides
  // back to the same page. currentPage has to be read after it.
  LerpToPage(currentPage + delta);
  middleObject = Page(currentPage);
  SetPageSelection(currentPage);
}

void scrollScript::NextScreen() {
  Step(nextButton, +1);
}

void scrollScript::PreviousScreen() {
  Step(prevButton, -1);
}

void scrollScript::SetPageSelection(int32_t page) {
  fl::Object* content = container.Get();
  size_t children = content ? content->ChildCount() : 0;
  if (fl::Image* next = nextButton.Get())
    next->color = {1.0f, 1.0f, 1.0f, children == static_cast<size_t>(page) + 1 ? 0.5f : 1.0f};
  if (fl::Image* prev = prevButton.Get()) prev->color = {1.0f, 1.0f, 1.0f, page == 0 ? 0.5f : 1.0f};
  for (const fl::Ref<fl::Object>& parent : {LighterDescriptionParent, BgDescriptionParent})
    if (fl::Object* descriptions = parent.Get())
      for (size_t i = 0; i < descriptions->ChildCount(); ++i)
        descriptions->Child(i)->SetActive(static_cast<int32_t>(i) == page);
}

void scrollScript::OnBeginDrag(const fl::PointerEvent&) {
  // Stops a running glide, which would otherwise pull the content against the finger, and makes
  // the next OnDrag record a new start.
  lerp = false;
  dragging = false;
}

void scrollScript::OnDrag(const fl::PointerEvent&) {
  if (dragging) return;
  dragging = true;
  timeStamp = static_cast<float>(GetEngine().GetTime().unscaledTime);
  if (fl::Object* content = container.Get()) startPosition = content->transform.anchoredPosition;
}

int32_t scrollScript::NearestPage() const {
  fl::Object* content = container.Get();
  if (!content || pagePositions.empty()) return currentPage;
  fl::Vec2 at = content->transform.anchoredPosition;
  int32_t nearest = 0;
  float best = (pagePositions[0] - at).SqrMagnitude();
  for (size_t i = 1; i < pagePositions.size(); ++i) {
    float d = (pagePositions[i] - at).SqrMagnitude();
    // The strict comparison gives a tie to the lower page. With positions 0, -400 and -800,
    // content at -500 is nearest to page 1.
    if (d < best) {
      best = d;
      nearest = static_cast<int32_t>(i);
    }
  }
  return nearest;
}

void scrollScript::OnEndDrag(const fl::PointerEvent& e) {
  float held = static_cast<float>(GetEngine().GetTime().unscaledTime) - timeStamp;
  fl::Object* content = container.Get();
  // A quick flick up or down (a thumb scrolling past) barely moves the pages, so it would
  // always have read as a swipe back: only a mostly sideways one turns a page.
  fl::Vec2 moved = e.position - e.pressPosition;
  bool sideways = std::abs(moved.x) > std::abs(moved.y);
  if (held < fastSwipeThresholdTime && sideways && content) {
    // Content moving left lowers its x, which means forward: from -400 to -460 the difference is
    // 60, so the next page is shown.
    if (startPosition.x - content->transform.anchoredPosition.x > 0.0f)
      NextScreen();
    else
      PreviousScreen();
  } else {
    // The page the drag settles on is the one shown large, with its arrows and its
    // description, as after an arrow: a large card at the side over a faded one in the
    // middle would offer the player the wrong lighter.
    LerpToPage(NearestPage());
    middleObject = Page(currentPage);
    SetPageSelection(currentPage);
  }
  dragging = false;
}
