/*
 * Burns a fuse gauge down frame by frame and moves a spark with it; TakeGauge must come before
 * BurnFrame, which scales the height it recorded.
 */
#include "play/SlowFuse.h"

#include "platform/base/Math.h"
#include "platform/core/Engine.h"
#include "platform/render/Image.h"
#include "play/Controller.h"

void SlowFuse::TakeGauge(fl::Object* spark) {
  fillImg = Owner().GetComponent<fl::Image>();
  if (spark) currentValue = spark->transform.anchoredPosition.y;
}

bool SlowFuse::BurnFrame(fl::Object* spark) {
  if (!isHited) return false;
  float fill = 0.0f;
  if (fl::Image* gauge = fillImg.Get()) {
    fill = fl::MoveTowards(gauge->FillAmount(), 0.0f, 0.001f);
    gauge->SetFillAmount(fill);
  }
  bool arrived = fill == 0.0f;
  if (spark) {
    // A spark authored at 200 stands at 100 when the gauge is half empty and arrives at exactly 0.
    spark->transform.anchoredPosition.y = fill * currentValue;
    arrived = spark->transform.anchoredPosition.y == 0.0f;
  }
  if (!arrived || loopOnce) return false;
  loopOnce = true;
  return true;
}

void SlowFuse::Report() const {
  if (auto* controller = GetEngine().FindObjectOfType<Controller>()) controller->TaskCompleted();
}
