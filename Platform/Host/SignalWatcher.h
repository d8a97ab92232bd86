// Reset and power from signals. A signal handler cannot take a lock, so the
// signals are blocked in every thread and one watcher thread receives them and
// presses the buttons: SIGHUP is reset, SIGINT and SIGTERM are power.
#pragma once

// Blocks SIGHUP, SIGINT and SIGTERM in the calling thread (threads started later
// inherit the mask) and starts the watcher thread. Call it as the first line of
// main, before any other thread exists. Later calls do nothing.
void HostStartSignalWatcher();

// Starts the watcher when it is not running yet and logs, once, "Init: Ready for
// reset (SIGHUP) and power (SIGINT, SIGTERM)". The launcher calls it once the
// command line is accepted, so --help, --version and option errors print nothing
// before their own text.
void HostAnnounceSignalWatcher();
