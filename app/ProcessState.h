#pragma once
// What the game keeps for the life of a process outside its engine (the class-wide values
// of its components), forgotten as a relaunch would: a script's restart and every test
// start from here.

void ForgetTheRunningGame();
