#pragma once
// A picture of every cracker at the height of its show, and one contact sheet of them all,
// for reviewing the whole catalogue at a glance (`fuselight --gallery DIR`).
//
// The height of a show is the frame of its turn that shows the most: live particles plus
// the play area's light from the bursts, a full flash counting as a hundred sparks (the
// first such frame up to the report, as what follows is the well-done panel; a turn that
// shows neither is taken halfway from ignition to report). Each turn is played twice on a
// fresh engine with the same seed: once to find that frame, once to draw it.
//
// DIR/<number>.png is the play area at 540x960; DIR/contact-sheet.png lays every number of
// the catalogue out in rows of 13, a third of that size each, labelled with the number and
// name in the game's own lettering (a number without an asset keeps its place, dimmed).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Pixels.h"

struct GalleryPicture {
  int32_t number = 0;
  std::string name;
  int64_t frame = -1;     // the frame drawn, counted from the turn's first
  int64_t particles = 0;  // live then
  fl::Pixels picture;     // empty: no asset
};

struct GalleryOptions {
  fl::EngineOptions engine;  // each turn gets an engine of its own with these
  float dt = 1.0f / 60.0f;
  int width = 540, height = 960;
  int64_t maxFrames = 4000;
  std::function<void(const std::string&)> log;  // one line per cracker
};

// Plays and pictures cracker `number`; an empty picture when it has no asset.
GalleryPicture PictureOf(int32_t number, const GalleryOptions& options);

// The sheet of `pictures` (in the order given), each scaled to a third, with its label.
// `engine` lends the lettering.
fl::Pixels ContactSheet(const std::vector<GalleryPicture>& pictures, fl::Engine& engine);

// Writes the whole gallery of the catalogue into `dir`, made if need be; false, with the
// reason, when the folder or a picture cannot be written.
bool WriteGallery(const std::string& dir, const GalleryOptions& options, std::string& error);
