#pragma once

class QWidget;

// Gives the window's controls the names a screen reader speaks where their own caption says
// nothing: each edit box is named by the label in front of it (and that label is its buddy), the
// picture boxes say what they show, the grid, the combo boxes, the progress bar, the detail
// panel and the link button get names, and the status bar's panes say which pane they are.
void nameControlsForScreenReaders(QWidget *window);
