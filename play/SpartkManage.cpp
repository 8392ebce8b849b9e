/*
 * Burns a sparkler in one, two or three colours. A flame starts the fuse sound and the first
 * effect; from then on Update compares the gauge with the colour bands, switches effects where a
 * new band begins and lets BurnFrame move the spark. Once the spark arrives, two timed steps
 * follow: disableParticle ends the show, then clearWait reports. The two colour flags choose the
 * effects at lighting, while burning and at the end, so those branches must stay in step.
 */
#include "play/SpartkManage.h"

#include <string>

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"
#include "play/AssetCheck.h"
#include "play/Effects.h"
#include "play/Ignition.h"

FL_COMPONENT_TYPE(SpartkManage) {
  type.Field("burnObj", &SpartkManage::burnObj)
      .Field("multiColorSparks", &SpartkManage::multiColorSparks)
      .Field("twoColorSparke", &SpartkManage::twoColorSparke)
      .Field("aSpark", &SpartkManage::aSpark)
      .Field("bSpark", &SpartkManage::bSpark)
      .Field("cSpark", &SpartkManage::cSpark)
      .Field("fuseClip", &SpartkManage::fuseClip)
      .Op("disableParticle", &SpartkManage::disableParticle)
      .Op("clearWait", &SpartkManage::clearWait);
}

void SpartkManage::Start() {
  TakeGauge(burnObj.Get());
  if (multiColorSparks) {
    effects::Stop(aSpark.Get());
    effects::Stop(bSpark.Get());
    effects::Stop(cSpark.Get());
  }
  CheckBands();
}

// Bands that cannot show as the flags say: the sparkler still burns and reports.
void SpartkManage::CheckBands() {
  if (multiColorSparks && twoColorSparke) {
    asset_check::Error(*this, "twoColorSparke",
                       "set together with multiColorSparks: no band would show");
    return;
  }
  // Neither flag gives 0 bands, which skips the loop and leaves the travelling spark as the one
  // thing to check.
  int bands = multiColorSparks ? 3 : twoColorSparke ? 2 : 0;
  const fl::Ref<fl::Object>* effect[] = {&aSpark, &bSpark, &cSpark};
  const char* names[] = {"aSpark", "bSpark", "cSpark"};
  for (int i = 0; i < bands; ++i) {
    if (!*effect[i]) {
      asset_check::Error(*this, names[i],
                         std::string("missing: band ") + std::to_string(i + 1) + " of " +
                             std::to_string(bands) + " has no sparks");
      return;
    }
    // Compares with the earlier bands, so band 3 is checked against 1 and 2, and a shared effect
    // is reported once.
    for (int j = 0; j < i; ++j)
      if (*effect[i] == *effect[j]) {
        asset_check::Error(
            *this, names[i],
            std::string("the same effect as ") + names[j] + ": the bands would not change colour");
        return;
      }
  }
  if (!bands && !burnObj) asset_check::Error(*this, "burnObj", "missing: no spark to run");
}

void SpartkManage::OnTriggerEnter2D(fl::Collider2D& other) {
  if (!ignition::IsFlame(other)) return;
  // Tested before the flag is set, so a second flame touch does not start the fuse sound again.
  if (!isHited)
    if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->OnStringBurn(fuseClip);
  isHited = true;
  ignition::TellLit(GetEngine());
  ignition::FadeLighter(other);
  if (multiColorSparks && !twoColorSparke)
    Switch(aSpark.Get(), bSpark.Get(), cSpark.Get());
  else if (twoColorSparke && !multiColorSparks)
    Switch(aSpark.Get(), bSpark.Get());
  else if (!multiColorSparks && !twoColorSparke)
    effects::PlayOwn(burnObj.Get());
}

void SpartkManage::Switch(fl::Object* on, fl::Object* off1, fl::Object* off2) {
  effects::Play(on);
  effects::Stop(off1);
  effects::Stop(off2);
}

// The loop flags latch: the first frame inside a band switches effects, and later ones leave them
// running without a restart. At a fill of 0.5 with three bands, bSpark starts, the other two stop
// and bLoop is set.
void SpartkManage::Bands(float f) {
  // The bounds are strict: on a frame that starts exactly on one, nothing switches.
  if (multiColorSparks) {
    if (f > 0.666f && f < 1.0f) {
      if (!aLoop) Switch(aSpark.Get(), bSpark.Get(), cSpark.Get());
      aLoop = true;
    } else if (f > 0.333f && f < 0.666f) {
      if (!bLoop) Switch(bSpark.Get(), aSpark.Get(), cSpark.Get());
      bLoop = true;
    } else if (f > 0.0f && f < 0.333f) {
      if (!cLoop) Switch(cSpark.Get(), aSpark.Get(), bSpark.Get());
      cLoop = true;
    }
  }
  if (twoColorSparke) {
    // From a full gauge, at 0.001 a frame, the first colour lasts about 230 frames and the second
    // about 770.
    if (f > 0.77f && f < 1.0f) {
      if (!aLoop) Switch(aSpark.Get(), bSpark.Get(), cSpark.Get());
      aLoop = true;
    } else if (f > 0.0f && f < 0.77f) {
      if (!bLoop) Switch(bSpark.Get(), aSpark.Get());
      bLoop = true;
    }
  }
}

void SpartkManage::Update() {
  if (!isHited) return;
  // Bands sees the fill from before this frame's burn. An empty gauge matches no band, so the last
  // colour stays on until disableParticle.
  if (fl::Image* gauge = fillImg.Get()) Bands(gauge->FillAmount());
  if (BurnFrame(burnObj.Get())) Invoke(&SpartkManage::disableParticle, 1.5f);
}

void SpartkManage::disableParticle() {
  // Stops the effects that the matching branches of OnTriggerEnter2D and Bands may have started.
  if (multiColorSparks && !twoColorSparke) {
    effects::Stop(aSpark.Get());
    effects::Stop(bSpark.Get());
    effects::Stop(cSpark.Get());
  } else if (twoColorSparke && !multiColorSparks) {
    effects::Stop(aSpark.Get());
    effects::Stop(bSpark.Get());
  } else if (!multiColorSparks && !twoColorSparke) {
    effects::StopOwn(burnObj.Get());
  }
  if (auto* sound = GetEngine().FindObjectOfType<SoundManager>()) sound->StopString();
  Invoke(&SpartkManage::clearWait, 1.0f);
}

void SpartkManage::clearWait() {
  Report();
}
