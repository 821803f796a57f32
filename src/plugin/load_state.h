// The plug-in as a freshly loaded library holds it, before the host's first call and
// before its settings files are read. The host never asks for this (it loads the library
// anew); programs that run the plug-in's code in-process start each run from it.
#pragma once

namespace velkor {

// TrainState, PatternState and EbState as at library load; the settings stay as they are.
void resetRecordsToLoadState() noexcept;

// The records as at library load, and every setting back to its default.
void resetToLoadState() noexcept;

}  // namespace velkor
