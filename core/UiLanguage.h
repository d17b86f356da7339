#pragma once

// Whether the user's first language that the programs know is Chinese (zh_*, as LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG tell it) rather than English. What both commands say on a
// terminal follows it; the window speaks Chinese whatever the locale.
bool chineseFirst();
