/*
 * Requesting a review only posts a result to the engine's main queue, while launching one builds a
 * prompt overlay and finishes when one of its two buttons is pressed. Each operation shares its
 * state with the lambdas that complete it, so the caller's copy sees the outcome by polling. The
 * prompt, id counter and star count live in the store object, which every manager made from it
 * shares.
 */
#include "platform/ads/StoreReview.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "platform/render/Overlay.h"

namespace fl {

namespace {

// The star listener repaints unchosen stars with the same grey as 0xD6D3CC, so change the two
// together.
constexpr const char* kStarOff = "#D6D3CC";

// The launch code finds stars and buttons by path, such as "Sheet/Stars/Star3", so renaming or
// re-nesting a node here leaves it without a listener.
nlohmann::json PromptNode() {
  nlohmann::json stars = nlohmann::json::array();
  for (int i = 1; i <= 5; ++i) {
    std::string name = "Star" + std::to_string(i);
    stars.push_back(
        {{"name", name},
         {"pos", {-300 + 150 * (i - 1), 0}},
         {"size", {120, 120}},
         {"components", {{{"type", "Image"}, {"color", kStarOff}}, {{"type", "Button"}}}},
         {"children", {OverlayLabel("Label", {0, 0}, {120, 120}, "★", 80, "#FFFFFF", true)}}});
  }
  auto button = [](const char* name, float x, const char* text, const char* colour,
                   const char* textColour) {
    return nlohmann::json{
        {"name", name},
        {"pos", {x, -250}},
        {"size", {330, 120}},
        {"components", {{{"type", "Image"}, {"color", colour}}, {{"type", "Button"}}}},
        {"children", {OverlayLabel("Label", {0, 0}, {330, 120}, text, 44, textColour, true)}}};
  };
  nlohmann::json sheet = {
      {"name", "Sheet"},
      {"pos", {0, -600}},
      {"size", {1000, 700}},
      {"components", {{{"type", "Image"}, {"color", "#FFFFFF"}}}},
      {"children",
       {OverlayLabel("Title", {0, 250}, {900, 90}, "Enjoying Fuselight?", 58, "#202124", true),
        OverlayLabel("Body", {0, 150}, {900, 80}, "Tap a star to rate it on the store.", 38,
                     "#5F6368", false),
        {{"name", "Stars"}, {"size", {800, 140}}, {"children", stars}},
        button("ReviewLater", -190, "Not now", "#FFFFFF", "#1A73E8"),
        button("ReviewSubmit", 190, "Submit", "#1A73E8", "#FFFFFF")}}};
  return {{"name", "ReviewPrompt"},
          {"size", {1080, 1920}},
          {"children",
           {{{"name", "Backdrop"},
             {"size", {1080, 1920}},
             {"components", {{{"type", "Image"}, {"color", "#00000080"}}}}},
            sheet}}};
}

}  // namespace

ReviewOperation<ReviewInfo> ReviewManager::RequestReviewFlow() {
  ReviewOperation<ReviewInfo> op;
  auto state = op.Shared();
  std::weak_ptr<StoreReview> store = store_;
  // The failure flag and id are taken now, so a later FailRequests does not alter a request
  // already queued. A failing request uses up an id too, and its result stays empty.
  const bool fail = store_->failRequests_;
  const int id = store_->nextId_++;
  store_->engine_.MainQueue().Post([state, fail, id] {
    state->done = true;
    if (fail)
      state->error = ReviewErrorCode::PlayStoreNotFound;
    else
      state->result = ReviewInfo{id};
  });
  return op;
}

ReviewOperation<bool> ReviewManager::LaunchReviewFlow(const ReviewInfo&) {
  ReviewOperation<bool> op;
  auto state = op.Shared();
  StoreReview& store = *store_;
  Object* root =
      store.prompt_ ? nullptr : MakeOverlay(store.engine_, PromptNode(), "review prompt");
  // Also reached when the overlay could not be made; the error stays NoError and only the false
  // result tells.
  if (!root) {
    // One prompt at a time, as the store does; a second launch ends without showing.
    store.engine_.MainQueue().Post([state] {
      state->done = true;
      state->result = false;
    });
    return op;
  }
  store.prompt_ = root;
  ++store.promptsShown_;
  std::weak_ptr<StoreReview> weak = store_;
  auto stars = std::make_shared<int>(0);
  Ref<Object> screen = root;
  // Serves both buttons, so true means the prompt was closed, not which button did it. The
  // destroyed check keeps a second press from completing twice, and the weak pointer lets the
  // store go first.
  auto close = [weak, state, stars, screen] {
    Object* s = screen.Get();
    if (!s || s->IsDestroyed()) return;
    s->GetEngine().Destroy(s);
    if (auto store = weak.lock()) store->lastStars_ = *stars;
    state->done = true;
    state->result = true;
  };
  for (int i = 1; i <= 5; ++i)
    if (Object* star = root->FindPath("Sheet/Stars/Star" + std::to_string(i)))
      star->GetComponent<Button>()->AddListener([stars, screen, i] {
        *stars = i;
        Object* s = screen.Get();
        if (!s) return;
        // Repaints all five, so going from 4 to 2 greys stars 3 and 4 again.
        for (int j = 1; j <= 5; ++j)
          if (Object* o = s->FindPath("Sheet/Stars/Star" + std::to_string(j)))
            o->GetComponent<Image>()->color = Color::Hex(j <= i ? 0xF5B400 : 0xD6D3CC);
      });
  for (const char* name : {"Sheet/ReviewLater", "Sheet/ReviewSubmit"})
    if (Object* b = root->FindPath(name)) b->GetComponent<Button>()->AddListener(close);
  return op;
}

}  // namespace fl
