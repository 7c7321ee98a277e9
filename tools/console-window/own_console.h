// A console program that Explorer starts (a double-click, or a file dropped on it) gets a console
// window of its own, which closes the moment the program ends: what it printed would be gone before
// anyone read it. Started from a command prompt or a script, it shares the caller's console, or has
// none, and must never wait for anyone.
#pragma once

// True when this process has a console window to itself: it is the only process attached to its
// console, and that console is a window (Wine's console on a Unix terminal is the program's own
// too, but has no window and no title; a script run there must not be held either). Decided once,
// as the program starts.
bool InOwnConsoleWindow();

// When InOwnConsoleWindow(), says that a key closes the window and waits for one; otherwise
// returns at once.
void HoldOwnConsoleWindow();

// For a double-click without arguments, after the usage: where such a program is meant to be run.
extern const char kRunFromCommandPrompt[];
