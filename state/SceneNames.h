#pragma once
// The game's scenes, each by the name of its document in assets/scenes/. Every scene
// change, and every check of which scene shows, names one of these.

namespace scenes {

inline constexpr const char* kLoading = "0.Loading";  // the bar that fills, then home
inline constexpr const char* kHome = "1.Home";
inline constexpr const char* kSelection = "2.Selection";
inline constexpr const char* kPlayArea = "3.PlayArea";
// Every kind of user-interface element and a few effects, outside the game flow.
inline constexpr const char* kShowcase = "Showcase";

}  // namespace scenes
