// On Windows the window tests use the desktop they run on (under Wine: the X server that
// tools/wine-run.sh gives the Wine process); there is no private server to start.
