#pragma once

// Qt's file dialog reads its history and last folder from QtProject.conf when it opens and writes
// them back when it closes, with no option to turn that off. The program keeps nothing between
// starts: called once at start, this places every settings file where none can be read or created.
void keepNoSettingsFiles();
