// portpoke: sends a command text to the UPS port one step per second, or
// probes ("verify") whether a smart UPS answers there.
#pragma once

// The whole program; its exit status (0 sent, 5 a smart UPS answered, 255).
int PortpokeMain(int argc, char** argv);
