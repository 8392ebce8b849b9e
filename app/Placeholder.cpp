// Keeps the game library non-empty while its folders are still being filled.
namespace fl_game_anchor {
int anchor = 0;
}
