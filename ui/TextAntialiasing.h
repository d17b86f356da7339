#pragma once

class QFont;

// Whether widgets draw text in `font` with subpixel antialiasing. A picture of text drawn
// offscreen is always grey, so a picture may stand in for drawing only where this is false.
bool drawsColouredText(const QFont &font);
