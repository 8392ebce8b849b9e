/*
 * Resets the static fields of several game components, which outlive any one engine and would
 * otherwise carry values from one run into the next within the same process.
 */
#include "app/ProcessState.h"

#include "audio/SoundManager.h"
#include "menus/DailyReward.h"
#include "menus/Days.h"
#include "menus/GameManager.h"
#include "menus/StoreController.h"
#include "services/Initiator.h"

void ForgetTheRunningGame() {
  StoreController::selectedItem = 0;
  Initiator::FirstBool = false;
  SoundManager::onOperation = nullptr;
  GameManager::CanShowAlert = true;
  GameManager::BannerBool = false;
  GameManager::IsLightervideo = false;
  GameManager::IsBGvideo = false;
  DailyReward::Instance.Reset();
  DailyReward::isDoubleGift = false;
  Days::startDate = {};
  Days::today = {};
  Days::loaded = false;
}
